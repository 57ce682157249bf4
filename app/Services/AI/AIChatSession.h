#pragma once
// The live side of one chat panel: the one conversation with the chosen AI tool (ClaudeConversation
// for claude, CodexConversation for codex and openRouter). send() puts the context block in front of
// the question, waits for the shared data export, makes or reuses the conversation (with the chat
// system prompt, the export folder as working folder and the model the chat is pinned to) and relays
// the tool's events as signals. A turn whose tool stays silent for 60 seconds (boot clock, so a
// suspend counts) is given up; a saved conversation that fails to resume before its first sign of
// life is retried once on a fresh conversation (not for sign-in failures or stopped turns). Every
// failure reaches the panel as one turnCompleted with a TurnFailure.
//
// Each send takes a ticket (the generation); work that comes back for an older ticket, or after a
// reset, is dropped. Signals fire on the main thread: status before each phase, assistantDelta and
// toolUse as the tool streams, turnCompleted exactly once per accepted send, resumeLost at most once
// per chat.
//
// Main thread.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Model/AI/AIBackend.h"
#include "Model/AI/AIStreamEvent.h"
#include "Services/AI/AIConversation.h"
#include "app/Models/AI/AIChatEngine.h"
#include "app/Models/AI/AIContext.h"
#include "app/Services/Common/TaskClock.h"

namespace orv {

class AIDataExporter;
class BinaryResolver;
class DataStore;

class AIChatSession : public AIChatEngine {
    Q_OBJECT
public:
    // What a conversation is made with.
    struct ConversationSetup {
        AIBackend backend;
        QString binary;
        QString workingDirectory;
        QString systemPrompt;
        QString modelID;
        std::optional<qint64> contextWindow;
        std::optional<QString> reasoningEffort;
        std::optional<QString> resumeID;
    };

    struct Environment {
        // Default: BinaryResolver::shared().
        BinaryResolver* resolver = nullptr;
        // Default: TaskClock::bootTime().
        TaskClock* clock = nullptr;
        // Default: a ClaudeConversation or CodexConversation with the bundled MCP server.
        std::function<AIConversation*(const ConversationSetup&)> makeConversation;
        // Default: MCPServerWiring::hasBundledMCPServer().
        std::function<bool()> hasTools;
        // Default: the current time (export timing, usage records).
        std::function<QDateTime()> now;
        // Whether the tool keeps a sign-in on this computer. Default: AISignIn::hasStoredSignIn.
        std::function<bool(AIBackend)> hadSignIn;
    };

    static constexpr int silenceLimitSeconds = 60;

    AIChatSession(DataStore& store, AIDataExporter& exporter, QObject* parent = nullptr)
        : AIChatSession(store, exporter, Environment(), parent) {}
    AIChatSession(DataStore& store, AIDataExporter& exporter, Environment environment,
                  QObject* parent = nullptr);
    ~AIChatSession() override;

    void send(const QString& text, const AIContext& context) override;
    void interrupt() override;
    void reset() override;
    void resume(const QString& id, AIBackend backend, const std::optional<QString>& modelID) override;
    void prewarm() override;

    State state() const override { return m_state; }
    std::optional<AIBackend> activeBackend() const override { return m_activeBackend; }
    std::optional<QString> activeModelID() const override { return m_activeModelID; }
    std::optional<QString> resumeID() const override { return m_resumeID; }
    AIConversation* conversation() const;

    std::optional<AIBackend> chatBackend() const override;
    void whenToolsSearched(QObject* context, std::function<void()> found) const override;
    // "Couldn’t start the claude CLI. Chat uses the Claude Code CLI. …"
    static QString startFailureMessage(std::optional<AIBackend> backend);
    static QString silenceMessage(AIBackend backend);

private:
    struct PendingResume {
        QString id;
        AIBackend backend;
        std::optional<QString> modelID;
    };

    void continueSend(quint64 ticket, QDateTime started);
    AIConversation* ensureConversation();
    void startWatchdog(AIBackend backend);
    void handle(const AIStreamEvent& event);
    // The conversation's tool could not be launched after it took the message.
    void launchFailed();
    void retryWithoutResume(const QString& wireText);
    void dropConversation();
    void logActivity(const QString& purpose, AIBackend backend);
    void fail(const TurnFailure& failure);

    DataStore& m_store;
    AIDataExporter& m_exporter;
    Environment m_environment;

    State m_state = State::idle;
    QPointer<AIConversation> m_conversation;
    std::optional<AIBackend> m_activeBackend;
    std::optional<QString> m_activeModelID;
    std::optional<QString> m_activeReasoningEffort;
    std::optional<std::pair<AIBackend, QString>> m_pinnedModel;
    quint64 m_sendGeneration = 0;
    std::optional<QString> m_resumeID;
    std::optional<PendingResume> m_pendingResume;
    bool m_resumeUnproven = false;
    bool m_didRetryWithoutResume = false;
    bool m_interruptedThisTurn = false;
    std::optional<QString> m_lastWireText;
    std::unique_ptr<TaskClock::Wait> m_watchdog;
};

}  // namespace orv
