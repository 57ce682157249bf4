/*
 * Builds the AI chat panel from two stacked containers, the chat itself and a holder for the
 * history list, of which one shows at a time. Inside the chat, the empty state and the scrolling
 * transcript also take turns in the same space between the header and the input row. The append
 * methods pass their widget through one insertion point that keeps the status row below the
 * entries. Clicks on suggestions leave as a signal, and the panel sends nothing itself. The
 * follow-up row is tracked by a guarded pointer, which appending, removing and clearing must keep
 * in step.
 */
#include "app/Views/AI/AIChatPanelView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Views/AI/ChatInputView.h"
#include "app/Views/AI/ChatSuggestionBubble.h"
#include "app/Views/AI/ChatTranscriptViews.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/TabStops.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// A wrapping plain-text label in a colour role, which it takes again when the appearance changes.
QLabel* wrappingLabel(const QString& text, double size, ColorRole role) {
    auto* label = new RoleLabel(text, uiFont(size), ColorRoles::dynamic(role));
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Member order matters here: the transcript and suggestions widgets are created before the layouts
// that are installed on them. Most of the widgets start without a parent and get one in buildView,
// when a layout or the scroll area takes them in.
AIChatPanelView::AIChatPanelView(QWidget* parent)
    : QWidget(parent),
      m_chatContent(new QWidget(this)),
      m_newChat(new QToolButton),
      m_scroll(new QScrollArea),
      m_transcript(new QWidget),
      m_transcriptLayout(new QVBoxLayout(m_transcript)),
      m_emptyState(new QWidget),
      m_emptyLabel(wrappingLabel(QString(), 12, ColorRole::tertiaryLabel)),
      m_suggestions(new QWidget),
      m_suggestionsLayout(new QVBoxLayout(m_suggestions)),
      m_statusRow(new QWidget),
      m_spinner(new CircularSpinner(12, 1.5, QColor(128, 128, 128))),
      m_statusLabel(wrappingLabel(QString(), 11, ColorRole::secondaryLabel)),
      m_input(new ChatInputView),
      m_action(new QToolButton) {
    buildView();
}

AIChatPanelView::~AIChatPanelView() = default;

void AIChatPanelView::tintNewChatIcon() {
    m_newChat->setIcon(
        SymbolIcons::tintedIcon(QStringLiteral("square.and.pencil"), 16, ColorRole::secondaryLabel, this));
}

// The new-chat icon is redrawn on a palette change so that its tint follows the new appearance.
void AIChatPanelView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) tintNewChatIcon();
}

// Runs once, from the constructor. It ends in the starting state: the chat with its empty state
// showing, and the transcript, status row and history holder hidden.
void AIChatPanelView::buildView() {
    setAccessibleName(QStringLiteral("AI chat"));
    setObjectName(QStringLiteral("AIChatPanel"));
    // The answers, their buttons and the suggestions are made as the chat goes on: Tab takes them
    // where they stand, the transcript before the input.
    TabStops::followTree(*this);

    // Header: "Chat" and the new-chat button.
    auto* title = qsw::plainLabel(QStringLiteral("Chat"));
    title->setFont(uiFont(13, QFont::DemiBold));
    m_newChat->setAutoRaise(true);
    tintNewChatIcon();
    m_newChat->setToolTip(QStringLiteral("Start a new chat"));
    m_newChat->setAccessibleName(QStringLiteral("New chat"));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 0);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_newChat);

    // Transcript: the status row first, entries appended before the stretch.
    m_transcriptLayout->setContentsMargins(12, 4, 12, 10);
    m_transcriptLayout->setSpacing(10);
    auto* statusLayout = new QHBoxLayout(m_statusRow);
    statusLayout->setContentsMargins(2, 0, 0, 0);
    statusLayout->setSpacing(6);
    statusLayout->addWidget(m_spinner);
    statusLayout->addWidget(m_statusLabel, 1);
    m_statusRow->setObjectName(QStringLiteral("AIChatStatusRow"));
    m_statusRow->hide();
    m_transcriptLayout->addWidget(m_statusRow);
    // The stretch takes the spare height, so a short transcript stays at the top instead of
    // spreading out. It has no widget, which is how clearTranscript tells it from an entry.
    m_transcriptLayout->addStretch(1);
    m_transcript->setAutoFillBackground(false);
    m_scroll->setWidget(m_transcript);
    // The transcript follows the width of the viewport and grows only downwards. That makes long
    // labels wrap, and it is why the horizontal scroll bar can stay off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);

    // Empty state: the text and the suggestions.
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setObjectName(QStringLiteral("AIChatEmptyState"));
    m_suggestionsLayout->setContentsMargins(0, 0, 0, 0);
    m_suggestionsLayout->setSpacing(6);
    auto* emptyLayout = new QVBoxLayout(m_emptyState);
    emptyLayout->setContentsMargins(24, 0, 24, 0);
    emptyLayout->setSpacing(14);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(m_emptyLabel);
    emptyLayout->addWidget(m_suggestions);
    emptyLayout->addStretch(1);

    // Input row.
    m_input->setPlaceholderText(QStringLiteral("Chat with your data\u2026"));
    m_input->setAccessibleName(QStringLiteral("Chat with your data"));
    m_input->setMaxLines(5);
    m_action->setAutoRaise(true);
    m_action->setFixedSize(24, 24);
    m_action->setIconSize(QSize(22, 22));
    // A tool button normally takes focus by Tab alone; strong focus lets a click focus it as well.
    m_action->setFocusPolicy(Qt::StrongFocus);
    auto* inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(12, 0, 12, 12);
    inputRow->setSpacing(6);
    // Bottom alignment keeps the action button beside the last line while the input grows up to
    // its five lines.
    inputRow->addWidget(m_input, 1, Qt::AlignBottom);
    inputRow->addWidget(m_action, 0, Qt::AlignBottom);

    auto* chatLayout = new QVBoxLayout(m_chatContent);
    chatLayout->setContentsMargins(0, 0, 0, 0);
    chatLayout->setSpacing(8);
    chatLayout->addLayout(header);
    // The scroll area and the empty state have the same stretch, so whichever is visible fills the
    // middle of the panel. showTranscript and showEmptyState keep exactly one of them visible.
    chatLayout->addWidget(m_scroll, 1);
    chatLayout->addWidget(m_emptyState, 1);
    chatLayout->addLayout(inputRow);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_chatContent);
    // The holder gets a layout but no content here; the list is put in from outside through
    // historyContainer().
    m_historyHolder = new QWidget(this);
    auto* historyLayout = new QVBoxLayout(m_historyHolder);
    historyLayout->setContentsMargins(12, 10, 12, 12);
    m_historyHolder->setObjectName(QStringLiteral("AIChatHistoryContainer"));
    root->addWidget(m_historyHolder);
    m_historyHolder->hide();
    m_scroll->hide();
    // Gives the action button its first icon, accessible name and tooltip, which are set nowhere
    // else.
    setRunning(false);
}

