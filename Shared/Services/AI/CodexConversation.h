#pragma once
// The AIConversation of the codex and openRouter backends: one Codex CLI process (CodexCLIProcess)
// per turn. The first turn of a new thread sends the system prompt, a blank line and the message; the
// thread the tool reports ("thread.started") is resumed by every later turn ("exec resume <thread>")
// with the message alone. A message while a turn runs is refused. interrupt() ends the turn's process
// (SIGTERM to its group); the turn then ends as a stopped process.
//
// Each process is matched to its own notices: the exit of an earlier turn's process that arrives
// after the next turn started changes nothing.
//
// The chat session makes it like ClaudeConversation, with the backend and the model's context window
// besides. Main thread only (see AIConversation).
#include <QPointer>
#include <QProcessEnvironment>
#include <QUrl>
#include <functional>

#include "Services/AI/AIConversation.h"
#include "Services/AI/CodexCLIProcess.h"

namespace orv {

class CodexConversation : public AIConversation {
    Q_OBJECT
public:
    struct Config {
        QString binary;
        QString workingDirectory;
        QString systemPrompt;
        QString modelID;
        AIBackend backend = AIBackend::codex;
        std::optional<qint64> modelContextWindow;
        std::optional<QString> reasoningEffort;
        std::optional<QString> resumeThreadID;
        // Default: MCPServerWiring::bundledMCPServerURL().
        std::function<std::optional<QString>()> mcpServer;
        // Default: AIToolEnvironment::forTool(backend, binary) (openRouter: the stored key).
        std::function<QProcessEnvironment()> environment;
        // Default: OpenRouterClient::baseURL().
        std::optional<QUrl> openRouterBase;
        bool sandbox = true;
    };

    explicit CodexConversation(Config config, QObject* parent = nullptr);
    ~CodexConversation() override;

    bool send(const QString& message) override;
    void interrupt() override;
    void reset() override;
    void stop() override;

    std::optional<QString> resumeID() const override { return m_threadID; }
    bool isTurnInFlight() const override { return m_turnInFlight; }
    bool hasProcess() const override { return m_process != nullptr; }
    CodexCLIProcess* currentProcess() const { return m_process; }

    // The line of standard error that says why a run failed: the last one with more than blanks,
    // without a leading log prefix ("<time>Z <level> <source>: "); none when there is no such line.
    static std::optional<QString> stderrSummary(const QString& text);

private:
    void endProcess(bool keepThread);
    void processEvent(CodexCLIProcess* process, const AIStreamEvent& event);
    void processTerminated(CodexCLIProcess* process, const QString& stderrText);
    void processLaunchFailed(CodexCLIProcess* process);

    Config m_config;
    QPointer<CodexCLIProcess> m_process;
    // Processes of earlier turns that may not have exited yet: they end on their own, or with the
    // conversation.
    QList<QPointer<CodexCLIProcess>> m_earlierProcesses;
    std::optional<QString> m_threadID;
    bool m_turnInFlight = false;
    bool m_turnEnded = false;
};

}  // namespace orv
