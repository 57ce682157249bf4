/*
 * Runs a chat panel: it hands a question to the session, shows the reply as it streams in and
 * records it. send() and startChat() lead to beginTurn(); deltas gather in m_streamingText, a
 * timer draws them through renderStreaming(), and finishTurn() replaces that provisional view with
 * the finished answer. m_currentChat holds the messages of the chat on screen and is saved when a
 * turn ends or an answer is cut short. resetChat() goes back to the empty state, and openChat()
 * builds on it to show a saved chat. Unfinished text must be kept before the session is reset.
 */
#include "app/ViewControllers/AIChatViewController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Model/Metrics/SyncSettings.h"
#include "Services/AI/AIOneShot.h"
#include "Services/AI/AISignIn.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"
#include "app/Models/AIChatReply.h"
#include "app/Models/ChatSuggestions.h"
#include "app/Services/AI/AIChatStore.h"
#include "app/Services/Analytics.h"
#include "app/Services/ErrorInsightsStore.h"
#include "app/ViewControllers/AIChatHistoryViewController.h"
#include "app/Views/ChatInputView.h"
#include "app/Views/ChatSuggestionBubble.h"
#include "app/Views/ChatTranscriptViews.h"
#include "app/Views/CircularSpinner.h"
#include "app/Views/ColorRoles.h"
#include "app/Views/RoleLabel.h"
#include "app/Views/SymbolIcons.h"
#include "app/Views/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

const QString kReadyText = QStringLiteral("Ask anything about your app\u2019s performance.");
const QString kNoDataText = QStringLiteral(
    "Ask for help with your App Store listing. Questions about downloads and sales will work once the first "
    "numbers arrive.");
const QString kChooseText = QStringLiteral("To chat, choose an AI agent in Settings \u203A Agents.");
const QString kInstallText = QStringLiteral(
    "Chat needs the Claude Code CLI or the Codex CLI. Install one, sign in, and relaunch Orvenna.");
const QString kResumeLostText = QStringLiteral(
    "Couldn\u2019t continue the earlier chat, so this is a new one \u2014 the assistant won\u2019t remember "
    "the "
    "conversation above.");
const QString kUnreadableChangesText =
    QStringLiteral("The suggested changes couldn\u2019t be read. Ask the assistant to write them again.");
const QString kOtherAppChangesText = QStringLiteral(
    "The suggested changes are for a different app than this chat\u2019s, so Orvenna didn\u2019t offer "
    "them.");
const QString kInsightPlaceholderText = QStringLiteral("Gathering thoughts about this insight\u2026");
const QString kPreparingChangesText = QStringLiteral("Preparing your changes\u2026");
constexpr int kRenderDelayMs = 50;

// A wrapping plain-text label in a colour role, which it takes again when the appearance changes.
QLabel* wrappingLabel(const QString& text, double size, ColorRole role) {
    // The label has no parent yet; the layout it is added to gives it one.
    auto* label = new RoleLabel(text, uiFont(size), ColorRoles::dynamic(role));
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Without services there is no session, so chatBackend() gives none and the panel shows its
// unavailable state.
AIChatViewController::AIChatViewController(QWidget* parent) : AIChatViewController(Services(), parent) {}

// `services` has been moved from once m_services is set, so the history list's initialiser and the
// body read m_services. The session is made before buildView(), whose last step asks for its
// state, and refreshAvailability() runs after it because it needs the widgets.
AIChatViewController::AIChatViewController(Services services, QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_history(new AIChatHistoryViewController(m_services.chats)),
      m_chatContent(new QWidget(this)),
      m_newChat(new QToolButton),
      m_scroll(new QScrollArea),
      m_transcript(new QWidget),
      m_transcriptLayout(new QVBoxLayout(m_transcript)),
      m_emptyState(new QWidget),
      m_emptyLabel(wrappingLabel(kReadyText, 12, ColorRole::tertiaryLabel)),
      m_suggestions(new QWidget),
      m_suggestionsLayout(new QVBoxLayout(m_suggestions)),
      m_statusRow(new QWidget),
      m_spinner(new CircularSpinner(12, 1.5, QColor(128, 128, 128))),
      m_statusLabel(wrappingLabel(QString(), 11, ColorRole::secondaryLabel)),
      m_input(new ChatInputView),
      m_action(new QToolButton) {
    // The session takes both by reference, so it exists only when both are there. Methods that can
    // be reached without one test m_session first; beginTurn() relies on its callers having done
    // so.
    if (m_services.store && m_services.exporter) {
        m_session = new AIChatSession(*m_services.store, *m_services.exporter, m_services.session, this);
        wireSession();
    }
    // Finished turns and interrupted answers are saved through this function. The weak pointer
    // makes a save do nothing once the store is gone.
    saveChat = [chats = QPointer<AIChatStore>(m_services.chats)](const AIChat& chat) {
        if (chats) chats->save(chat);
    };
    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(kRenderDelayMs);
    connect(&m_renderTimer, &QTimer::timeout, this, [this] { renderStreaming(); });
    buildView();
    // Quitting mid-answer keeps what arrived.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { keepInterruptedAnswer(); });
    if (m_services.notifications) {
        if (m_services.store)
            connect(&m_services.store->changes(), &DataStoreChanges::settingsChanged, this,
                    &AIChatViewController::refreshAvailability);
        // Chats of apps no longer tracked go; the history list follows.
        m_services.notifications->addObserver(NotificationName::dataStoreAppsDidChange, this,
                                              [this](const auto&) {
                                                  // Both are needed: with no store the set of tracked
                                                  // apps would be empty, and every chat would count as
                                                  // orphaned.
                                                  if (!m_services.chats || !m_services.store) return;
                                                  QSet<QString> tracked;
                                                  for (const TrackedApp& app : m_services.store->storedApps())
                                                      tracked.insert(app.id);
                                                  m_services.chats->sweepOrphaned(tracked);
                                                  m_history->reload();
                                              });
    }
    // m_shownAvailable is still unset, so this first call puts the controls into their state
    // whichever way the answer falls.
    refreshAvailability();
    // The tools may still be searched for (the first search runs after the window's first frame).
    if (m_session) m_session->whenToolsSearched(this, [this] { refreshAvailability(); });
}

AIChatViewController::~AIChatViewController() {
    // A sign-in check may still be waiting on a worker. Its result handler also tests a weak
    // pointer to the panel, so a late result touches nothing.
    m_cancel.cancel();
}

// The colour is drawn into the icon, so it does not follow the palette by itself; changeEvent()
// calls this again on a palette change.
void AIChatViewController::tintNewChatIcon() {
    m_newChat->setIcon(SymbolIcons::tintedIcon(QStringLiteral("square.and.pencil"), 16,
                                               ColorRoles::color(ColorRole::secondaryLabel, this)));
}

void AIChatViewController::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) tintNewChatIcon();
}

