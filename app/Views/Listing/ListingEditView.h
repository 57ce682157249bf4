#pragma once
// The edit sheet's content: one card per editable field of one language (the text, its count against
// the field's limit, "Suggest" when an AI tool is set up, and on the primary language the choice to
// translate into the version's other languages), with Cancel and "Review Changes". Once the model
// hands over its review, the same sheet shows the review (ListingFixView) in place of the form; the
// review's Back returns to the form with the draft as it was.
//
// Main thread. The form is built once the listing is read and then only updated, so typing keeps
// its cursor.
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "Model/Listing/ListingFix.h"
#include "utils/CoalescedCall.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace orv {

class ListingEditModel;
class ListingFixView;
class ListingSheetHeader;
class Translator;

class ListingEditView : public QWidget {
    Q_OBJECT

public:
    // `translator` translates the changes under review (none: no translations); it outlives the view.
    ListingEditView(ListingEditModel& model, const QImage& icon, Translator* translator = nullptr,
                    QWidget* parent = nullptr);
    ~ListingEditView() override;

    // "Translate into 3 other languages"; the tooltip names them ("French (France), German and Japanese").
    static QString translateLabel(int others);
    static QString joinedList(const QStringList& items);

    void render();
    QPlainTextEdit* editor(ListingFix::Field field) const;
    QLabel* counter(ListingFix::Field field) const;
    QPushButton* reviewButton() const { return m_review; }
    QPushButton* cancelButton() const { return m_cancel; }
    ListingFixView* fixView() const { return m_fixView; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct FieldRow {
        QPointer<QPlainTextEdit> editor;
        QPointer<QLabel> counter;
        QPointer<QPushButton> suggest;
        QPointer<QCheckBox> translate;
        QPointer<QLabel> status;
        QPointer<QPushButton> cancelSuggestion;
        QPointer<QPushButton> restoreDraft;
    };
    void buildForm();
    void scheduleRender();

    ListingEditModel& m_model;
    QImage m_icon;
    Translator* m_translator;
    QStackedWidget* m_stack;
    QWidget* m_editor;
    ListingSheetHeader* m_header;
    QScrollArea* m_scroll;
    QPushButton* m_cancel;
    QPushButton* m_review;
    QHash<ListingFix::Field, FieldRow> m_fields;
    bool m_formBuilt = false;
    QPointer<ListingFixView> m_fixView;
    qsw::CoalescedCall m_renderCall{this, [this] { render(); }};
};

}  // namespace orv
