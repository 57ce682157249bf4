/*
 * Runs a chat turn as a chain of callbacks: send() marks the turn running and starts the export,
 * continueSend() hands the text to the conversation, and handle() turns the tool's events into
 * signals until one ends the turn. m_state and m_sendGeneration decide whether a late callback
 * still counts. The conversation outlives a turn and is reused by the next one. When it is
 * dropped, the pinned model stays, and a thread ID left in m_pendingResume lets
 * ensureConversation() pick the thread up again.
 */
#include "app/Services/AI/AIChatSession.h"

#include "Model/Metrics/SyncSettings.h"
#include "Services/AI/AIActivityLog.h"
#include "Services/AI/AISignIn.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/AI/ClaudeConversation.h"
#include "Services/AI/CodexConversation.h"
#include "Services/AI/MCPServerWiring.h"
#include "Services/Storage/AIUsageStore.h"
#include "Services/Storage/DataStore.h"
#include "app/Models/AI/ChatSystemPrompt.h"
#include "app/Services/AI/AIDataExporter.h"
#include "platform/AppLog.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// The Claude branch returns before the backend and context window are set, so its config carries
// neither. The object has no parent yet; ensureConversation() takes ownership by setting one.
AIConversation* defaultConversation(const AIChatSession::ConversationSetup& setup) {
    AIToolConfig config;
    config.binary = setup.binary;
    config.workingDirectory = setup.workingDirectory;
    config.systemPrompt = setup.systemPrompt;
    config.modelID = setup.modelID;
    config.reasoningEffort = setup.reasoningEffort;
    config.resumeID = setup.resumeID;
    if (setup.backend == AIBackend::claude) return new ClaudeConversation(std::move(config));
    config.backend = setup.backend;
    config.modelContextWindow = setup.contextWindow;
    return new CodexConversation(std::move(config));
}

QString cliOf(std::optional<AIBackend> backend) {
    return backend ? backend->cliName() : QStringLiteral("claude");
}

}  // namespace

// Fills only the slots the caller left empty, so a single part can be replaced while the others
// keep their defaults. The rest of the class calls these slots without checking them.
AIChatSession::AIChatSession(DataStore& store, AIDataExporter& exporter, Environment environment,
                             QObject* parent)
    : AIChatEngine(parent), m_store(store), m_exporter(exporter), m_environment(std::move(environment)) {
    // Registers the argument type of turnCompleted with Qt's meta-type system, which a queued
    // connection needs to copy the argument.
    qRegisterMetaType<std::optional<orv::AIChatSession::TurnFailure>>();
    if (!m_environment.resolver) m_environment.resolver = &BinaryResolver::shared();
    if (!m_environment.clock) m_environment.clock = &TaskClock::bootTime();
    if (!m_environment.makeConversation) m_environment.makeConversation = defaultConversation;
    if (!m_environment.hasTools)
        m_environment.hasTools = [] { return MCPServerWiring::hasBundledMCPServer(); };
    if (!m_environment.now) m_environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_environment.hadSignIn)
        m_environment.hadSignIn = [](AIBackend backend) { return AISignIn::hasStoredSignIn(backend); };
}

// The conversation is disconnected and reset here, while the members its events would touch still
// exist. The QObject base would delete the child only after they are gone.
AIChatSession::~AIChatSession() {
    m_watchdog.reset();
    dropConversation();
}

// With no backend at all, both the CLI name and the install hint fall back to claude, so the
// sentence still names something to install.
QString AIChatSession::startFailureMessage(std::optional<AIBackend> backend) {
    return QStringLiteral("Couldn\u2019t start the ") + cliOf(backend) + QStringLiteral(" CLI. ") +
           AISignIn::installHint(backend.value_or(AIBackend::claude));
}

QString AIChatSession::silenceMessage(AIBackend backend) {
    return QStringLiteral("The ") + backend.cliName() +
           QStringLiteral(" CLI didn\u2019t respond. Check that it runs by typing \u201C") +
           backend.cliName() + QStringLiteral("\u201D in a terminal.");
}