// Most widgets were created without a parent and get one from the layouts here. Called once, from
// the constructor; the members it fills already exist.
void AIChatViewController::buildView() {
    setAccessibleName(QStringLiteral("AI chat"));
    setObjectName(QStringLiteral("AIChatPanel"));

    // Header: "Chat" and the new-chat button.
    auto* title = qsw::plainLabel(QStringLiteral("Chat"));
    title->setFont(uiFont(13, QFont::DemiBold));
    m_newChat->setAutoRaise(true);
    tintNewChatIcon();
    m_newChat->setToolTip(QStringLiteral("Start a new chat"));
    m_newChat->setAccessibleName(QStringLiteral("New chat"));
    connect(m_newChat, &QToolButton::clicked, this, [this] { resetChat(true); });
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
    m_transcriptLayout->addStretch(1);
    m_transcript->setAutoFillBackground(false);
    m_scroll->setWidget(m_transcript);
    // The transcript takes the viewport's width, so long text wraps instead of running out
    // sideways, where no scroll bar would reach it.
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
    // Submitting from the input does nothing while a turn runs. Stopping an answer is left to the
    // action button, so the same key cannot cut one off by accident.
    connect(m_input, &ChatInputView::submitted, this, [this] {
        if (m_session && m_session->state() == AIChatSession::State::idle) send();
    });
    m_action->setAutoRaise(true);
    m_action->setFixedSize(24, 24);
    m_action->setIconSize(QSize(22, 22));
    m_action->setFocusPolicy(Qt::StrongFocus);
    connect(m_action, &QToolButton::clicked, this, [this] { actionClicked(); });
    auto* inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(12, 0, 12, 12);
    inputRow->setSpacing(6);
    // The input can grow to five lines; aligned to the bottom, the button stays beside its last
    // line.
    inputRow->addWidget(m_input, 1, Qt::AlignBottom);
    inputRow->addWidget(m_action, 0, Qt::AlignBottom);

    auto* chatLayout = new QVBoxLayout(m_chatContent);
    chatLayout->setContentsMargins(0, 0, 0, 0);
    chatLayout->setSpacing(8);
    chatLayout->addLayout(header);
    chatLayout->addWidget(m_scroll, 1);
    chatLayout->addWidget(m_emptyState, 1);
    chatLayout->addLayout(inputRow);

    // The chat and the history holder share this layout and setHistoryVisible() shows one of them
    // at a time. Inside the chat the same goes for the transcript and the empty state, which both
    // have the stretch.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_chatContent);
    auto* historyHolder = new QWidget(this);
    auto* historyLayout = new QVBoxLayout(historyHolder);
    historyLayout->setContentsMargins(12, 10, 12, 12);
    historyLayout->addWidget(m_history);
    historyHolder->setObjectName(QStringLiteral("AIChatHistoryContainer"));
    root->addWidget(historyHolder);
    historyHolder->hide();
    m_scroll->hide();

    // The chat is built while the history still covers it, so the fade starts on the finished
    // transcript.
    connect(m_history, &AIChatHistoryViewController::chatSelected, this, [this](const AIChat& chat) {
        openChat(chat);
        setHistoryVisible(false, true);
    });
    connect(m_history, &AIChatHistoryViewController::currentChatSelected, this, [this] {
        setHistoryVisible(false, true);
        if (m_input->window()) m_input->setFocus(Qt::OtherFocusReason);
    });
    // The ids come from the list after the deletion; the chat on screen may be among them and must
    // not be saved again, which forgetDeletedChats() sees to.
    connect(m_history, &AIChatHistoryViewController::chatsDeleted, this, [this](const QSet<QUuid>& ids) {
        sendSignal(int(Analytics::Signal::chatDeleted),
                   {{QStringLiteral("count"), QString::number(ids.size())}});
        forgetDeletedChats(ids);
    });
    updateActionButton();
}

void AIChatViewController::wireSession() {
    connect(m_session, &AIChatSession::status, this, [this](const QString& text) { setStatus(text); });
    // The tool's name is ignored: whichever tool runs, the status reads the same.
    connect(m_session, &AIChatSession::toolUse, this,
            [this](const QString&) { setStatus(QStringLiteral("Analyzing data\u2026")); });
    connect(m_session, &AIChatSession::assistantDelta, this, [this](const QString& delta) {
        m_streamingText += delta;
        // The timer is started only when idle, not restarted by each delta. With a delta every 10
        // ms a restarted 50 ms timer would be pushed back each time, and nothing would show until
        // the stream paused.
        if (!m_renderTimer.isActive()) m_renderTimer.start();
    });
    connect(m_session, &AIChatSession::turnCompleted, this,
            [this](const std::optional<AIChatSession::TurnFailure>& failure) { finishTurn(failure); });
    connect(m_session, &AIChatSession::resumeLost, this, [this] {
        appendNotice(kResumeLostText);
        if (!m_currentChat) return;
        // The resume ID no longer leads anywhere, so it is dropped and the chat saved at once;
        // otherwise opening the chat again would try the same ID. The turn's end stamps the ID of
        // the new session, if it has one.
        m_currentChat->resumeID.reset();
        if (m_services.chats) m_services.chats->save(*m_currentChat);
    });
}

