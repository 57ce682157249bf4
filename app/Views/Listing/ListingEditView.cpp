/*
 * Shows a ListingEditModel as a sheet of field cards and passes the user's input back to it. The
 * model's signals lead to scheduleRender, and its coalesced call ends in render, which picks the
 * page from the model's present state: the review first, then a loading or failure page, then the
 * form. buildForm makes the form's widgets when the ready phase is first rendered, and later
 * renders update them through m_fields. Typing goes the other way, from an editor's textChanged to
 * the model's setText, so render writes a text back only where it differs and with the editor's
 * signals blocked.
 */
#include "app/Views/Listing/ListingEditView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Model/Insights/ListingCheck.h"
#include "app/Models/Listing/ListingEditModel.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Listing/ListingFixCard.h"
#include "app/Views/Listing/ListingFixView.h"
#include "app/Views/Listing/ListingSheetBars.h"
#include "app/Views/Listing/ListingView.h"
#include "utils/StringExtras.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// A plain-text editor one line high that grows with its text up to four lines; the two long fields
// get a fixed height.
class FieldEditor : public QPlainTextEdit {
public:
    // A height above zero pins the editor to that many pixels. Zero or less selects the growing
    // mode, and the key and resize handlers below test m_fixed the same way.
    explicit FieldEditor(int fixedHeight) : m_fixed(fixedHeight) {
        setFont(uiFont(13));
        // Tab moves on to the next control; a plain-text editor would otherwise insert a tab
        // character into the text.
        setTabChangesFocus(true);
        if (m_fixed > 0) {
            setFixedHeight(m_fixed);
        } else {
            setLineWrapMode(QPlainTextEdit::WidgetWidth);
            setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
            fit();
        }
    }
    void fit() {
        // A QPlainTextEdit's document gives its height in lines, not pixels, with wrapped lines
        // counted. Six wrapped lines are clamped to 4 and the rest scrolls; the lower bound keeps
        // room for one line.
        const int lines = std::clamp(int(document()->size().height()), 1, 4);
        const int line = fontMetrics().lineSpacing();
        // With 16-pixel lines and a document margin of 4, two lines give 2 * 16 + 2 * 4 + 4 = 44
        // pixels.
        setFixedHeight(lines * line + 2 * int(document()->documentMargin()) + 4);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The one-line fields take no line breaks.
        if (m_fixed <= 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            // An ignored key event goes on to the parent widgets, so Return can reach the dialog
            // around the sheet. That is why the sheet's buttons must not become its default
            // button.
            event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        // A new width can wrap the text into another number of lines. fit() resizes the editor in
        // turn, but setting the height it already has causes no further resize, so this settles.
        if (m_fixed <= 0) fit();
    }

private:
    int m_fixed;
};

}  // namespace

