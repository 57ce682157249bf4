/*
 * Builds the reply sheet and keeps its controls in step with a ReviewReplyModel, which holds the
 * text, the phase and the results of each operation. Edits go from the editor to the model through
 * textChanged, buttons and shortcuts call the model's operations, and the model's `changed` leads
 * back to refresh(), which rewrites the controls from the model. The review box at the top follows
 * the translations object on its own. Cancelling and deleting start only in the editing phase. The
 * constructor makes the widgets first and connects and refreshes last, because refresh() touches
 * nearly all of them.
 */
#include "app/Views/Reviews/ReviewReplyView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/Models/Reviews/ReviewReplyModel.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SetupSheetHeader.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Reviews/ReviewCard.h"
#include "app/Views/Reviews/StarsView.h"
#include "utils/ui/Alert.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// The review as it shows on the sheet.
class ReviewBox : public QWidget {
public:
    // Stars, date and reviewer are fixed for the life of the box and set here once. Title and body
    // depend on the translation shown, so they start empty and are left to showText(), which runs
    // once at the end because no `changed` need come for a review that has no translation.
    ReviewBox(const CustomerReview& review, ReviewTranslations* translations, QWidget* parent)
        : QWidget(parent), m_review(review), m_translations(translations) {
        const auto secondary = ColorRoles::dynamic(ColorRole::secondaryLabel);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        auto* first = new QHBoxLayout;
        first->setSpacing(8);
        first->addWidget(new StarsView(double(review.rating), 11, this), 0, Qt::AlignVCenter);
        m_title =
            new RoleLabel(QString(), uiFont(13, QFont::Bold), ColorRoles::dynamic(ColorRole::label), this);
        m_title->setWordWrap(true);
        // The title takes the row's spare width and wraps inside it, which keeps the date at the
        // right edge, level with the title's first line.
        first->addWidget(m_title, 1);
        first->addSpacing(8);
        first->addWidget(
            new RoleLabel(ReviewsPalette::dateText(review.createdDate), uiFont(11), secondary, this), 0,
            Qt::AlignTop);
        column->addLayout(first);
        auto* second = new QHBoxLayout;
        second->setSpacing(8);
        const QString reviewer = ReviewCard::reviewerLine(review);
        // Tests the nickname and not the finished line: reviewerLine() also returns a territory
        // alone, and that is not shown here.
        if (review.reviewerNickname && !review.reviewerNickname->isEmpty())
            second->addWidget(new RoleLabel(reviewer, uiFont(11), secondary, this));
        second->addStretch(1);
        second->addWidget(new ReviewTranslateControl(review, translations, this));
        column->addLayout(second);
        m_body = qsw::plainLabel({}, this);
        m_body->setFont(uiFont(13));
        m_body->setWordWrap(true);
        m_body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(m_body);
        // The box is the context object, so the connection ends with it. The translations object
        // is shared and may go on reporting changes after this sheet is gone.
        QObject::connect(translations, &ReviewTranslations::changed, this, [this] { showText(); });
        showText();
    }
    // A title that is missing or empty reads "Untitled", so the first row keeps its shape. A
    // missing or empty body hides its label instead, because a visible empty label would still
    // take a place and its spacing in the column.
    void showText() {
        const auto [title, body] = m_translations->displayed(m_review);
        m_title->setText(title && !title->isEmpty() ? *title : QStringLiteral("Untitled"));
        m_body->setText(body.value_or(QString()));
        m_body->setHidden(!body || body->isEmpty());
    }

protected:
    // The colour is looked up at each paint, so a repaint is enough to follow a change between
    // light and dark.
    void paintEvent(QPaintEvent*) override {
        ReviewsPalette::paintCard(this, 12, ColorRoles::cardBackground(ColorRoles::appearanceOf(this)), 0.55);
    }

private:
    CustomerReview m_review;
    ReviewTranslations* m_translations;
    RoleLabel* m_title;
    QLabel* m_body;
};

