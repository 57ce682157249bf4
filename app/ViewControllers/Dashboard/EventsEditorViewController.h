#pragma once
// The sheet in which the user records and edits one app's timeline events: the events newest first,
// a row to add one from a day (UTC), a type and a label, labels edited in place, deletion of the
// user's own events, and "Change to Manual Event" for an event imported from the App Store release
// history. Imported events are greyed with an "Auto" badge and cannot be edited or deleted until
// changed. Every change is saved at once through the data store; there is no Cancel, only Done.
//
// Table row r shows the event at position (count - 1 - r) of the working list, which is always
// sorted by day (equal days keep their order). Every inline label field carries its event's position
// in the property "eventPosition". The list is one Tab stop: Return or F2 on a row of the user's puts
// the focus in its label field, Return there saves and gives the focus back to the list, Tab goes on
// to the control after the list.
//
// Opened window-modal over the main window (present()). Main thread.
#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Metrics/AppEvent.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace orv {

class Analytics;
class AppIconService;
class DataStore;

class EventsEditorViewController : public QDialog {
    Q_OBJECT
public:
    // `app` as the presenter has it (with imported releases merged in); it is never updated, and each
    // save writes it with the current list. `initialDate` presets the day and focuses the label field.
    EventsEditorViewController(DataStore& store, const TrackedApp& app,
                               const std::optional<QString>& initialDate, AppIconService* icons = nullptr,
                               Analytics* analytics = nullptr, QWidget* parent = nullptr);

    // Opens the sheet over `from`'s window; it deletes itself when closed.
    static EventsEditorViewController* present(DataStore& store, const TrackedApp& app,
                                               const std::optional<QString>& initialDate,
                                               AppIconService* icons, Analytics* analytics, QWidget* from);

    const QList<AppEvent>& events() const { return m_events; }
    // The event shown on a table row, as its position in events().
    int positionOfRow(int row) const { return int(m_events.size()) - 1 - row; }

    // ---- actions ----
    void addEvent();
    void deleteEvent();
    // The inline label field of an event was edited.
    void labelEdited(QLineEdit* field);
    void changeToManualEvent(int position);
    // The context menu for a table row (-1: none): "Change to Manual Event" for an imported event,
    // else empty. The caller owns it.
    QMenu* contextMenu(int row);

    QTableWidget* table() const { return m_table; }
    QDateEdit* datePicker() const { return m_datePicker; }
    QComboBox* typePopup() const { return m_typePopup; }
    QLineEdit* labelField() const { return m_labelField; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* doneButton() const { return m_doneButton; }
    QLabel* titleLabel() const { return m_title; }
    // The inline label field of a table row.
    QLineEdit* labelFieldOfRow(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sortEvents();
    void reloadTable();
    void save();
    void updateDeleteButton();
    void sendSignal(bool added, EventType type);

    DataStore& m_store;
    TrackedApp m_app;
    QList<AppEvent> m_events;
    std::optional<QString> m_initialDate;
    Analytics* m_analytics;
    bool m_reloading = false;

    QLabel* m_title;
    QTableWidget* m_table;
    QDateEdit* m_datePicker;
    QComboBox* m_typePopup;
    QLineEdit* m_labelField;
    QPushButton* m_addButton;
    QPushButton* m_deleteButton;
    QPushButton* m_doneButton;
};

}  // namespace orv