std::optional<AIBackend> AIChatViewController::chatBackend() const {
    if (!m_session) return std::nullopt;
    return m_session->chatBackend();
}

// m_shownAvailable remembers what the widgets show. Later calls return early unless the
// availability has flipped, so a settings change that has nothing to do with the chat does not
// rebuild the suggestions.
void AIChatViewController::refreshAvailability() {
    const bool available = chatBackend().has_value();
    if (m_shownAvailable == available) return;
    m_shownAvailable = available;
    m_input->setInputEnabled(available);
    m_action->setEnabled(available);
    if (!available) {
        while (QLayoutItem* item = m_suggestionsLayout->takeAt(0)) {
            // A layout item does not own its widget, so both are deleted; deleting the item alone
            // would leave the bubble on screen.
            delete item->widget();
            delete item;
        }
        // Two reasons lead here: the setting says that no agent is to be used, which calls for
        // choosing one, or no usable tool was found, which calls for installing one.
        const bool turnedOff = m_services.store && m_services.store->settings().aiBackend ==
                                                       QString::fromLatin1(AIBackend::noneSetting);
        m_emptyLabel->setText(turnedOff ? kChooseText : kInstallText);
        return;
    }
    m_emptyLabel->setText(kReadyText);
    refreshSuggestions();
    // A hidden panel starts nothing yet; showEvent() does the same two steps when it appears.
    if (isVisible() && m_session) {
        m_session->prewarm();
        checkSignInOnce();
    }
}

// Prewarming is asked for at each show, while the sign-in check guards itself and runs once.
void AIChatViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_session && chatBackend()) {
        m_session->prewarm();
        checkSignInOnce();
    }
}