void AIChatPanelView::setInputEnabled(bool enabled) {
    m_input->setInputEnabled(enabled);
    m_action->setEnabled(enabled);
}

// Replaces the text and all the bubbles; an empty list leaves the text alone in the middle.
void AIChatPanelView::setEmptyState(const QString& text, const QStringList& suggestions) {
    // takeAt hands over the layout item but not its widget, so both are deleted. It returns null
    // once the layout is empty, which ends the loop.
    while (QLayoutItem* item = m_suggestionsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_emptyLabel->setText(text);
    for (const QString& question : suggestions) {
        auto* bubble = new ChatSuggestionBubble(question, 12.5, m_suggestions);
        // The question is captured by value because the loop's reference is gone by the time of a
        // click.
        connect(bubble, &QAbstractButton::clicked, this,
                [this, question] { Q_EMIT suggestionChosen(question); });
        m_suggestionsLayout->addWidget(bubble);
    }
}

// Changes only how the button looks and what it is called. What a click does is up to whoever
// listens to sendButton().
void AIChatPanelView::setRunning(bool running) {
    m_action->setIcon(SymbolIcons::tintedIcon(
        running ? QStringLiteral("stop.circle.fill") : QStringLiteral("arrow.up.circle.fill"), 22,
        [button = QPointer<QWidget>(m_action)] {
            return button ? button->palette().color(QPalette::Highlight)
                          : QGuiApplication::palette().color(QPalette::Highlight);
        }));
    m_action->setAccessibleName(running ? QStringLiteral("Stop") : QStringLiteral("Send"));
    m_action->setToolTip(running ? QStringLiteral("Stop generating") : QStringLiteral("Send"));
}

// No value hides the whole row. An empty string is still a value: the row and its spinner show,
// without words.
void AIChatPanelView::setStatus(const std::optional<QString>& text) {
    m_statusRow->setVisible(text.has_value());
    m_statusLabel->setText(text.value_or(QString()));
    m_statusLabel->setVisible(text.has_value());
    m_spinner->setVisible(text.has_value());
}

// Index 0 is above the leading stretch, so the prompt sits at the top of the empty state, not in
// the centred group. The cast holds because buildView installs a vertical box layout there. The
// empty state becomes the prompt's parent.
void AIChatPanelView::showEmptyStatePrompt(QWidget* prompt) {
    m_emptyLabel->hide();
    static_cast<QVBoxLayout*>(m_emptyState->layout())->insertWidget(0, prompt);
}

// The status row's index is looked up on each call because every entry moves it down. With two
// entries it is at 2, so the third goes in at 2 and the row moves to 3. The transcript becomes the
// parent of the view.
void AIChatPanelView::appendToTranscript(QWidget* view) {
    // Entries go before the status row's successor: the status row stays last, above the stretch.
    m_transcriptLayout->insertWidget(m_transcriptLayout->indexOf(m_statusRow), view);
}

// Unlike the other append methods, this one also switches from the empty state to the transcript.
void AIChatPanelView::appendUserBubble(const QString& text) {
    // The bubble hugs the trailing edge and leaves at least 40 pixels on the leading side.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(40, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(new ChatUserBubble(text));
    appendToTranscript(row);
    showTranscript();
}

// The message can be selected with the mouse, so it can be copied. The caller has to make sure the
// transcript is showing.
void AIChatPanelView::appendFailure(const QString& message) {
    QLabel* label = wrappingLabel(message, 11.5, ColorRole::systemRed);
    label->setObjectName(QStringLiteral("AIChatFailure"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    appendToTranscript(label);
}

void AIChatPanelView::appendNotice(const QString& text) {
    QLabel* label = wrappingLabel(text, 11, ColorRole::secondaryLabel);
    label->setObjectName(QStringLiteral("AIChatNotice"));
    appendToTranscript(label);
}

// An empty list still adds a row, which then counts as the one being shown until it is removed.
void AIChatPanelView::appendSuggestions(const QStringList& questions) {
    if (m_followUps) return;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("AIChatFollowUps"));
    m_followUps = row;
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(6);
    for (const QString& question : questions) {
        auto* bubble = new ChatSuggestionBubble(question, 12.5, row);
        connect(bubble, &QAbstractButton::clicked, this,
                [this, question] { Q_EMIT suggestionChosen(question); });
        rowLayout->addWidget(bubble);
    }
    appendToTranscript(row);
}

// Deletion is deferred so that this can be called while a bubble of the row is still handling its
// click. Clearing the pointer at once lets appendSuggestions add a new row before the old one is
// really gone.
void AIChatPanelView::removeSuggestions() {
    if (!m_followUps) return;
    m_transcriptLayout->removeWidget(m_followUps);
    m_followUps->deleteLater();
    m_followUps = nullptr;
}

void AIChatPanelView::clearTranscript() {
    // Goes backwards because removing an item shifts the ones after it; the indices still to be
    // visited stay valid.
    for (int i = m_transcriptLayout->count() - 1; i >= 0; --i) {
        QWidget* widget = m_transcriptLayout->itemAt(i)->widget();
        if (!widget || widget == m_statusRow) continue;
        m_transcriptLayout->removeWidget(widget);
        widget->deleteLater();
    }
    // The old row lives on until the event loop deletes it, so the guarded pointer would not be
    // null yet and would block the next appendSuggestions.
    m_followUps = nullptr;
    setStatus(std::nullopt);
}

void AIChatPanelView::showTranscript() {
    m_emptyState->hide();
    m_scroll->show();
}

void AIChatPanelView::showEmptyState() {
    m_scroll->hide();
    m_emptyState->show();
}

// Waits for the next turn of the event loop, since the scroll range grows only after newly added
// entries have been laid out. Scrolling at once would stop at the old maximum.
void AIChatPanelView::scrollToBottom() {
    QPointer<QScrollArea> scroll(m_scroll);
    QTimer::singleShot(0, this, [scroll] {
        if (scroll) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
}

// The switch itself is immediate; only the incoming side fades in, over 200 ms. Without animation,
// or while the panel is not visible, it simply appears.
void AIChatPanelView::showHistory(bool visible, bool animated) {
    m_historyHolder->setVisible(visible);
    m_chatContent->setVisible(!visible);
    if (animated && window() && isVisible()) {
        QWidget* shown = visible ? m_historyHolder : m_chatContent;
        auto* fade = new QGraphicsOpacityEffect(shown);
        shown->setGraphicsEffect(fade);
        // The animation belongs to the effect, and the effect to the widget. A new fade on the
        // same widget replaces the old effect and deletes its animation too, so an outdated finish
        // cannot remove the new effect.
        auto* animation = new QPropertyAnimation(fade, "opacity", fade);
        animation->setDuration(200);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        QPointer<QWidget> target(shown);
        connect(animation, &QPropertyAnimation::finished, this, [target] {
            // Removing the effect lets the widget paint directly again instead of through an
            // offscreen image.
            if (target) target->setGraphicsEffect(nullptr);
        });
        animation->start();
    }
}

// Colours are looked up on every paint, so a repaint is enough to pick up a new appearance. The
// line at x = 0 separates the panel from what is to its left.
void AIChatPanelView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ColorRoles::color(ColorRole::windowBackground, this));
    painter.setPen(ColorRoles::hairlineColor(ColorRoles::appearanceOf(this)));
    painter.drawLine(0, 0, 0, height());
}

}  // namespace orv