// Worked out anew on each call from the current settings and the installed tools, so the answer
// can differ from m_activeBackend, which describes the conversation already made.
std::optional<AIBackend> AIChatSession::chatBackend() const {
    return AIBackend::chatBackend(m_store.settings().aiBackend, m_environment.resolver->installedBackends());
}

// Backends that share a CLI name are looked up once. The callback ignores the path, so found()
// also runs when the tool is missing; it means that a search has ended, and the caller has to ask
// chatBackend() for the result.
void AIChatSession::whenToolsSearched(QObject* context, std::function<void()> found) const {
    QSet<QString> tools;
    for (const AIBackend& backend : AIBackend::allCases()) {
        if (tools.contains(backend.cliName())) continue;
        tools.insert(backend.cliName());
        m_environment.resolver->resolveAsync(backend, context,
                                             [found](const std::optional<QString>&) { found(); });
    }
}

// A second send during a running turn is ignored without a signal. The state turns to running
// before the export starts, so the wait for the export already counts as part of the turn.
void AIChatSession::send(const QString& text, const AIContext& context) {
    if (m_state == State::running) return;
    const quint64 ticket = ++m_sendGeneration;
    m_interruptedThisTurn = false;
    m_state = State::running;
    Q_EMIT status(m_conversation ? QStringLiteral("Thinking\u2026")
                                 : QStringLiteral("Preparing your data\u2026"));
    // The context block is taken now: it describes what the user looked at when asking.
    m_lastWireText = context.block(m_environment.now()) + QStringLiteral("\n\n") + text;
    const QDateTime started = m_environment.now();
    // The ticket travels with the callback because reset() and another send() can both happen
    // before the export is done.
    m_exporter.exportData(this, [this, ticket, started] { continueSend(ticket, started); });
}

// Second half of send(), run when the export is ready. The export time is logged only above one
// second: 1500 ms gives "1.5s", exactly 1000 ms gives nothing.
void AIChatSession::continueSend(quint64 ticket, QDateTime started) {
    const double seconds = double(started.msecsTo(m_environment.now())) / 1000.0;
    if (seconds > 1.0)
        ORV_LOG(QStringLiteral("AI: data export took ") + QString::number(seconds, 'f', 1) +
                QStringLiteral("s"));
    // Example: a send takes ticket 1, reset() raises the generation to 2 and the next send takes
    // 3. When the first export returns with 1, it stops here, though the state is running again
    // for ticket 3.
    if (ticket != m_sendGeneration || m_state != State::running) return;
    const std::optional<AIBackend> backend = chatBackend();
    // The backend is asked for even when a conversation exists, so a turn also fails if no usable
    // tool is found any more.
    AIConversation* conversation = backend ? ensureConversation() : nullptr;
    if (!conversation) {
        m_state = State::idle;
        ORV_LOG(QStringLiteral("AI: couldn\u2019t start the ") + cliOf(backend) + QStringLiteral(" CLI"));
        fail({startFailureMessage(backend), backend.value_or(AIBackend::claude), false, std::nullopt});
        return;
    }
    Q_EMIT status(QStringLiteral("Thinking\u2026"));
    logActivity(QStringLiteral("chat"), *m_activeBackend);
    // Taken from the live conversation, not from the settings, which may name another backend by
    // now. It is a copy because dropConversation() clears the member.
    const AIBackend active = *m_activeBackend;
    if (conversation->send(*m_lastWireText)) {
        startWatchdog(active);
    } else {
        ORV_LOG(QStringLiteral("AI: ") + active.cliName() + QStringLiteral(" refused the message"));
        m_state = State::idle;
        fail({QStringLiteral("The assistant couldn\u2019t be started."), active, false, std::nullopt});
    }
}