void AIChatViewController::refreshSuggestions() {
    if (!m_shownAvailable.value_or(false)) return;
    while (QLayoutItem* item = m_suggestionsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AIContext context = contextProvider ? contextProvider() : AIContext();
    // The text about missing numbers needs an app that has none yet. With no app selected the
    // ready text stays.
    m_emptyLabel->setText(context.app && !context.hasData ? kNoDataText : kReadyText);
    for (const QString& question : ChatSuggestions::forContext(context)) {
        auto* bubble = new ChatSuggestionBubble(question, 12.5, m_suggestions);
        // The question is captured by value, because the click comes long after the loop variable
        // is gone.
        connect(bubble, &QAbstractButton::clicked, this,
                [this, question] { send(question, QStringLiteral("suggestion")); });
        m_suggestionsLayout->addWidget(bubble);
    }
}

void AIChatViewController::updateActionButton() {
    // The button does not follow the session by itself. beginTurn(), finishTurn(), resetChat() and
    // openChat() each call this after the state may have changed; a new path that starts or ends a
    // turn has to do the same.
    const bool running = m_session && m_session->state() == AIChatSession::State::running;
    const QColor tint = palette().color(QPalette::Highlight);
    m_action->setIcon(SymbolIcons::tintedIcon(
        running ? QStringLiteral("stop.circle.fill") : QStringLiteral("arrow.up.circle.fill"), 22, tint));
    m_action->setAccessibleName(running ? QStringLiteral("Stop") : QStringLiteral("Send"));
    m_action->setToolTip(running ? QStringLiteral("Stop generating") : QStringLiteral("Send"));
}

void AIChatViewController::actionClicked() {
    if (!m_session) return;
    if (m_session->state() == AIChatSession::State::running) {
        // Set before interrupt(), so that finishTurn() finds it even if the turn ends within that
        // call. recordReply() stores it with the partial answer.
        m_didInterruptThisTurn = true;
        m_session->interrupt();
        return;
    }
    send();
}

// Nothing happens while a turn runs, without a backend, or when the text is blank after trimming.
// The message is recorded and shown before the turn begins, so the reply follows it both in the
// saved chat and in the transcript.
void AIChatViewController::send(const std::optional<QString>& given, const QString& source) {
    if (!m_session || m_session->state() == AIChatSession::State::running || !chatBackend()) return;
    const QString text = (given ? *given : m_input->toPlainText()).trimmed();
    if (text.isEmpty()) return;
    // The input is cleared only when the text came from it; clicking a suggestion leaves a
    // half-written message in place.
    if (!given) m_input->clear();
    // Text typed while a question card is open counts as its answer, so the card closes with that
    // text.
    if (m_activeQuestion && !m_activeQuestion->isAnswered()) m_activeQuestion->markAnswered(text);
    // Has to be read before recordUserMessage(), which creates the chat for its first message.
    // Read afterwards, a new chat would be reported as a further message.
    const bool first = !m_currentChat;
    recordUserMessage(text);
    appendUserBubble(text);
    QMap<QString, QString> parameters = chatParameters();
    parameters.insert(QStringLiteral("source"), source);
    sendSignal(int(first ? Analytics::Signal::chatStarted : Analytics::Signal::chatMessageSent), parameters);
    beginTurn(text, contextProvider ? contextProvider()
                                    : AIContext{std::nullopt, QStringLiteral("Unknown"), {}, true});
}

void AIChatViewController::startChat(const QString& question, const QString& title,
                                     const QStringList& suggestions) {
    if (!m_session || !chatBackend() || question.trimmed().isEmpty()) return;
    // The reset comes first: it keeps what the old chat had streamed and empties
    // m_insightQuestions, so the new title and suggestions must be set after it.
    resetChat(false);
    // The question is not passed to recordUserMessage(), so it is not stored as a message; when
    // such a chat is opened again it begins with the answer.
    beginChat(title);
    m_insightQuestions = suggestions;
    QMap<QString, QString> parameters = chatParameters();
    parameters.insert(QStringLiteral("source"), QStringLiteral("insight"));
    sendSignal(int(Analytics::Signal::chatStarted), parameters);
    // beginTurn() clears m_streaming, so the placeholder must be added after it. Added before, it
    // would no longer be tracked and would stay in the transcript beside the answer.
    beginTurn(question, contextProvider ? contextProvider() : AIContext());
    // The question gets no bubble; until the first words arrive the answer says it is on its way.
    showInsightPlaceholder();
}

void AIChatViewController::openLink(const QUrl& url) {
    if (m_services.openURL) m_services.openURL(url);
}

void AIChatViewController::showInsightPlaceholder() {
    // A streamed answer like any other: the first render replaces its text, an empty answer drops it.
    auto* placeholder = new ChatAnswerView;
    connect(placeholder, &ChatAnswerView::linkActivated, this, &AIChatViewController::openLink);
    placeholder->setMarkdown(kInsightPlaceholderText);
    // Text that renders to no blocks would leave an empty entry in the transcript, so the view is
    // dropped before it is added.
    if (placeholder->blockViews().isEmpty()) {
        delete placeholder;
        return;
    }
    m_streaming = placeholder;
    appendToTranscript(placeholder);
    scrollToBottom();
}

// The common start of a typed question, an insight's question and the retry after a sign-in.
// Callers make sure that the session exists and is idle. The state of the previous turn is cleared
// before the session's send(), so a signal emitted from within that call already finds the new
// turn's state.
void AIChatViewController::beginTurn(const QString& text, const AIContext& context) {
    m_emptyState->hide();
    m_scroll->show();
    m_streamingText.clear();
    m_streaming = nullptr;
    m_didInterruptThisTurn = false;
    // Kept for reportSignedOut(), which runs the same question with the same context again after a
    // sign-in.
    m_lastTurn = std::make_pair(text, context);
    m_session->send(text, context);
    updateActionButton();
}

// Closes emphasis and code marks that are still open in the last line, so that half-received text
// is not drawn with raw marks. "Sales **rose 5" becomes "Sales **rose 5**". Marks at the very end
// are cut first, since they may be half of a pair: "**rose*" becomes "**rose" and then "**rose**",
// and a complete "**rose**" comes out unchanged.
QString AIChatViewController::closeUnfinishedMarkdown(const QString& text) {
    // Without a line break lastIndexOf() gives -1, so the line starts at 0 and is the whole text.
    const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n')) + 1;
    QString line = text.mid(lineStart);
    if (line.isEmpty()) return text;
    while (!line.isEmpty() && QStringLiteral("*_`").contains(line.back())) line.chop(1);
    if (line.count(QStringLiteral("**")) % 2 == 1) line += QStringLiteral("**");
    if (line.count(QLatin1Char('`')) % 2 == 1) line += QLatin1Char('`');
    // The pairs are taken out so that only single stars are counted. "**Up** by *5" has five
    // stars; without its two pairs one is left, which is odd, so a closing star is added.
    QString single = line;
    single.remove(QStringLiteral("**"));
    if (single.count(QLatin1Char('*')) % 2 == 1) line += QLatin1Char('*');
    return text.left(lineStart) + line;
}

void AIChatViewController::renderStreaming() {
    // The listing changes are written after the text and take a while: the status line says so from
    // the first render that sees their block start until the turn ends.
    if (m_statusLabel->text() != kPreparingChangesText &&
        m_streamingText.contains(QStringLiteral("```") + QLatin1String(AIChatReply::listingTag))) {
        setStatus(kPreparingChangesText);
        scrollToBottom();
    }
    // A half-received fence opener of the chat's own blocks is never shown as text.
    const QString received = AIOneShot::stripCodeFence(
        m_streamingText, {QLatin1String(AIChatReply::listingTag), QLatin1String(AIChatReply::questionTag)});
    // Each render works on the whole text received so far, so no parsing state has to survive
    // between renders. The marks are closed only for display; m_streamingText keeps the text as it
    // came.
    const QString visible = closeUnfinishedMarkdown(AIChatReply::parse(received).visible);
    // As long as nothing readable has arrived the transcript stays as it is, and an insight's
    // placeholder keeps standing.
    if (visible.trimmed().isEmpty()) return;
    // The view is made with the first visible text, unless an insight's placeholder is already
    // there to be filled.
    if (!m_streaming) {
        m_streaming = new ChatAnswerView;
        connect(m_streaming, &ChatAnswerView::linkActivated, this, &AIChatViewController::openLink);
        appendToTranscript(m_streaming);
    }
    m_streaming->setMarkdown(visible);
    scrollToBottom();
}

void AIChatViewController::finishTurn(const std::optional<AIChatSession::TurnFailure>& failure) {
    m_renderTimer.stop();
    setStatus(std::nullopt);
    // The copy outlives the clearing below; the finished answer, the record and the listing
    // proposal are all made from it.
    const QString text = m_streamingText;
    m_streamingText.clear();
    // The streamed view was provisional and goes even when no text arrived, which also removes an
    // insight's placeholder. The finished answer is built anew from the unaltered text.
    if (m_streaming) {
        m_streaming->deleteLater();
        m_streaming = nullptr;
    }
    if (!text.trimmed().isEmpty()) appendAssistantMessage(text, std::nullopt, true);
    // A failed turn may still have produced text; the partial answer stays and the message is
    // placed below it.
    if (failure) {
        appendFailure(failure->message);
        QMap<QString, QString> parameters;
        parameters.insert(QStringLiteral("backend"), failure->backend.rawValue());
        parameters.insert(QStringLiteral("reason"),
                          failure->isAuthFailure ? QStringLiteral("signedOut") : QStringLiteral("other"));
        sendSignal(int(Analytics::Signal::chatFailed), parameters);
        if (failure->isAuthFailure) reportSignedOut(*failure);
    }
    // After a failure the questions stay in m_insightQuestions, so a retried turn can still offer
    // them. std::exchange empties the list, so they appear once.
    if (!failure && !m_insightQuestions.isEmpty()) {
        auto* row = new QWidget;
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(6);
        for (const QString& question : std::exchange(m_insightQuestions, {})) {
            auto* bubble = new ChatSuggestionBubble(question, 12.5, row);
            connect(bubble, &QAbstractButton::clicked, this,
                    [this, question] { send(question, QStringLiteral("suggestion")); });
            rowLayout->addWidget(bubble);
        }
        appendToTranscript(row);
    }
    // Runs before the review is opened below, so the chat is already saved when another view takes
    // over.
    recordReply(text, failure);
    updateActionButton();
    scrollToBottom();
    // A successful answer with changes opens their review at once; its button opens it again later.
    if (!failure)
        if (const std::optional<ListingFixProposal> offered = offeredProposal(AIChatReply::parse(text)))
            openListingFix(*offered);
}

void AIChatViewController::appendToTranscript(QWidget* view) {
    // Entries go before the status row's successor: the status row stays last, above the stretch.
    m_transcriptLayout->insertWidget(m_transcriptLayout->indexOf(m_statusRow), view);
}

void AIChatViewController::appendUserBubble(const QString& text) {
    // The bubble hugs the trailing edge and leaves at least 40 pixels on the leading side.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(40, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(new ChatUserBubble(text));
    appendToTranscript(row);
    m_emptyState->hide();
    m_scroll->show();
}

// Serves both the end of a turn, where `answer` is none, and a saved chat, where it is the user
// message that came after this one. The text is the raw reply: parsing splits it into the visible
// part, a listing proposal and a question.
ChatAnswerView* AIChatViewController::appendAssistantMessage(const QString& text,
                                                             const std::optional<QString>& answer,
                                                             bool latest) {
    const AIChatReply reply = AIChatReply::parse(text);
    auto* view = new ChatAnswerView;
    connect(view, &ChatAnswerView::linkActivated, this, &AIChatViewController::openLink);
    view->setMarkdown(reply.visible);
    // Only the newest answer carries the disclaimer, so the previous one gives it up before the
    // new view is finished.
    if (latest && m_lastAnswer) m_lastAnswer->removeDisclaimer();
    if (const std::optional<ListingFixProposal> offered = offeredProposal(reply)) {
        QPushButton* button = view->addListingFixButton();
        connect(button, &QPushButton::clicked, this,
                [this, proposal = *offered] { openListingFix(proposal); });
    }
    view->finish(latest);
    if (latest) m_lastAnswer = view;
    appendToTranscript(view);
    // A block that could not be read and a proposal for another app each get a notice. Without one
    // the user would see an answer that speaks of changes, but no button to open them.
    if (std::holds_alternative<ListingFixProposal::Unreadable>(reply.listingFix)) {
        appendNotice(kUnreadableChangesText);
    } else if (std::holds_alternative<ListingFixProposal>(reply.listingFix) && !offeredProposal(reply)) {
        appendNotice(kOtherAppChangesText);
    }
    if (reply.question) {
        auto* card = new ChatQuestionCard(*reply.question);
        connect(card, &ChatQuestionCard::chosen, this,
                [this](const QString& label) { send(label, QStringLiteral("question")); });
        appendToTranscript(card);
        // A card that is already answered is shown closed. An open one becomes m_activeQuestion,
        // so send() can close it with whatever the user writes next.
        if (answer)
            card->markAnswered(*answer);
        else
            m_activeQuestion = card;
    }
    return view;
}

// The chat's own app counts while there is a chat, because another app may have been selected
// since. In a chat about app "1" a proposal naming "2" gives none, while one that names no app is
// taken to mean the chat's and is offered.
std::optional<ListingFixProposal> AIChatViewController::offeredProposal(const AIChatReply& reply) const {
    const auto* proposal = std::get_if<ListingFixProposal>(&reply.listingFix);
    if (!proposal) return std::nullopt;
    // A proposal for another app than the chat's is never offered.
    const QString chatApp = m_currentChat ? m_currentChat->appID : m_historyAppID.value_or(QString());
    if (proposal->appID && *proposal->appID != chatApp) return std::nullopt;
    return *proposal;
}

void AIChatViewController::openListingFix(const ListingFixProposal& proposal) {
    const std::optional<QString> appID = m_currentChat ? std::optional(m_currentChat->appID) : m_historyAppID;
    // The button keeps its proposal from when the answer was drawn. Without a recorded chat the
    // app is the one selected now, which may have changed since, so the app is compared again.
    if (!appID || !m_services.store || (proposal.appID && *proposal.appID != *appID)) return;
    if (const std::optional<TrackedApp> app = m_services.store->app(*appID))
        Q_EMIT listingFixRequested(*app, proposal);
}

void AIChatViewController::appendFailure(const QString& message) {
    QLabel* label = wrappingLabel(message, 11.5, ColorRole::systemRed);
    label->setObjectName(QStringLiteral("AIChatFailure"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    appendToTranscript(label);
}

void AIChatViewController::addSignedOutCard(AIBackend backend) {
    if (!m_services.errorCards) return;
    const QString message =
        backend == AIBackend::openRouter
            ? QStringLiteral(
                  "Add or change the API key in Settings \u203A Agents to restore Chat and reports.")
            : QStringLiteral("Sign in again in Settings \u203A Agents to restore Chat and reports.");
    // The cards are saved and the change announced only when add() reports true.
    if (m_services.errorCards->add(Insight::Kind::errorAICredentialsExpired, std::nullopt,
                                   AISignIn::expiredTitle(backend), message,
                                   QDateTime::currentDateTimeUtc())) {
        m_services.errorCards->save();
        m_services.errorCards->postInsightsDidChange();
    }
}

// Asks in the background whether the tool is signed in. The answer either clears an old signed-out
// card or adds one together with the sign-in prompt; an unknown answer changes nothing.
void AIChatViewController::checkSignInOnce() {
    if (m_checkedSignIn || !m_services.signInStatus) return;
    const std::optional<AIBackend> backend = chatBackend();
    if (!backend) return;
    // Set before the worker starts, so showing the panel again during the check does not start a
    // second one.
    m_checkedSignIn = true;
    // The function and the backend are copied for the worker, which must not reach into the panel
    // from its own thread.
    auto status = m_services.signInStatus;
    const AIBackend asked = *backend;
    QPointer<AIChatViewController> self(this);
    qsw::runOnWorker<std::optional<bool>>(
        this, m_cancel, [status, asked] { return status(asked); },
        [self, asked](qsw::WorkerOutcome<std::optional<bool>> outcome) {
            // A worker that delivered no value and a tool that gave no status both end up as none
            // here.
            const std::optional<bool> signedIn = outcome.value.value_or(std::nullopt);
            if (!self || !signedIn) return;
            if (*signedIn) {
                if (self->m_services.errorCards) {
                    self->m_services.errorCards->clear(Insight::Kind::errorAICredentialsExpired, std::nullopt,
                                                       QDateTime::currentDateTimeUtc());
                    self->m_services.errorCards->postInsightsDidChange();
                }
                return;
            }
            self->addSignedOutCard(asked);
            self->showSignInPrompt(asked);
        });
}

void AIChatViewController::showSignInPrompt(AIBackend backend) {
    // One prompt at a time, and only while the empty state is what the chat shows. isVisibleTo()
    // also holds when the panel itself is not on screen, so a check that ends after the panel was
    // hidden can still place its prompt.
    if (m_emptyStatePrompt || !m_emptyState->isVisibleTo(this)) return;
    auto* signIn = new AISignInModel(backend, m_services.signIn, this);
    auto* prompt = new AISignInPromptView(*signIn, AISignIn::notSignedInMessage(backend), false, std::nullopt,
                                          m_services.signIn, m_emptyState);
    // The model's parent is the panel, so without this it would outlive its prompt until the panel
    // goes. The same pairing is used in reportSignedOut().
    connect(prompt, &QObject::destroyed, signIn, &QObject::deleteLater);
    m_emptyLabel->hide();
    static_cast<QVBoxLayout*>(m_emptyState->layout())->insertWidget(0, prompt);
    m_emptyStatePrompt = prompt;
    connect(prompt, &AISignInPromptView::finished, this, [this, prompt](bool succeeded) {
        if (!succeeded) return;
        // The prompt is forgotten at once but stays on screen for another 1.5 seconds, so its
        // result can be read before the text returns. The weak pointer covers a prompt deleted in
        // between.
        m_emptyStatePrompt = nullptr;
        QPointer<AISignInPromptView> shown(prompt);
        QTimer::singleShot(1500, this, [this, shown] {
            if (shown) shown->deleteLater();
            m_emptyLabel->show();
        });
    });
}

void AIChatViewController::reportSignedOut(const AIChatSession::TurnFailure& failure) {
    addSignedOutCard(failure.backend);
    // The prompt stands in the transcript; signing in through it runs the failed turn again.
    auto* signIn = new AISignInModel(failure.backend, m_services.signIn, this);
    auto* prompt = new AISignInPromptView(*signIn, AISignIn::notSignedInMessage(failure.backend), false,
                                          std::nullopt, m_services.signIn);
    connect(prompt, &QObject::destroyed, signIn, &QObject::deleteLater);
    // Copied here because m_lastTurn is overwritten by the next turn; the prompt must repeat the
    // turn that failed, not a later one.
    const std::optional<std::pair<QString, AIContext>> turn = m_lastTurn;
    QPointer<AISignInPromptView> shown(prompt);
    connect(prompt, &AISignInPromptView::finished, this, [this, turn, shown](bool succeeded) {
        if (!succeeded) return;
        if (m_services.errorCards) {
            m_services.errorCards->clear(Insight::Kind::errorAICredentialsExpired, std::nullopt,
                                         QDateTime::currentDateTimeUtc());
            m_services.errorCards->postInsightsDidChange();
        }
        QTimer::singleShot(1500, this, [shown] {
            if (shown) shown->deleteLater();
        });
        // beginTurn() is called directly, so the question gets neither a second bubble nor a
        // second entry in the chat. If another turn is running by then, nothing is sent.
        if (turn && m_session && m_session->state() == AIChatSession::State::idle)
            beginTurn(turn->first, turn->second);
    });
    appendToTranscript(prompt);
}

// Notices live in the transcript only. Unlike failures they are not added to the chat's messages.
void AIChatViewController::appendNotice(const QString& text) {
    QLabel* label = wrappingLabel(text, 11, ColorRole::secondaryLabel);
    label->setObjectName(QStringLiteral("AIChatNotice"));
    appendToTranscript(label);
}

void AIChatViewController::setStatus(const std::optional<QString>& text) {
    m_statusRow->setVisible(text.has_value());
    // Clearing the text matters, not just hiding it: renderStreaming() compares the label with
    // kPreparingChangesText, and a leftover text would keep the next turn from showing that
    // status.
    m_statusLabel->setText(text.value_or(QString()));
    m_statusLabel->setVisible(text.has_value());
    m_spinner->setVisible(text.has_value());
}

// A new entry has no size until the layout has run, so the scroll bar's maximum is still the old
// one now. The zero timer waits for the next pass of the event loop.
void AIChatViewController::scrollToBottom() {
    QPointer<QScrollArea> scroll(m_scroll);
    QTimer::singleShot(0, this, [scroll] {
        if (scroll) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
}

// With no app selected no chat is made: m_currentChat stays empty, the conversation still runs,
// and nothing of it is recorded.
void AIChatViewController::beginChat(const QString& title) {
    if (!m_historyAppID || m_historyAppID->isEmpty()) return;
    AIChat chat;
    chat.id = QUuid::createUuid();
    chat.appID = *m_historyAppID;
    chat.title = AIChat::cleanTitle(title);
    chat.titleIsGenerated = true;
    chat.createdAt = QDateTime::currentDateTimeUtc();
    chat.updatedAt = chat.createdAt;
    m_currentChat = chat;
    m_history->setCurrentChatID(chat.id);
}

void AIChatViewController::recordUserMessage(const QString& text) {
    if (!m_historyAppID || m_historyAppID->isEmpty()) return;
    if (!m_currentChat) {
        beginChat(QString());
        // m_currentChat is certain to be set here, as beginChat() returns early only for the
        // missing app ruled out above. Its title is replaced by one made from the question.
        m_currentChat->title = AIChat::titleFromQuestion(text);
        m_currentChat->titleIsGenerated = false;
    }
    m_currentChat->messages.append(
        AIChatMessage{QStringLiteral("user"), text, QDateTime::currentDateTimeUtc(), false});
}

// Copies over only what the session knows. If it has no backend or resume ID, the chat keeps the
// values it was saved with.
void AIChatViewController::stampSession(AIChat& chat) const {
    if (!m_session) return;
    if (const std::optional<AIBackend> backend = m_session->activeBackend()) {
        chat.rawBackend = backend->rawValue();
        chat.modelID = m_session->activeModelID();
    }
    if (const std::optional<QString> resume = m_session->resumeID()) chat.resumeID = resume;
}

// The answer comes before the failure, as in the transcript, so openChat() draws them in the same
// order. A failure without text leaves just the failure.
void AIChatViewController::recordReply(const QString& text,
                                       const std::optional<AIChatSession::TurnFailure>& failure) {
    if (!m_currentChat) return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!text.isEmpty())
        m_currentChat->messages.append(
            AIChatMessage{QStringLiteral("assistant"), text, now, m_didInterruptThisTurn});
    if (failure)
        m_currentChat->messages.append(
            AIChatMessage{QStringLiteral("failure"), failure->message, now, false});
    stampSession(*m_currentChat);
    m_currentChat->updatedAt = now;
    m_didInterruptThisTurn = false;
    if (saveChat) saveChat(*m_currentChat);
    // Titles come from an on-device model, which this platform does not have: the first line stays.
}

// Stores the text streamed so far as an answer marked interrupted. Clearing m_streamingText makes
// a second call do nothing, as when the application quits after endChat(), so the text is not
// stored twice.
void AIChatViewController::keepInterruptedAnswer() {
    if (!m_currentChat || m_streamingText.isEmpty()) return;
    m_currentChat->messages.append(
        AIChatMessage{QStringLiteral("assistant"), m_streamingText, QDateTime::currentDateTimeUtc(), true});
    stampSession(*m_currentChat);
    m_currentChat->updatedAt = QDateTime::currentDateTimeUtc();
    m_streamingText.clear();
    if (saveChat) saveChat(*m_currentChat);
}

void AIChatViewController::endChat() {
    // Must come before the session's reset, because stampSession() reads the backend, model and
    // resume ID from the session. resetChat() keeps the same order.
    keepInterruptedAnswer();
    if (m_session) m_session->reset();
}

void AIChatViewController::resetChat(bool focusInput) {
    keepInterruptedAnswer();
    if (m_session) m_session->reset();
    m_renderTimer.stop();
    m_streamingText.clear();
    m_streaming = nullptr;
    m_lastAnswer = nullptr;
    m_activeQuestion = nullptr;
    m_didInterruptThisTurn = false;
    m_insightQuestions.clear();
    m_currentChat.reset();
    m_history->setCurrentChatID(std::nullopt);
    // Everything but the status row and the stretch goes.
    for (int i = m_transcriptLayout->count() - 1; i >= 0; --i) {
        // The stretch has no widget and is passed over by the null test. Counting down keeps the
        // remaining indexes valid while entries are removed.
        QWidget* widget = m_transcriptLayout->itemAt(i)->widget();
        if (!widget || widget == m_statusRow) continue;
        m_transcriptLayout->removeWidget(widget);
        widget->deleteLater();
    }
    setStatus(std::nullopt);
    // A sign-in under way keeps its prompt, so starting a new chat does not break it off.
    if (m_emptyStatePrompt && !m_emptyStatePrompt->isSigningIn()) {
        m_emptyStatePrompt->deleteLater();
        m_emptyStatePrompt = nullptr;
        m_emptyLabel->show();
    }
    m_scroll->hide();
    m_emptyState->show();
    refreshSuggestions();
    updateActionButton();
    if (focusInput && m_input->window()) m_input->setFocus(Qt::OtherFocusReason);
}

void AIChatViewController::openChat(const AIChat& chat) {
    // Saves what the outgoing chat had streamed and empties the transcript; it also clears
    // m_currentChat, so the new chat is set after it.
    resetChat(false);
    m_currentChat = chat;
    m_history->setCurrentChatID(chat.id);
    m_emptyState->hide();
    m_scroll->show();
    // The last assistant message carries the disclaimer.
    qsizetype lastAssistant = -1;
    // Without an assistant message the index stays -1, which matches no message, and nothing gets
    // the disclaimer.
    for (qsizetype i = 0; i < chat.messages.size(); ++i)
        if (chat.messages[i].rawRole == QLatin1String("assistant")) lastAssistant = i;
    for (qsizetype i = 0; i < chat.messages.size(); ++i) {
        const AIChatMessage& message = chat.messages[i];
        if (message.rawRole == QLatin1String("user")) {
            appendUserBubble(message.text);
        } else if (message.rawRole == QLatin1String("assistant")) {
            std::optional<QString> answer;
            // The next user message counts as the answer to this reply's question. In user,
            // assistant, user "Yes" the card is shown answered with "Yes"; after the last reply
            // there is none, so its card stays open.
            for (qsizetype j = i + 1; j < chat.messages.size(); ++j)
                if (chat.messages[j].rawRole == QLatin1String("user")) {
                    answer = chat.messages[j].text;
                    break;
                }
            appendAssistantMessage(message.text, answer, i == lastAssistant);
        } else if (message.rawRole == QLatin1String("failure")) {
            appendFailure(message.text);
        }
    }
    // The session continues only when the chat has a resume ID for the backend in use now.
    // Otherwise the messages are still shown, but nothing is resumed.
    if (m_session)
        if (const std::optional<AIBackend> backend = chatBackend())
            if (const std::optional<QString> resume = chat.resumeIDFor(*backend))
                m_session->resume(*resume, *backend, chat.modelID);
    updateActionButton();
    scrollToBottom();
    if (m_input->window()) m_input->setFocus(Qt::OtherFocusReason);
}

void AIChatViewController::forgetDeletedChats(const QSet<QUuid>& ids) {
    if (!m_currentChat || !ids.contains(m_currentChat->id)) return;
    // Cleared before resetChat(), which would otherwise keep an unfinished answer by saving the
    // chat, and so bring the deleted one back.
    m_currentChat.reset();
    resetChat(false);
    m_history->setCurrentChatID(std::nullopt);
}

void AIChatViewController::setHistoryVisible(bool visible, bool animated) {
    if (visible == m_historyVisible) return;
    m_historyVisible = visible;
    QWidget* holder = m_history->parentWidget();
    if (visible) {
        sendSignal(int(Analytics::Signal::chatHistoryOpened), {});
        // The list may have been changed by other chats while hidden, so it gets the app and the
        // current chat and is reloaded before it appears.
        m_history->setAppID(m_historyAppID);
        m_history->setCurrentChatID(m_currentChat ? std::optional(m_currentChat->id) : std::nullopt);
        m_history->reload();
    }
    holder->setVisible(visible);
    m_chatContent->setVisible(!visible);
    if (animated && window() && isVisible()) {
        QWidget* shown = visible ? holder : m_chatContent;
        auto* fade = new QGraphicsOpacityEffect(shown);
        shown->setGraphicsEffect(fade);
        // The widget owns the effect and the effect owns the animation, so a new fade on the same
        // widget deletes the earlier one along with its animation.
        auto* animation = new QPropertyAnimation(fade, "opacity", fade);
        animation->setDuration(200);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        QPointer<QWidget> target(shown);
        connect(animation, &QPropertyAnimation::finished, this, [target] {
            if (target) target->setGraphicsEffect(nullptr);
        });
        animation->start();
    }
    Q_EMIT historyVisibilityChanged(visible);
}

// The chat on screen goes on under its own app. The new app applies to the history list and to the
// chats begun from now on.
void AIChatViewController::setHistoryAppID(const std::optional<QString>& appID) {
    if (appID == m_historyAppID) return;
    m_historyAppID = appID;
    m_history->setAppID(appID);
}

// Describes the selected app and the backend in use now. With no app, or one the store does not
// know, "demo" is "false".
QMap<QString, QString> AIChatViewController::chatParameters() const {
    QMap<QString, QString> parameters;
    bool demo = false;
    if (m_services.store && m_historyAppID)
        if (const std::optional<TrackedApp> app = m_services.store->app(*m_historyAppID))
            demo = app->isDemo.value_or(false);
    parameters.insert(QStringLiteral("demo"), demo ? QStringLiteral("true") : QStringLiteral("false"));
    const std::optional<AIBackend> backend = chatBackend();
    parameters.insert(QStringLiteral("backend"), backend ? backend->rawValue() : QStringLiteral("none"));
    return parameters;
}

// `signal` is the number of an Analytics::Signal. Without analytics the call does nothing, so
// callers need no test of their own.
void AIChatViewController::sendSignal(int signal, QMap<QString, QString> parameters) {
    if (m_services.analytics) m_services.analytics->send(Analytics::Signal(signal), std::move(parameters));
}

void AIChatViewController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ColorRoles::color(ColorRole::windowBackground, this));
    painter.setPen(ColorRoles::hairlineColor(ColorRoles::appearanceOf(this)));
    // A hairline along the left edge divides the panel from what lies beside it; it is drawn after
    // the fill, which would cover it.
    painter.drawLine(0, 0, 0, height());
}

}  // namespace orv
