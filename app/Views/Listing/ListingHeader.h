#pragma once
// The fixed header of the Listing tab: the app's icon and name, the status line (the version summary,
// or "Refreshing…" with a spinner) with the Refresh button, the platform, version and language
// menus, "Edit…" and "Review Listing". The pickers sit in one row when it fits beside the name and the
// buttons, else the platform picker above the version and language pickers. Every control calls one
// model operation; a picker's menu is rebuilt only when its items change.
//
// Main thread.
#include <QWidget>

#include "app/Models/Common/Appearance.h"

class QGridLayout;
class QImage;
class QLabel;
class QPushButton;
class QToolButton;

namespace orv {

class CircularSpinner;
class ElidedLabel;
class ListingModel;

class ListingHeader : public QWidget {
    Q_OBJECT

public:
    explicit ListingHeader(ListingModel& model, QWidget* parent = nullptr);

    // Shows the model's state, with the app's icon (a null image hides it), in the tab's appearance
    // (the header's own palette follows the tab's only after the tab has heard of a change).
    void showModel(const QImage& icon);
    // Arranges the pickers for the tab's width.
    void arrangePickers(int width);

    QToolButton* platformPicker() const { return m_platformPicker; }
    QToolButton* versionPicker() const { return m_versionPicker; }
    QToolButton* localePicker() const { return m_localePicker; }
    QPushButton* editButton() const { return m_editButton; }
    QPushButton* reviewButton() const { return m_reviewButton; }
    QToolButton* refreshButton() const { return m_refreshButton; }
    ElidedLabel* statusLabel() const { return m_statusLabel; }
    ElidedLabel* nameLabel() const { return m_nameLabel; }
    // How the pickers sit: one row; the platform above the version and language; one under the other.
    enum class PickerArrangement { row, platformAbove, column };
    PickerArrangement pickerArrangement() const { return m_pickerArrangement; }
    bool pickersStacked() const { return m_pickerArrangement != PickerArrangement::row; }

private:
    void fillPlatformMenu();
    void fillVersionMenu();
    void fillLocaleMenu();

    ListingModel& m_model;
    QLabel* m_iconLabel;
    ElidedLabel* m_nameLabel;
    CircularSpinner* m_spinner;
    ElidedLabel* m_statusLabel;
    QToolButton* m_refreshButton;
    QToolButton* m_platformPicker;
    QToolButton* m_versionPicker;
    QToolButton* m_localePicker;
    QPushButton* m_editButton;
    QPushButton* m_reviewButton;
    QGridLayout* m_pickers;
    PickerArrangement m_pickerArrangement = PickerArrangement::row;
};

}  // namespace orv