// Makes an icon beside a wrapping text and returns the row, while the still empty label comes back
// through `text`. The caller can so hide the whole row and fill the text separately. `text` is
// written without a check and must point to a real pointer.
QWidget* notice(const QString& symbol, ColorRole tint, QLabel** text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    SymbolIcons::setTintedPixmap(*icon, symbol, 12, tint);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new RoleLabel(QString(), uiFont(11), ColorRoles::dynamic(ColorRole::secondaryLabel), row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    *text = label;
    return row;
}

// The editor's frame: a card-coloured rounded rectangle with a separator border.
class EditorFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        ReviewsPalette::paintCard(this, 8, ColorRoles::cardBackground(ColorRoles::appearanceOf(this)), 1);
    }
};

}  // namespace

// `model` is read while the base class is being built, to choose the title, so it must not be
// null.
ReviewReplyView::ReviewReplyView(ReviewReplyModel* model, const QImage& icon, QWidget* parent)
    : SetupSheet(model->hasExistingReply() ? QStringLiteral("Edit Reply") : QStringLiteral("Reply to Review"),
                 model->app().name, parent),
      m_model(model) {
    Q_UNUSED(icon);
    // The sheet becomes the model's owner and deletes it along with its other children. Whoever
    // passed the model in must not rely on it after the sheet has closed.
    model->setParent(this);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new ReviewBox(model->review(), model->translations(), page));

    auto* editorSection = new QVBoxLayout;
    editorSection->setSpacing(8);
    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(new RoleLabel(QStringLiteral("Your Reply"), uiFont(13, QFont::Bold),
                                      ColorRoles::dynamic(ColorRole::label), page));
    labelRow->addStretch(1);
    QFont counterFont = uiFont(11);
    m_counter = new RoleLabel(QString(), counterFont, ColorRoles::dynamic(ColorRole::secondaryLabel), page);
    labelRow->addWidget(m_counter);
    editorSection->addLayout(labelRow);

    auto* frame = new EditorFrame(page);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(8, 8, 8, 8);
    m_editor = new QPlainTextEdit(frame);
    m_editor->setFont(uiFont(13));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setMinimumHeight(140);
    // The viewport and the style sheet both give up the editor's own background, so that the
    // rounded card painted by EditorFrame shows behind the text.
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_editor->setAccessibleName(QStringLiteral("Your Reply"));
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the editor.
    m_editor->setTabChangesFocus(true);
    // Filled before textChanged is connected below, so the starting text is not sent back to the
    // model as if the user had typed it.
    m_editor->setPlainText(model->text());
    frameLayout->addWidget(m_editor);
    editorSection->addWidget(frame);

    // Holds the two buttons and the note together, so refresh() can take the whole block away with
    // one call when there is neither an assistant nor a known source language.
    m_assistance = new QWidget(page);
    auto* assistance = new QVBoxLayout(m_assistance);
    assistance->setContentsMargins(0, 0, 0, 0);
    assistance->setSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_suggest = new QPushButton(SymbolIcons::icon(QStringLiteral("sparkles")),
                                QStringLiteral("Suggest Reply"), m_assistance);
    m_suggest->setToolTip(QStringLiteral(
        "Have your AI assistant write a reply. Anything you\u2019ve typed will be used as notes."));
    buttons->addWidget(m_suggest);
    m_translate = new QPushButton(m_assistance);
    buttons->addWidget(m_translate);
    buttons->addStretch(1);
    assistance->addLayout(buttons);
    m_noteRow = new QWidget(m_assistance);
    m_noteLayout = new QVBoxLayout(m_noteRow);
    m_noteLayout->setContentsMargins(0, 0, 0, 0);
    assistance->addWidget(m_noteRow);
    editorSection->addWidget(m_assistance);

    m_failure = notice(QStringLiteral("exclamationmark.triangle.fill"), ColorRole::systemOrange,
                       &m_failureText, page);
    editorSection->addWidget(m_failure);
    // A local is enough here: the text depends on the app's demo flag, which is read once, and
    // refresh() does not touch this notice.
    QLabel* info = nullptr;
    editorSection->addWidget(
        notice(QStringLiteral("info.circle.fill"), ColorRole::secondaryLabel, &info, page));
    info->setText(
        model->app().isDemo.value_or(false)
            ? QStringLiteral("The demo app isn\u2019t connected to App Store Connect, so this reply only "
                             "shows on this computer.")
            : QStringLiteral(
                  "Replies are public. Apple checks each one before it appears on the App Store."));
    column->addLayout(editorSection);
    column->addStretch(1);
    setPage(page, false, false);

    m_delete = new QPushButton(QStringLiteral("Delete Reply\u2026"), this);
    // Whether there is a reply to delete is decided once, when the sheet opens; refresh() changes
    // only whether the button is enabled.
    m_delete->setVisible(model->hasExistingReply());
    footer()->addWidget(m_delete);
    m_progress = new QWidget(this);
    auto* progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    progress->addWidget(
        new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, this), m_progress));
    m_progressText =
        new RoleLabel(QString(), uiFont(12), ColorRoles::dynamic(ColorRole::secondaryLabel), m_progress);
    progress->addWidget(m_progressText);
    footer()->addWidget(m_progress);
    // The stretch parts the footer: Delete and the progress row stay at the left, Cancel and Send
    // at the right.
    footer()->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    footer()->addWidget(m_cancel);
    m_send = new QPushButton(
        model->hasExistingReply() ? QStringLiteral("Update Reply") : QStringLiteral("Send Reply"), this);
    m_send->setDefault(true);
    m_send->setToolTip(QStringLiteral("Ctrl+Return"));
    footer()->addWidget(m_send);

    // The comparison breaks a loop. When refresh() puts the model's text in the editor,
    // textChanged fires too, but by then both texts are equal and setText() is not called again.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_editor->toPlainText() != m_model->text()) m_model->setText(m_editor->toPlainText());
    });
    m_editor->installEventFilter(this);
    // Return on a focused Cancel presses it; what the editor holds is not lost on that without asking.
    m_cancel->installEventFilter(this);
    connect(m_suggest, &QPushButton::clicked, model, &ReviewReplyModel::suggest);
    connect(m_translate, &QPushButton::clicked, model, &ReviewReplyModel::translateReply);
    connect(m_send, &QPushButton::clicked, model, &ReviewReplyModel::send);
    auto* sendShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(sendShortcut, &QShortcut::activated, model, &ReviewReplyModel::send);
    // Qt reports the keypad's Enter as a different key from Return, so it needs a shortcut of its
    // own.
    auto* sendShortcutEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    connect(sendShortcutEnter, &QShortcut::activated, model, &ReviewReplyModel::send);
    connect(m_cancel, &QPushButton::clicked, this, &ReviewReplyView::cancel);
    connect(m_delete, &QPushButton::clicked, this, &ReviewReplyView::confirmDelete);
    connect(model, &ReviewReplyModel::changed, this, &ReviewReplyView::refresh);
    // The first run fills the labels made empty above (counter, note, translate title, progress)
    // and sets what is visible. It needs each member widget it reads to exist by now.
    refresh();
    m_editor->setFocus();
}

