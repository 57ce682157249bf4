#pragma once
// The sheet that adds a language to a version in preparation: the App Store language (those the
// version lacks, by English name), the app's name in it when the app has none there yet, and
// "Add Language". Thin over ListingNewLanguageModel; the model's closed reports the added locale.
//
// Main thread.
#include <QImage>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orv {

class ListingNewLanguageModel;

class ListingNewLanguageView : public QWidget {
public:
    ListingNewLanguageView(ListingNewLanguageModel& model, const QImage& icon, QWidget* parent = nullptr);
    void render();
    QComboBox* languagePicker() const { return m_language; }
    QPushButton* addButton() const { return m_add; }
    QLabel* status() const { return m_status; }

private:
    ListingNewLanguageModel& m_model;
    QComboBox* m_language;
    QWidget* m_nameGroup;
    QLineEdit* m_name;
    QLabel* m_status;
    QPushButton* m_cancel;
    QPushButton* m_add;
};

}  // namespace orv
