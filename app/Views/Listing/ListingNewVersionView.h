#pragma once
// The sheet that adds the next version of one platform: the version number (a number used before is
// refused with a red line), where its texts will come from, and "Create Version". Thin over
// ListingNewVersionModel; the model's closed reports the created number.
//
// Main thread.
#include <QImage>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orv {

class ListingNewVersionModel;

class ListingNewVersionView : public QWidget {
public:
    ListingNewVersionView(ListingNewVersionModel& model, const QImage& icon, const QString& appName,
                          const QString& platform, QWidget* parent = nullptr);
    void render();
    QLineEdit* numberField() const { return m_number; }
    QLabel* warning() const { return m_warning; }
    QPushButton* createButton() const { return m_create; }

private:
    ListingNewVersionModel& m_model;
    QString m_platformName;
    QLineEdit* m_number;
    QLabel* m_warning;
    QLabel* m_note;
    QLabel* m_status;
    QPushButton* m_cancel;
    QPushButton* m_create;
};

}  // namespace orv