// Returns the live conversation, or makes one from the current settings. The early returns for a
// missing backend or binary come before m_pendingResume is touched, so a saved thread can still be
// resumed by a later send once the tool is found.
AIConversation* AIChatSession::ensureConversation() {
    if (m_conversation) return m_conversation;
    const std::optional<AIBackend> backend = chatBackend();
    if (!backend) return nullptr;
    const std::optional<QString> binary = m_environment.resolver->resolve(*backend);
    if (!binary) return nullptr;
    std::optional<QString> resumeIdentifier;
    std::optional<QString> resumedModel;
    // A thread ID means something only to the backend that made it. If the user has changed
    // backends, the pending resume is discarded and a new thread starts.
    if (m_pendingResume && m_pendingResume->backend == *backend) {
        resumeIdentifier = m_pendingResume->id;
        resumedModel = m_pendingResume->modelID;
    }
    m_pendingResume.reset();
    m_resumeUnproven = resumeIdentifier.has_value();
    // Without a resume the old ID would name a thread this conversation does not continue; the
    // tool's sessionID event supplies the new one.
    if (!resumeIdentifier) m_resumeID.reset();

    const SyncSettings settings = m_store.settings();
    QString model;
    // The pin wins over the resumed model, and that over the settings, but a pin counts only for
    // its own backend. Example: a chat pinned to a claude model that restarts on codex takes the
    // codex model from the settings, and that becomes the new pin.
    if (m_pinnedModel && m_pinnedModel->first == *backend)
        model = m_pinnedModel->second;
    else if (resumedModel)
        model = *resumedModel;
    else
        model = backend->model(settings);
    m_pinnedModel = std::make_pair(*backend, model);

    ConversationSetup setup{*backend,
                            *binary,
                            m_exporter.folder().path(),
                            ChatSystemPrompt::text(*backend, m_environment.hasTools()),
                            model,
                            backend->contextWindow(model, settings),
                            backend->effectiveEffort(model, settings),
                            resumeIdentifier};
    AIConversation* conversation = m_environment.makeConversation(setup);
    if (!conversation) return nullptr;
    conversation->setParent(this);
    QPointer<AIChatSession> self(this);
    connect(conversation, &AIConversation::event, this,
            [this](const AIStreamEvent& event) { handle(event); });
    connect(conversation, &AIConversation::launchFailed, this, [this] { launchFailed(); });
    // The members are set only after the factory has delivered, so m_conversation and
    // m_activeBackend are filled together. Code that holds a conversation relies on this when it
    // dereferences m_activeBackend.
    m_conversation = conversation;
    m_activeBackend = *backend;
    m_activeModelID = model;
    m_activeReasoningEffort = setup.reasoningEffort;
    return conversation;
}

// Replaces any earlier wait, so the limit is counted from the latest message. The first text, tool
// use or activity event ends the wait, and it is not started again within the turn.
void AIChatSession::startWatchdog(AIBackend backend) {
    m_watchdog.reset();
    QPointer<AIChatSession> self(this);
    m_watchdog = m_environment.clock->after(std::chrono::seconds(silenceLimitSeconds), [self, backend] {
        if (!self || self->m_state != State::running) return;
        ORV_LOG(QStringLiteral("AI: ") + backend.cliName() + QStringLiteral(" said nothing in ") +
                QString::number(double(silenceLimitSeconds), 'f', 1) +
                QStringLiteral(" seconds; giving up on the turn"));
        // Must come before dropConversation(), which clears m_activeModelID. The next send then
        // resumes the same thread on the same model in a new conversation.
        if (self->m_resumeID)
            self->m_pendingResume = PendingResume{*self->m_resumeID, backend, self->m_activeModelID};
        self->dropConversation();
        self->m_state = State::idle;
        self->fail({silenceMessage(backend), backend, false, std::nullopt});
    });
}