bool ReviewReplyView::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Return sends from inside the editor, which would otherwise take it as a line break.
    if (watched == m_editor &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            // Accepting the ShortcutOverride tells Qt that the editor wants the key itself, so the
            // sheet's QShortcut does not fire and the same key comes again as a KeyPress. Sending
            // on the KeyPress alone therefore gives one send for one stroke.
            event->accept();
            if (event->type() == QEvent::KeyPress) m_model->send();
            return true;
        }
    }
    if (watched == m_cancel && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // With nothing unsent the key falls through to the base class and the button is pressed as
        // usual. Mouse clicks are not caught here and go straight to cancel().
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_model->hasUnsentText()) {
            event->accept();
            confirmDiscard();
            return true;
        }
    }
    // All other events go on to the base class, so whatever it filters for itself keeps working.
    return SetupSheet::eventFilter(watched, event);
}

// Asks before the text is dropped. While a send or delete runs there is nothing to ask, as
// cancel() would do nothing then either; cancel() tests the phase once more after the answer.
void ReviewReplyView::confirmDiscard() {
    if (m_model->phase() != ReviewReplyModel::Phase::editing) return;
    qsw::Alert alert;
    alert.icon = qsw::Alert::Icon::warning;
    alert.message = QStringLiteral("Discard your reply?");
    alert.informativeText = QStringLiteral("What you\u2019ve written in the reply box isn\u2019t sent.");
    alert.buttons = {{QStringLiteral("Keep Editing"), qsw::Alert::Button::Role::reject},
                     {QStringLiteral("Discard"), qsw::Alert::Button::Role::destructive}};
    // Index 0 is "Keep Editing" for both Return and Escape, so pressing Return a second time out
    // of habit keeps the text.
    alert.defaultButton = 0;
    alert.escapeButton = 0;
    alert.objectName = QStringLiteral("reviewReply.discard");
    // The answer is an index into `buttons` above: 1 is "Discard". Reordering that list means
    // changing this test as well. Any other answer puts the focus back in the editor.
    qsw::showAlert(alert, this, this, [this](int button) {
        if (button == 1)
            cancel();
        else
            m_editor->setFocus(Qt::OtherFocusReason);
    });
}