// No items give an empty string, since value(0) tolerates an empty list, and one item gives
// itself. Two give "A and B", three "A, B and C".
QString ListingEditView::joinedList(const QStringList& items) {
    if (items.size() <= 1) return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

// Only exactly 1 takes the singular: 1 gives "1 other language", while 0 and 4 take "languages".
QString ListingEditView::translateLabel(int others) {
    return QStringLiteral("Translate into %1 other %2")
        .arg(others)
        .arg(others == 1 ? QStringLiteral("language") : QStringLiteral("languages"));
}

// The model is kept by reference and used by the button handlers and by render, so it must outlive
// the view. The header, scroll area and footer made here stay for the view's lifetime; what
// changes is the page inside the scroll area and the stack's current widget.
ListingEditView::ListingEditView(ListingEditModel& model, const QImage& icon, Translator* translator,
                                 QWidget* parent)
    : QWidget(parent), m_model(model), m_icon(icon), m_translator(translator) {
    setObjectName(QStringLiteral("listingEditView"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    root->addWidget(m_stack);

    // The form with its header and footer is one page of the stack, so the review can replace all
    // of it at once and the form's widgets survive behind it.
    m_editor = new QWidget;
    auto* layout = new QVBoxLayout(m_editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new ListingSheetHeader(icon, QStringLiteral("Edit Listing"), model.title());
    layout->addWidget(m_header);
    m_scroll = new QScrollArea;
    m_scroll->setAccessibleName(QStringLiteral("Listing fields"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll, 1);
    auto* footer = new ListingSheetFooter;
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("listingEdit.cancel"));
    m_review = new QPushButton(QStringLiteral("Review Changes"));
    m_review->setObjectName(QStringLiteral("listingEdit.review"));
    // The editor has no default button (Escape cancels, Review Changes has no key): a dialog would
    // otherwise make its first auto-default button the default, and Return in a one-line field
    // would press Cancel and throw the typed texts away.
    for (QPushButton* button : {m_cancel, m_review}) button->setAutoDefault(false);
    footer->row()->addStretch();
    footer->row()->addWidget(m_cancel);
    footer->row()->addWidget(m_review);
    layout->addWidget(footer);
    m_stack->addWidget(m_editor);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.cancel(); });
    connect(m_review, &QPushButton::clicked, this, [this] { m_model.reviewChanges(); });

    // Whatever changed, the answer is the same full render, so signals in quick succession can
    // share one call. The braced list has a single element type, so a signal added here needs the
    // same signature as the others.
    for (auto signal :
         {&ListingEditModel::phaseChanged, &ListingEditModel::sourceChanged, &ListingEditModel::editChanged,
          &ListingEditModel::reviewChanged, &ListingEditModel::suggestingFieldChanged,
          &ListingEditModel::savedDraftsChanged, &ListingEditModel::suggestionsChanged,
          &ListingEditModel::suggestFailuresChanged, &ListingEditModel::hasAIChanged})
        connect(&m_model, signal, this, &ListingEditView::scheduleRender);
    // Called directly rather than scheduled, so the sheet has its content by the time the
    // constructor returns.
    render();
}

ListingEditView::~ListingEditView() = default;

QPlainTextEdit* ListingEditView::editor(ListingFix::Field field) const {
    // A field without a row yields a default FieldRow, so the result is null before the form is
    // built and while the loading or failure page shows. The QPointer also becomes null when its
    // widget is deleted, so callers must test the result.
    return m_fields.value(field).editor;
}

QLabel* ListingEditView::counter(ListingFix::Field field) const {
    return m_fields.value(field).counter;
}

void ListingEditView::scheduleRender() {
    m_renderCall.schedule();
}

void ListingEditView::keyPressEvent(QKeyEvent* event) {
    // Escape cancels only while the form is the current page; during the review the key takes the
    // default path. Clicking the button keeps one way of cancelling for both mouse and keyboard.
    if (event->key() == Qt::Key_Escape && m_stack->currentWidget() == m_editor) {
        m_cancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Makes one card per editable field and then swaps the finished page into the scroll area. Counts,
// status texts and the visibility of the status buttons are left open here: render, the caller,
// fills them in straight afterwards. Whether a row has a Suggest button or a translate box is
// settled here too; a row without one keeps a null pointer, which render tests for.
void ListingEditView::buildForm() {
    m_formBuilt = true;
    auto* page = new QWidget;
    // Auto-fill paints the page with its palette's Window colour, which is why the background is
    // set through that role below.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window,
                     ListingView::pageBackground(ColorRoles::appearanceOf(this) == Appearance::dark));
    page->setPalette(palette);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    for (const ListingFix::Field field : m_model.editableFields()) {
        const QString title = ListingFix::title(field);
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("listingEdit.card"));
        card->setAttribute(Qt::WA_StyledBackground);
        const Appearance appearance = ColorRoles::appearanceOf(this);
        const QColor stroke = ColorRoles::color(ColorRole::separator, appearance);
        // The dot in the object name is escaped, because a selector would read a bare one as the
        // start of a class name. Selecting by id keeps the border and the rounded corners off the
        // card's child widgets.
        card->setStyleSheet(
            QStringLiteral("#listingEdit\\.card { background: %1; border: 1px solid rgba(%2,%3,%4,0.55);"
                           " border-radius: 12px; }")
                .arg(ListingView::cardBackground(appearance == Appearance::dark).name())
                .arg(stroke.red())
                .arg(stroke.green())
                .arg(stroke.blue()));
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(16, 14, 16, 14);
        cardLayout->setSpacing(8);
        FieldRow row;
        auto* titleRow = new QHBoxLayout;
        titleRow->addWidget(ListingFixCard::label(title, 13, QFont::Bold));
        titleRow->addStretch();
        if (m_model.hasAI() && m_model.edit().texts.contains(field)) {
            row.suggest =
                new QPushButton(SymbolIcons::icon(QStringLiteral("sparkles")), QStringLiteral("Suggest"));
            row.suggest->setToolTip(QStringLiteral(
                "Have your AI assistant write this field. Anything you’ve typed will be used as notes."));
            row.suggest->setAccessibleName(QStringLiteral("Suggest ") + title);
            row.suggest->setAutoDefault(false);
            connect(row.suggest, &QPushButton::clicked, this, [this, field] { m_model.suggest(field); });
            titleRow->addWidget(row.suggest);
        }
        cardLayout->addLayout(titleRow);
        // Pixel heights for the two long fields; 0 puts the others into the growing one-line mode.
        const int fixed = field == ListingFix::Field::whatsNew      ? 110
                          : field == ListingFix::Field::description ? 220
                                                                    : 0;
        auto* editor = new FieldEditor(fixed);
        editor->setObjectName(QStringLiteral("listingEdit.") + ListingFix::rawValue(field));
        editor->setAccessibleName(title);
        // Set before textChanged is connected to the model, so filling the editor is not reported
        // as the user's typing.
        editor->setPlainText(m_model.text(field));
        // The editor hands over its whole text on each change. When the model's signal comes back
        // as a render, both texts are equal and the editor is left alone, cursor included.
        connect(editor, &QPlainTextEdit::textChanged, this,
                [this, field, editor] { m_model.setText(editor->toPlainText(), field); });
        row.editor = editor;
        cardLayout->addWidget(editor);
        auto* counterRow = new QHBoxLayout;
        row.counter = ListingFixCard::label({}, 11, QFont::Normal, true);
        row.counter->setObjectName(QStringLiteral("listingEdit.count"));
        row.counter->setWordWrap(false);
        counterRow->addWidget(row.counter);
        counterRow->addStretch();
        // The box also appears when translating is not possible at the moment but there are
        // languages to name; render then shows it disabled, following canTranslate.
        if (m_model.canTranslate(field) || !m_model.translationLocales(field).isEmpty()) {
            const QStringList locales = m_model.translationLocales(field);
            QStringList names;
            for (const QString& locale : locales) names.append(ListingCheck::languageName(locale));
            row.translate = new QCheckBox(translateLabel(int(locales.size())));
            row.translate->setFont(uiFont(11));
            row.translate->setToolTip(joinedList(names));
            connect(row.translate, &QCheckBox::toggled, this,
                    [this, field](bool on) { m_model.setTranslate(on, field); });
            counterRow->addWidget(row.translate);
        }
        cardLayout->addLayout(counterRow);
        row.status = ListingFixCard::label({}, 11, QFont::Normal, true);
        row.cancelSuggestion = new QPushButton(QStringLiteral("Cancel"));
        row.restoreDraft = new QPushButton(QStringLiteral("Back to My Draft"));
        auto* statusRow = new QHBoxLayout;
        statusRow->setSpacing(6);
        statusRow->addWidget(row.status, 1);
        // Kept from becoming a default button, like the two in the footer, so Return in a one-line
        // field cannot press them.
        for (QPushButton* link : {row.cancelSuggestion.data(), row.restoreDraft.data()}) {
            link->setAutoDefault(false);
            link->setFlat(true);
            link->setFont(uiFont(11));
            link->setCursor(Qt::PointingHandCursor);
            statusRow->addWidget(link);
        }
        // Cancelling names no field, because the model reports a single field being written at a
        // time; going back to a draft is a matter for each field.
        connect(row.cancelSuggestion, &QPushButton::clicked, this, [this] { m_model.cancelSuggestion(); });
        connect(row.restoreDraft, &QPushButton::clicked, this,
                [this, field] { m_model.restoreDraft(field); });
        cardLayout->addLayout(statusRow);
        // Read-only rather than disabled, so the text can still be selected. render switches only
        // the enabled state, so the block holds for as long as this form exists.
        if (const std::optional<QString> reason = m_model.blockedReason(field)) {
            editor->setReadOnly(true);
            editor->setToolTip(qsw::plainToolTip(*reason));
        }
        m_fields.insert(field, row);
        layout->addWidget(card);
    }
    layout->addStretch();
    // setWidget would delete the previous page at once. Taking it out first and deleting it later
    // keeps its controls alive until any signal of theirs that is still being handled has
    // returned.
    if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
    m_scroll->setWidget(page);
}

// The checks run in order of precedence, and each of the first two ends the function: a review
// hides everything else, and a phase other than ready leaves no fields to update.
void ListingEditView::render() {
    m_header->setTexts(QStringLiteral("Edit Listing"), m_model.title());
    // The review shows in place of the form; its Back brings the form back.
    if (ListingFixModel* review = m_model.review()) {
        // The view is made when the review first appears; later renders find it current and leave
        // it as it is. load() comes last, so the view is already in place for whatever the review
        // reports.
        if (!m_fixView || m_stack->currentWidget() != m_fixView) {
            m_fixView = new ListingFixView(*review, m_icon, m_translator);
            m_stack->addWidget(m_fixView);
            m_stack->setCurrentWidget(m_fixView);
            review->load();
        }
        return;
    }
    if (m_fixView) {
        // removeWidget takes the view out of the stack without deleting it. The pointer is cleared
        // by hand because a QPointer stays set until the deferred deletion happens, and a render
        // before then would take the old view for a live one.
        m_stack->removeWidget(m_fixView);
        m_fixView->deleteLater();
        m_fixView = nullptr;
        m_stack->setCurrentWidget(m_editor);
    }

    using Kind = ListingEditModel::Phase::Kind;
    const ListingEditModel::Phase& phase = m_model.phase();
    if (phase.kind != Kind::ready) {
        // The rows point into the page that is about to go. Forgetting them and the flag together
        // makes the next ready phase build a fresh form from what was read.
        m_formBuilt = false;
        m_fields.clear();
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addStretch();
        if (phase.kind == Kind::loading) {
            ListingFixCard::addLoadingRow(
                layout, QStringLiteral("Reading your listing from App Store Connect…"), this);
        } else {
            ListingFixCard::addReadFailure(layout, phase.message, this, [this] { m_model.load(); });
        }
        layout->addStretch();
        if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
        m_scroll->setWidget(page);
        // The footer stays visible under the loading and failure pages, and the update at the end
        // of this function is not reached from here.
        m_review->setEnabled(false);
        return;
    }
    if (!m_formBuilt) buildForm();

    const Appearance appearance = ColorRoles::appearanceOf(this);
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const ListingFix::Field field = it.key();
        const FieldRow& row = it.value();
        const QString value = m_model.text(field);
        // Setting an equal text would still reset the cursor and the undo history, so only a text
        // the model itself changed, such as a suggestion, is written. The blocker keeps it from
        // being sent back to the model as typing.
        if (row.editor && row.editor->toPlainText() != value) {
            const QSignalBlocker block(row.editor.data());
            row.editor->setPlainText(value);
        }
        const bool suggesting = m_model.suggestingField() == field;
        // Only the field being written is disabled; the others can be edited meanwhile.
        if (row.editor) row.editor->setEnabled(!suggesting);
        const int limit = ListingFix::limit(field);
        if (row.counter) {
            row.counter->setText(ListingFixCard::countText(value, limit));
            // The limit itself is allowed: with a limit of 100, a text of 100 characters keeps the
            // secondary colour and one of 101 turns red.
            const bool over = qsw::characterCount(value) > limit;
            QPalette palette = row.counter->palette();
            palette.setColor(
                QPalette::WindowText,
                ColorRoles::color(over ? ColorRole::systemRed : ColorRole::secondaryLabel, appearance));
            row.counter->setPalette(palette);
            // The label was made secondary and so draws with the PlaceholderText role; without
            // this switch the WindowText colour set above would not show.
            row.counter->setForegroundRole(QPalette::WindowText);
        }
        if (row.suggest) row.suggest->setEnabled(m_model.canSuggest(field));
        if (row.translate) {
            row.translate->setEnabled(m_model.canTranslate(field));
            // Without the blocker, setChecked would emit toggled and write the model's own state
            // back to it.
            const QSignalBlocker block(row.translate.data());
            row.translate->setChecked(m_model.edit().translate.contains(field));
        }
        if (row.status) {
            // The first match wins: writing, then a failure, then a suggestion in place. A field
            // with both a failure and a saved draft shows the failure and still offers "Back to My
            // Draft". The two buttons are made together with the status label, so testing the
            // label covers them.
            QString status;
            if (suggesting)
                status = QStringLiteral("Writing…");
            else if (m_model.suggestFailures().contains(field))
                status = m_model.suggestFailures().value(field);
            else if (m_model.savedDrafts().contains(field))
                status = QStringLiteral("Suggested by your AI assistant. Edit it as you like.");
            row.status->setText(status);
            // A hidden label takes no room in the card, while an empty visible one would still
            // keep a line.
            row.status->setVisible(!status.isEmpty());
            row.cancelSuggestion->setVisible(suggesting);
            row.restoreDraft->setVisible(!suggesting && m_model.savedDrafts().contains(field));
        }
    }
    m_review->setEnabled(m_model.canReviewChanges());
}

}  // namespace orv