void AIChatSession::handle(const AIStreamEvent& event) {
    switch (event.kind) {
        // An ID is no sign of life: it neither stops the watchdog nor proves the resume. A tool
        // that reports its ID after 2 seconds and then stays silent is still given up at 60.
        case AIStreamEvent::Kind::sessionID:
            m_resumeID = event.text;
            break;
        case AIStreamEvent::Kind::textDelta:
            m_watchdog.reset();
            m_resumeUnproven = false;
            Q_EMIT assistantDelta(event.text);
            break;
        case AIStreamEvent::Kind::toolUse:
            m_watchdog.reset();
            m_resumeUnproven = false;
            Q_EMIT toolUse(event.text);
            break;
        // Activity shows that the tool is running, but not that the saved thread was accepted, so
        // m_resumeUnproven stays as it is.
        case AIStreamEvent::Kind::activity:
            m_watchdog.reset();
            break;
        case AIStreamEvent::Kind::usage:
            // Reports without tokens are skipped, as are those that arrive while AIUsageStore has
            // no current writer. The watchdog is left alone.
            if (m_activeBackend && event.usage.tokens > 0 && AIUsageStore::currentWriter())
                m_store.aiUsage().record(event.usage, *m_activeBackend, m_environment.now());
            break;
        case AIStreamEvent::Kind::turnCompleted: {
            m_watchdog.reset();
            m_state = State::idle;
            if (!event.isError) {
                Q_EMIT turnCompleted(std::nullopt);
                return;
            }
            const bool auth = AIBackend::isAuthFailure(event.errorText);
            // Example: a chat is resumed and its first turn ends in an error before any text or
            // tool use. The message is sent once more on a new thread, and the panel gets
            // resumeLost instead of a failure. If that turn fails too, m_didRetryWithoutResume is
            // set and the error is reported.
            if (m_resumeUnproven && !m_didRetryWithoutResume && !m_interruptedThisTurn && !auth &&
                m_lastWireText) {
                m_didRetryWithoutResume = true;
                ORV_LOG(QStringLiteral("AI: couldn\u2019t resume the saved thread; retrying on a new one"));
                retryWithoutResume(*m_lastWireText);
                return;
            }
            ORV_LOG(QStringLiteral("AI: turn failed: ") +
                    event.errorText.value_or(QStringLiteral("no detail")));
            const AIBackend backend =
                m_activeBackend ? *m_activeBackend : chatBackend().value_or(AIBackend::claude);
            if (auth) {
                // A user who never signed in is told to sign in, not that a sign-in expired. The look at
                // the tool's file is made on a worker (a home on a slow or network disk never holds the
                // window), and its answer ends the turn only while no other turn or reset came after it.
                const quint64 ticket = m_sendGeneration;
                // Copied because the event is only borrowed for this call, while the worker
                // answers later.
                const std::optional<QString> detail = event.errorText;
                qsw::runOnWorker<bool>(
                    this, qsw::CancelToken(),
                    [had = m_environment.hadSignIn, backend] { return had(backend); },
                    [this, ticket, backend, detail](qsw::WorkerOutcome<bool> outcome) {
                        if (ticket != m_sendGeneration || m_state != State::idle) return;
                        // If the worker brings no answer, a stored sign-in is assumed and the user
                        // is told that it expired.
                        const bool hadSignIn = outcome.value.value_or(true);
                        fail({hadSignIn ? AISignIn::expiredMessage(backend)
                                        : AISignIn::notSignedInMessage(backend),
                              backend, true, detail, hadSignIn});
                    });
            } else {
                fail({event.errorText && !event.errorText->isEmpty()
                          ? *event.errorText
                          : QStringLiteral("The assistant reported an error."),
                      backend, false, std::nullopt});
            }
            break;
        }
    }
}

// Ignored once the turn has ended in another way, so one turn does not report two failures.
void AIChatSession::launchFailed() {
    if (m_state != State::running) return;
    m_watchdog.reset();
    const AIBackend backend = m_activeBackend ? *m_activeBackend : chatBackend().value_or(AIBackend::claude);
    ORV_LOG(QStringLiteral("AI: couldn\u2019t launch the ") + backend.cliName() + QStringLiteral(" CLI"));
    m_state = State::idle;
    fail({QStringLiteral("The assistant couldn\u2019t be started."), backend, false, std::nullopt});
}