// Does nothing while a reply is being sent or deleted, so the sheet stays open to show how that
// ends. cancelSuggestion() is called whether or not a suggestion is running, and before close(),
// so that none is still being written for a sheet that is going away.
void ReviewReplyView::cancel() {
    if (m_model->phase() != ReviewReplyModel::Phase::editing) return;
    m_model->cancelSuggestion();
    m_model->close();
}

// The base class's reject() is deliberately not called: the sheet closes through the model, and a
// refused cancel must leave it open.
void ReviewReplyView::reject() {
    cancel();
}

// Here the destructive answer is button 0, as confirmation() is given the confirming button
// itself; in confirmDiscard() it is 1.
void ReviewReplyView::confirmDelete() {
    if (m_model->phase() != ReviewReplyModel::Phase::editing) return;
    qsw::showAlert(
        qsw::Alert::confirmation(qsw::Alert::Icon::warning, QStringLiteral("Delete your reply?"),
                                 QStringLiteral("It will be removed from the App Store. The review stays."),
                                 QStringLiteral("Delete"), qsw::Alert::Button::Role::destructive),
        this, this, [this](int button) {
            if (button == 0) m_model->remove();
        });
}

void ReviewReplyView::refresh() {
    ReviewReplyModel* model = m_model;
    const bool editing = model->phase() == ReviewReplyModel::Phase::editing;
    // Replacing the text resets the cursor and the undo history, so it is done only when the model
    // holds something other than the editor, such as a suggestion or the restored draft, and not
    // after the user's own typing.
    if (m_editor->toPlainText() != model->text()) m_editor->setPlainText(model->text());
    const bool writing = model->isTranslatingReply() || model->isSuggesting();
    // Typing is blocked while a text is being written that will replace what is there. The editor
    // has to be enabled again before the focus is set below, since a disabled widget can't take
    // it.
    m_editor->setEnabled(editing && !writing);
    // What was written for the reply lands in the editor with the focus, the cursor at its end, so
    // typing (and Return) go on in the reply rather than on a button the focus fell to meanwhile.
    if (m_wasWriting && !writing && editing) {
        m_editor->setFocus(Qt::OtherFocusReason);
        m_editor->moveCursor(QTextCursor::End);
    }
    // Stored after the comparison above, which looks for the step from true to false. The refresh
    // that ends the writing moves the focus once; the next one finds false on both sides and
    // leaves the focus where the user put it.
    m_wasWriting = writing;
    m_counter->setText(model->counterText());
    m_counter->setColor(
        ColorRoles::dynamic(model->isOverLimit() ? ColorRole::systemRed : ColorRole::secondaryLabel));

    // Without a source language the name is empty, but the translate button that would carry it is
    // hidden in that case.
    const std::optional<QString> source = model->translations()->sourceLanguage(model->review());
    const QString languageName = source ? ReviewTranslations::languageName(*source) : QString();
    m_assistance->setVisible(model->hasAI() || source.has_value());
    m_suggest->setVisible(model->hasAI());
    m_suggest->setEnabled(model->canSuggest());
    m_translate->setVisible(source.has_value());
    m_translate->setText(QStringLiteral("Translate to ") + languageName);
    m_translate->setEnabled(model->canTranslateReply());

    QString note;
    // Work in progress comes first, then the origin of a text that replaced the user's draft, then
    // a hint. With a saved draft and French as the language, no suggestion gives "Translated into
    // French.", a suggestion that was also translated gives "Suggested, then translated into
    // French.", and a suggestion alone gives the last wording.
    if (model->isSuggesting())
        note = QStringLiteral("Writing a reply\u2026");
    else if (model->isTranslatingReply())
        note = QStringLiteral("Translating\u2026");
    else if (model->savedDraft())
        note = !model->suggestion() ? QStringLiteral("Translated into ") + languageName + u'.'
               : model->isTranslated()
                   ? QStringLiteral("Suggested, then translated into ") + languageName + u'.'
                   : QStringLiteral("Suggested by your AI assistant. Edit it as you like.");
    else
        note = model->hasAI()
                   ? QStringLiteral("Anything you\u2019ve typed will be used as notes for the suggestion.")
                   : QStringLiteral("Write your reply, then translate it for this reviewer.");
    // The phase is part of the key because the "Back to My Draft" link is enabled only while
    // editing: the same note must be rebuilt when the phase changes. While the key stays equal the
    // row is kept, so its spinner isn't restarted and its link keeps the focus.
    const QString noteState = note + (editing ? u'1' : u'0');
    if (noteState != m_noteState) {
        m_noteState = noteState;
        // takeAt() hands over the layout item but leaves its widget alive, so widgets and items
        // are disposed of separately. The widgets are hidden at once, to clear the place for the
        // new row, and deleted later because a click on one of these links may be what led here.
        while (QLayoutItem* item = m_noteLayout->takeAt(0)) {
            if (QLayout* inner = item->layout()) {
                while (QLayoutItem* child = inner->takeAt(0)) {
                    if (child->widget()) {
                        child->widget()->hide();
                        child->widget()->deleteLater();
                    }
                    delete child;
                }
            }
            delete item;
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        const bool busy = model->isSuggesting() || model->isTranslatingReply();
        if (busy)
            row->addWidget(
                new CircularSpinner(9, 1.2, ColorRoles::color(ColorRole::secondaryLabel, this), m_noteRow));
        auto* text =
            new RoleLabel(note, uiFont(11), ColorRoles::dynamic(ColorRole::secondaryLabel), m_noteRow);
        text->setObjectName(QStringLiteral("replyNote"));
        // One line, so that the link follows the text.
        row->addWidget(text);
        // A running suggestion can be cancelled from the note; a running translation has no such
        // link. The way back to the draft is offered once neither is running.
        if (model->isSuggesting()) {
            QPushButton* cancel = ReviewsPalette::linkButton(QStringLiteral("Cancel"), 11, m_noteRow);
            cancel->setAccessibleName(QStringLiteral("Cancel suggestion"));
            connect(cancel, &QPushButton::clicked, model, &ReviewReplyModel::cancelSuggestion);
            row->addWidget(cancel);
        } else if (!busy && model->savedDraft()) {
            QPushButton* back = ReviewsPalette::linkButton(QStringLiteral("Back to My Draft"), 11, m_noteRow);
            back->setEnabled(editing);
            connect(back, &QPushButton::clicked, model, &ReviewReplyModel::backToDraft);
            row->addWidget(back);
        }
        row->addStretch(1);
        m_noteLayout->addLayout(row);
    }

    m_failure->setVisible(model->failure().has_value());
    m_failureText->setText(model->failure().value_or(QString()));
    m_delete->setEnabled(editing);
    m_progress->setVisible(!editing);
    // Any phase other than deleting reads "Sending…". That includes editing, where the row is
    // hidden and the text isn't seen.
    m_progressText->setText(model->phase() == ReviewReplyModel::Phase::deleting
                                ? QStringLiteral("Deleting\u2026")
                                : QStringLiteral("Sending\u2026"));
    m_cancel->setEnabled(editing);
    m_send->setEnabled(model->canSend());
}

// isHidden() reports whether the notice itself was hidden, not whether it is on screen, so the
// answer holds even before the sheet is shown.
QString ReviewReplyView::failureText() const {
    return m_failure->isHidden() ? QString() : m_failureText->text();
}

// Labels of earlier notes stay children of the row until their deferred deletion runs. They were
// hidden when replaced, so the one not hidden is the current note.
QString ReviewReplyView::noteText() const {
    for (auto* label : m_noteRow->findChildren<QLabel*>(QStringLiteral("replyNote")))
        if (!label->isHidden()) return label->text();
    return {};
}

}  // namespace orv
