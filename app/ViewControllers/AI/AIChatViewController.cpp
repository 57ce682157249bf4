/*
 * Runs the chat panel: it passes the user's input to AIChatPanelModel and draws in the transcript
 * what the model reports back. A message goes through send() to the model, streamed text returns
 * through a short timer to renderStreaming(), and finishTurn() replaces the streamed view with the
 * complete answer. Saved chats come from the history list and are replayed by openChat() with the
 * same drawing functions. m_streaming, m_lastAnswer and m_activeQuestion point at views in the
 * transcript, so clearChat() resets them together with it. Services may be absent, and the code
 * checks for them before use.
 */
#include "app/ViewControllers/AI/AIChatViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Services/AI/AISignIn.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/AI/AIChatReply.h"
#include "app/Services/AI/AIChatStore.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Insights/ErrorInsightsStore.h"
#include "app/ViewControllers/AI/AIChatHistoryViewController.h"

namespace orv {

namespace {

const QString kUnreadableChangesText =
    QStringLiteral("The suggested changes couldn\u2019t be read. Ask the assistant to write them again.");
const QString kOtherAppChangesText = QStringLiteral(
    "The suggested changes are for a different app than this chat\u2019s, so Orvenna didn\u2019t offer "
    "them.");
const QString kInsightPlaceholderText = QStringLiteral("Gathering thoughts about this insight\u2026");
// Time from the first undrawn piece of streamed text to its drawing. 50 ms allows at most 20
// renders a second, however fast the text arrives.
constexpr int kRenderDelayMs = 50;

}  // namespace

AIChatViewController::AIChatViewController(QWidget* parent) : AIChatViewController(Services(), parent) {}

// The order matters: the history view and the session exist before the model, and the model before
// wireModel(), which connects to it and reads its state. refreshAvailability() comes after the
// wiring so that the signals it causes reach the panel.
AIChatViewController::AIChatViewController(Services services, QWidget* parent)
    : AIChatPanelView(parent),
      m_services(std::move(services)),
      m_history(new AIChatHistoryViewController(m_services.chats)) {
    // The history view is made without a parent; adding it to the container's layout gives it one.
    historyContainer()->layout()->addWidget(m_history);
    // Without a store and an exporter there is no session: m_session stays null, the model gets
    // that null, and the input field and the action button do nothing.
    if (m_services.store && m_services.exporter)
        m_session = new AIChatSession(*m_services.store, *m_services.exporter, m_services.session, this);
    m_model = new AIChatPanelModel(m_services.store, m_session, operations(*this), this);
    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(kRenderDelayMs);
    connect(&m_renderTimer, &QTimer::timeout, this, [this] { renderStreaming(); });
    wireModel();
    if (m_services.notifications && m_services.store) {
        connect(&m_services.store->changes(), &DataStoreChanges::settingsChanged, this,
                &AIChatViewController::refreshAvailability);
        // Chats of apps no longer tracked go; the history list follows.
        connect(&m_services.store->changes(), &DataStoreChanges::appsChanged, this, [this] {
            if (!m_services.chats) return;
            // These are the IDs to keep; the store drops the chats of apps outside this set.
            QSet<QString> tracked;
            for (const TrackedApp& app : m_services.store->storedApps()) tracked.insert(app.id);
            m_services.chats->sweepOrphaned(tracked);
            m_history->reload();
        });
    }
    refreshAvailability();
    // The tools may still be searched for (the first search runs after the window's first frame).
    if (m_session) m_session->whenToolsSearched(this, [this] { refreshAvailability(); });
}

AIChatViewController::~AIChatViewController() {
    // The model calls back into this panel: it goes before the panel's members do.
    delete std::exchange(m_model, nullptr);
}

// Builds the callbacks through which the model reaches the panel's services. Several hold a plain
// reference to the panel, so the model must not outlive it; the destructor sees to that.
AIChatPanelModel::Operations AIChatViewController::operations(AIChatViewController& panel) {
    AIChatPanelModel::Operations operations;
    // The provider is looked up at each call, so it can be set or replaced after the panel was
    // built.
    operations.context = [&panel]() -> std::optional<AIContext> {
        if (!panel.contextProvider) return std::nullopt;
        return panel.contextProvider();
    };
    operations.signInStatus = panel.m_services.signInStatus;
    operations.hadSignIn = panel.m_services.hadSignIn;
    operations.addCredentialsExpiredCard = [&panel](AIBackend backend) { panel.addSignedOutCard(backend); };
    operations.clearCredentialsExpiredCards = [&panel] { panel.clearSignedOutCards(); };
    // Holds the chat store through a QPointer, so a save after the store is gone does nothing.
    operations.saveChat = [chats = QPointer<AIChatStore>(panel.m_services.chats)](const AIChat& chat) {
        if (chats) chats->save(chat);
    };
    return operations;
}

// Connects views, history and model. Must run once, after the constructor has made all three; a
// second run would double every reaction.
void AIChatViewController::wireModel() {
    // Submitting from the field while an answer is running is ignored and keeps the draft.
    // Stopping is left to the button, which goes through actionClicked().
    connect(inputField(), &ChatInputView::submitted, this, [this] {
        if (m_session && m_session->state() == AIChatSession::State::idle) send();
    });
    connect(sendButton(), &QToolButton::clicked, this, [this] { actionClicked(); });
    connect(newChatButton(), &QToolButton::clicked, this, [this] { resetChat(true); });
    connect(this, &AIChatPanelView::suggestionChosen, this,
            [this](const QString& question) { send(question, QStringLiteral("suggestion")); });

    connect(m_history, &AIChatHistoryViewController::chatSelected, this, [this](const AIChat& chat) {
        openChat(chat);
        setHistoryVisible(false, true);
    });
    connect(m_history, &AIChatHistoryViewController::currentChatSelected, this, [this] {
        setHistoryVisible(false, true);
        if (inputField()->window()) inputField()->setFocus(Qt::OtherFocusReason);
    });
    connect(m_history, &AIChatHistoryViewController::chatsDeleted, this, [this](const QSet<QUuid>& ids) {
        sendSignal(int(Analytics::Signal::chatDeleted),
                   {{QStringLiteral("count"), QString::number(ids.size())}});
        m_model->forgetDeletedChats(ids);
    });

    connect(m_model, &AIChatPanelModel::availabilityChanged, this, [this](bool available) {
        setInputEnabled(available);
        // Completes showEvent(): if the panel was shown before chat became available, the model is
        // told again now that it can act on it.
        if (available && isVisible()) m_model->panelShown();
    });
    connect(m_model, &AIChatPanelModel::emptyStateChanged, this,
            [this] { setEmptyState(m_model->emptyStateText(), m_model->suggestions()); });
    connect(m_model, &AIChatPanelModel::turnChanged, this, &AIChatViewController::turnChanged);
    connect(m_model, &AIChatPanelModel::statusChanged, this, [this](const std::optional<QString>& text) {
        setStatus(text);
        // This one status scrolls the transcript down; other texts leave the user's scroll
        // position alone.
        if (text == AIChatPanelModel::preparingChangesText) scrollToBottom();
    });
    connect(m_model, &AIChatPanelModel::streamingTextChanged, this, [this] {
        // A running timer is not restarted. Restarting would push the drawing back for as long as
        // pieces arrive less than 50 ms apart; this way ten pieces within 30 ms lead to one
        // render.
        if (!m_renderTimer.isActive()) m_renderTimer.start();
    });
    connect(m_model, &AIChatPanelModel::turnFinished, this, &AIChatViewController::finishTurn);
    connect(m_model, &AIChatPanelModel::signInNeeded, this, &AIChatViewController::showSignInPrompt);
    connect(m_model, &AIChatPanelModel::notice, this, &AIChatViewController::appendNotice);
    connect(m_model, &AIChatPanelModel::insightQuestionsCleared, this,
            &AIChatViewController::removeSuggestions);
    connect(m_model, &AIChatPanelModel::currentChatChanged, this, [this] {
        const std::optional<AIChat>& chat = m_model->currentChat();
        // No current chat becomes an empty ID, which clears the selection in the history list.
        m_history->setCurrentChatID(chat ? std::optional(chat->id) : std::nullopt);
    });
    connect(m_model, &AIChatPanelModel::chatReset, this, &AIChatViewController::clearChat);
    updateActionButton();
}

std::optional<AIBackend> AIChatViewController::chatBackend() const {
    return m_model->chatBackend();
}

void AIChatViewController::refreshAvailability() {
    m_model->refreshAvailability();
}

void AIChatViewController::showEvent(QShowEvent* event) {
    AIChatPanelView::showEvent(event);
    m_model->panelShown();
}

void AIChatViewController::refreshSuggestions() {
    m_model->refreshSuggestions();
}

void AIChatViewController::updateActionButton() {
    setRunning(m_model->isRunning());
}

// One button with two meanings: it stops a running turn and otherwise sends the text of the input
// field.
void AIChatViewController::actionClicked() {
    if (!m_session) return;
    if (m_model->isRunning()) {
        m_model->stop();
        return;
    }
    send();
}

// Sends a given text, such as a suggestion or the answer to a question card, or else the content
// of the input field. canSend() is asked before anything changes, so a refused message keeps the
// draft and adds no bubble.
void AIChatViewController::send(const std::optional<QString>& given, const QString& source) {
    if (!m_model->canSend()) return;
    const QString text = (given ? *given : inputField()->toPlainText()).trimmed();
    if (text.isEmpty()) return;
    // A given text leaves what the user was typing in place.
    if (!given) inputField()->clear();
    // Whatever is sent next counts as the answer to the open question card, whether it was typed
    // or chosen on the card.
    if (m_activeQuestion && !m_activeQuestion->isAnswered()) m_activeQuestion->markAnswered(text);
    // Read before the model gets the text, since sending can create the current chat and the first
    // message would then count as a later one.
    const bool first = !m_model->currentChat();
    appendUserBubble(text);
    QMap<QString, QString> parameters = chatParameters();
    parameters.insert(QStringLiteral("source"), source);
    sendSignal(int(first ? Analytics::Signal::chatStarted : Analytics::Signal::chatMessageSent), parameters);
    m_model->send(text);
}

void AIChatViewController::startChat(const QString& question, const QString& title,
                                     const QStringList& suggestions) {
    // If the model refuses, no signal is sent and no placeholder shown. The placeholder comes
    // after this call because turnChanged() and clearChat() reset m_streaming and would lose track
    // of it.
    if (!m_model->startChat(question, title, suggestions)) return;
    QMap<QString, QString> parameters = chatParameters();
    parameters.insert(QStringLiteral("source"), QStringLiteral("insight"));
    sendSignal(int(Analytics::Signal::chatStarted), parameters);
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
    // Text that gave no blocks would leave an empty view in the transcript, so it is dropped. It
    // has no parent yet, hence the direct delete.
    if (placeholder->blockViews().isEmpty()) {
        delete placeholder;
        return;
    }
    // From here renderStreaming() writes into this view, and finishTurn() removes it even if no
    // words ever arrived.
    m_streaming = placeholder;
    appendToTranscript(placeholder);
    scrollToBottom();
}

// A turn that starts sending swaps the empty state for the transcript and forgets the last
// streamed view, so the new answer gets a view of its own. Other turns just update the button.
void AIChatViewController::turnChanged(AIChatPanelModel::Turn turn) {
    if (turn == AIChatPanelModel::Turn::sending) {
        showTranscript();
        m_streaming = nullptr;
    }
    updateActionButton();
}

// Draws the answer so far. The model hands over the whole visible text each time, so setMarkdown()
// replaces the content and nothing is appended.
void AIChatViewController::renderStreaming() {
    m_model->streamingTextShown();
    const QString visible = m_model->streamingVisibleText();
    // Nothing visible yet: no view is made, and an insight placeholder keeps its text.
    if (visible.trimmed().isEmpty()) return;
    if (!m_streaming) {
        m_streaming = new ChatAnswerView;
        connect(m_streaming, &ChatAnswerView::linkActivated, this, &AIChatViewController::openLink);
        appendToTranscript(m_streaming);
    }
    m_streaming->setMarkdown(visible);
    scrollToBottom();
}

// Ends a turn: drops the streamed view, then adds in order the complete answer, the failure with
// its sign-in prompt, and the follow-up questions. A failed turn can still have text; what arrived
// stays above the error.
void AIChatViewController::finishTurn(const QString& text,
                                      const std::optional<AIChatSession::TurnFailure>& failure,
                                      const QStringList& questions) {
    // A render still waiting would otherwise fire after the final answer and add a second,
    // streamed copy below it.
    m_renderTimer.stop();
    if (m_streaming) {
        m_streaming->deleteLater();
        m_streaming = nullptr;
    }
    if (!text.trimmed().isEmpty()) appendAssistantMessage(text, std::nullopt, true);
    if (failure) {
        appendFailure(failure->message);
        QMap<QString, QString> parameters;
        parameters.insert(QStringLiteral("backend"), failure->backend.rawValue());
        parameters.insert(QStringLiteral("reason"),
                          failure->isAuthFailure ? QStringLiteral("signedOut") : QStringLiteral("other"));
        sendSignal(int(Analytics::Signal::chatFailed), parameters);
        if (failure->isAuthFailure) reportSignedOut(*failure);
    }
    if (!questions.isEmpty()) appendSuggestions(questions);
    updateActionButton();
    scrollToBottom();
    // A successful answer with changes opens their review at once; its button opens it again later.
    if (!failure)
        if (const std::optional<ListingFixProposal> offered =
                m_model->offeredProposal(AIChatReply::parse(text)))
            openListingFix(*offered);
}

// Adds one answer with what belongs to it: the button for listing changes, a notice when changes
// cannot be offered, and a question card. Used for new answers and for replayed ones; `answer` is
// the reply a replayed question already got, and `latest` marks the newest answer.
ChatAnswerView* AIChatViewController::appendAssistantMessage(const QString& text,
                                                             const std::optional<QString>& answer,
                                                             bool latest) {
    const AIChatReply reply = AIChatReply::parse(text);
    auto* view = new ChatAnswerView;
    connect(view, &ChatAnswerView::linkActivated, this, &AIChatViewController::openLink);
    view->setMarkdown(reply.visible);
    // The disclaimer belongs to the newest answer, so the one before gives it up before
    // m_lastAnswer moves on.
    if (latest && m_lastAnswer) m_lastAnswer->removeDisclaimer();
    const std::optional<ListingFixProposal> offered = m_model->offeredProposal(reply);
    if (offered) {
        QPushButton* button = view->addListingFixButton();
        // The proposal is copied into the handler, since `offered` ends with this function and the
        // button may be clicked much later.
        connect(button, &QPushButton::clicked, this,
                [this, proposal = *offered] { openListingFix(proposal); });
    }
    view->finish(latest);
    if (latest) m_lastAnswer = view;
    appendToTranscript(view);
    // Three outcomes: unreadable changes and changes the model did not offer each get their
    // notice, while an answer without changes gets none.
    if (std::holds_alternative<ListingFixProposal::Unreadable>(reply.listingFix)) {
        appendNotice(kUnreadableChangesText);
    } else if (std::holds_alternative<ListingFixProposal>(reply.listingFix) && !offered) {
        appendNotice(kOtherAppChangesText);
    }
    if (reply.question) {
        auto* card = new ChatQuestionCard(*reply.question);
        connect(card, &ChatQuestionCard::chosen, this,
                [this](const QString& label) { send(label, QStringLiteral("question")); });
        appendToTranscript(card);
        // A question that already has its answer is shown as settled. Otherwise the card becomes
        // the active question, which the next send() marks as answered.
        if (answer)
            card->markAnswered(*answer);
        else
            m_activeQuestion = card;
    }
    return view;
}

// Checks the app again at the time of opening, as the button can outlast the situation it was made
// in. A proposal for app A is dropped in a chat about app B, one that names no app is taken for
// the chat's app, and an app missing from the store opens nothing.
void AIChatViewController::openListingFix(const ListingFixProposal& proposal) {
    const std::optional<QString> appID = m_model->chatAppID();
    if (!appID || !m_services.store || (proposal.appID && *proposal.appID != *appID)) return;
    if (const std::optional<TrackedApp> app = m_services.store->app(*appID))
        Q_EMIT listingFixRequested(*app, proposal);
}

void AIChatViewController::addSignedOutCard(AIBackend backend) {
    if (!m_services.errorCards) return;
    const QString message =
        backend == AIBackend::openRouter
            ? QStringLiteral(
                  "Add or change the API key in Settings \u203A Agents to restore Chat and reports.")
            : QStringLiteral("Sign in again in Settings \u203A Agents to restore Chat and reports.");
    // Saved and announced just when add() reports true, and saved first, so listeners hear of the
    // card after it was written.
    if (m_services.errorCards->add(Insight::Kind::errorAICredentialsExpired, std::nullopt,
                                   AISignIn::expiredTitle(backend), message,
                                   QDateTime::currentDateTimeUtc())) {
        m_services.errorCards->save();
        m_services.errorCards->postInsightsDidChange();
    }
}

void AIChatViewController::clearSignedOutCards() {
    if (!m_services.errorCards) return;
    m_services.errorCards->clear(Insight::Kind::errorAICredentialsExpired, std::nullopt,
                                 QDateTime::currentDateTimeUtc());
    m_services.errorCards->postInsightsDidChange();
}

// Puts the prompt in the empty state, once. isVisibleTo(this) asks whether the empty state would
// show with the panel, so the prompt is also prepared while the panel itself is hidden.
void AIChatViewController::showSignInPrompt(AIBackend backend) {
    if (m_emptyStatePrompt || !emptyState()->isVisibleTo(this)) return;
    auto* signIn = new AISignInModel(backend, m_services.signIn, this);
    auto* prompt = new AISignInPromptView(*signIn, AISignIn::notSignedInMessage(backend), false, std::nullopt,
                                          m_services.signIn, emptyState());
    // The prompt works on the sign-in model by reference, so the model goes after the prompt. The
    // panel as parent covers the case that it is closed first.
    connect(prompt, &QObject::destroyed, signIn, &QObject::deleteLater);
    showEmptyStatePrompt(prompt);
    m_emptyStatePrompt = prompt;
    connect(prompt, &AISignInPromptView::finished, this, [this, prompt](bool succeeded) {
        if (!succeeded) return;
        m_emptyStatePrompt = nullptr;
        QPointer<AISignInPromptView> shown(prompt);
        // The successful prompt stays for 1.5 seconds before the normal label returns. It may be
        // destroyed in the meantime, which the QPointer notices; a failed attempt leaves the
        // prompt standing.
        QTimer::singleShot(1500, this, [this, shown] {
            if (shown) shown->deleteLater();
            emptyStateLabel()->show();
        });
    });
}

void AIChatViewController::reportSignedOut(const AIChatSession::TurnFailure& failure) {
    // The prompt stands in the transcript; signing in through it runs the failed turn again.
    auto* signIn = new AISignInModel(failure.backend, m_services.signIn, this);
    auto* prompt = new AISignInPromptView(*signIn, AISignIn::notSignedInMessage(failure.backend), false,
                                          std::nullopt, m_services.signIn);
    connect(prompt, &QObject::destroyed, signIn, &QObject::deleteLater);
    // Taken now, not when the sign-in ends: by then the user may have sent something else, and the
    // turn to repeat is the one that failed here.
    const std::optional<AIChatPanelModel::TurnRequest> turn = m_model->lastTurn();
    QPointer<AISignInPromptView> shown(prompt);
    connect(prompt, &AISignInPromptView::finished, this, [this, turn, shown](bool succeeded) {
        if (!succeeded) return;
        QTimer::singleShot(1500, this, [shown] {
            if (shown) shown->deleteLater();
        });
        // The turn is repeated at once, without waiting for the prompt to disappear.
        m_model->signedIn(turn);
    });
    appendToTranscript(prompt);
}

void AIChatViewController::endChat() {
    m_model->endChat();
}

// The transcript is not touched here; clearChat() does that when the model emits chatReset.
void AIChatViewController::resetChat(bool focusInput) {
    m_model->resetChat();
    if (focusInput && inputField()->window()) inputField()->setFocus(Qt::OtherFocusReason);
}

// Stops the timer and drops the pointers before the transcript is cleared, so no late render or
// disclaimer change can reach a view of the old chat.
void AIChatViewController::clearChat() {
    m_renderTimer.stop();
    m_streaming = nullptr;
    m_lastAnswer = nullptr;
    m_activeQuestion = nullptr;
    clearTranscript();
    // A prompt with a sign-in under way is kept, since removing it would cut the user off in the
    // middle.
    if (m_emptyStatePrompt && !m_emptyStatePrompt->isSigningIn()) {
        m_emptyStatePrompt->deleteLater();
        m_emptyStatePrompt = nullptr;
        emptyStateLabel()->show();
    }
    showEmptyState();
    m_model->refreshSuggestions();
    updateActionButton();
}

// Replays a saved chat. The model takes it first, because appendAssistantMessage() asks the model
// which changes to offer. Since finishTurn() is not involved, replaying opens no review of
// changes, sends no failure signal and adds no sign-in prompt.
void AIChatViewController::openChat(const AIChat& chat) {
    m_model->openChat(chat);
    showTranscript();
    for (const AIChatPanelModel::Entry& entry : AIChatPanelModel::transcriptOf(chat)) {
        switch (entry.kind) {
            case AIChatPanelModel::Entry::Kind::user:
                appendUserBubble(entry.text);
                break;
            case AIChatPanelModel::Entry::Kind::assistant:
                appendAssistantMessage(entry.text, entry.answer, entry.latest);
                break;
            case AIChatPanelModel::Entry::Kind::failure:
                appendFailure(entry.text);
                break;
        }
    }
    updateActionButton();
    scrollToBottom();
    if (inputField()->window()) inputField()->setFocus(Qt::OtherFocusReason);
}

// Does nothing when the state stays the same, so the signal and the opening event are sent once
// per change.
void AIChatViewController::setHistoryVisible(bool visible, bool animated) {
    if (visible == m_historyVisible) return;
    m_historyVisible = visible;
    if (visible) {
        sendSignal(int(Analytics::Signal::chatHistoryOpened), {});
        m_history->setAppID(historyAppID());
        m_history->setCurrentChatID(currentChat() ? std::optional(currentChat()->id) : std::nullopt);
        // setAppID() reloads just when the app changes. Without this call, a history opened again
        // the next day for the same app could still show its chats under "Today".
        m_history->reload();
    }
    showHistory(visible, animated);
    Q_EMIT historyVisibilityChanged(visible);
}

// The model and the list both hold the app; they are changed together here so that they agree.
void AIChatViewController::setHistoryAppID(const std::optional<QString>& appID) {
    if (appID == m_model->historyAppID()) return;
    m_model->setHistoryAppID(appID);
    m_history->setAppID(appID);
}

// Values common to the chat signals. "demo" is "false" also when the store, the app or its flag is
// missing, and "backend" is "none" when no backend is known.
QMap<QString, QString> AIChatViewController::chatParameters() const {
    QMap<QString, QString> parameters;
    bool demo = false;
    if (m_services.store && historyAppID())
        if (const std::optional<TrackedApp> app = m_services.store->app(*historyAppID()))
            demo = app->isDemo.value_or(false);
    parameters.insert(QStringLiteral("demo"), demo ? QStringLiteral("true") : QStringLiteral("false"));
    const std::optional<AIBackend> backend = chatBackend();
    parameters.insert(QStringLiteral("backend"), backend ? backend->rawValue() : QStringLiteral("none"));
    return parameters;
}

// The number is cast back to Analytics::Signal, so callers must pass a value of that enum. Without
// analytics the signal is dropped.
void AIChatViewController::sendSignal(int signal, QMap<QString, QString> parameters) {
    if (m_services.analytics) m_services.analytics->send(Analytics::Signal(signal), std::move(parameters));
}

}  // namespace orv