// Called with the state already idle. Both resume fields are cleared before ensureConversation(),
// which would otherwise ask for the failed thread again. The pinned model survives, and the stored
// wire text keeps the context as it was when the user asked; the export is not repeated.
void AIChatSession::retryWithoutResume(const QString& wireText) {
    dropConversation();
    m_resumeID.reset();
    m_pendingResume.reset();
    m_resumeUnproven = false;
    Q_EMIT resumeLost();
    const std::optional<AIBackend> backend = chatBackend();
    AIConversation* conversation = backend ? ensureConversation() : nullptr;
    if (!conversation) {
        fail({startFailureMessage(backend), backend.value_or(AIBackend::claude), false, std::nullopt});
        return;
    }
    m_state = State::running;
    Q_EMIT status(QStringLiteral("Thinking\u2026"));
    logActivity(QStringLiteral("chat-retry"), *m_activeBackend);
    const AIBackend active = *m_activeBackend;
    if (conversation->send(wireText)) {
        startWatchdog(active);
    } else {
        m_state = State::idle;
        fail({QStringLiteral("The assistant couldn\u2019t be started."), active, false, std::nullopt});
    }
}

// Disconnecting comes first, so nothing the conversation emits while being reset reaches handle().
// Deletion is deferred because this can run inside one of its own signals, as in the retry. The
// pin and the resume fields are left to the caller.
void AIChatSession::dropConversation() {
    if (AIConversation* conversation = m_conversation) {
        disconnect(conversation, nullptr, this, nullptr);
        conversation->reset();
        conversation->deleteLater();
    }
    m_conversation = nullptr;
    m_activeBackend.reset();
    m_activeModelID.reset();
    m_activeReasoningEffort.reset();
}

// Raising the generation disowns an export or sign-in check still under way. A running turn ends
// without a turnCompleted signal.
void AIChatSession::reset() {
    ++m_sendGeneration;
    m_watchdog.reset();
    dropConversation();
    m_pinnedModel.reset();
    m_resumeID.reset();
    m_pendingResume.reset();
    m_lastWireText.reset();
    m_state = State::idle;
    m_resumeUnproven = false;
    m_didRetryWithoutResume = false;
    m_interruptedThisTurn = false;
}

// Only passes the request on; the state stays running until the turn's end is reported. The flag
// keeps the error of a stopped turn from starting the retry, and the next send clears it.
void AIChatSession::interrupt() {
    m_interruptedThisTurn = true;
    if (m_conversation) m_conversation->interrupt();
}

// Has an effect only before a conversation exists. It starts nothing itself: the thread is taken
// up by the next send, and resumeID() reports it from now on. The chat also gets a fresh right to
// one retry.
void AIChatSession::resume(const QString& id, AIBackend backend, const std::optional<QString>& modelID) {
    if (m_conversation) return;
    m_pendingResume = PendingResume{id, backend, modelID};
    if (modelID) m_pinnedModel = std::make_pair(backend, *modelID);
    m_resumeID = id;
    m_didRetryWithoutResume = false;
}

AIConversation* AIChatSession::conversation() const {
    return m_conversation;
}

// Runs the export ahead of the first question and needs no callback. It takes no ticket and leaves
// the state alone.
void AIChatSession::prewarm() {
    m_exporter.exportData(this, [] {});
}

void AIChatSession::logActivity(const QString& purpose, AIBackend backend) {
    const QString model = m_activeModelID.value_or(backend.model(m_store.settings()));
    AIActivityLog::use(purpose, backend, model, m_activeReasoningEffort.value_or(QStringLiteral("none")));
}

// Callers set the state to idle first, so a slot connected to turnCompleted can call send() at
// once without being refused as busy.
void AIChatSession::fail(const TurnFailure& failure) {
    Q_EMIT turnCompleted(failure);
}

}  // namespace orv
