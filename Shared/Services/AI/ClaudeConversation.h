#pragma once
// The AIConversation of the claude backend: one Claude Code CLI process (ClaudeCLIProcess) kept
// across the turns of a chat. A message sent while a turn runs goes to the running process too. When
// the process has ended, the next message starts a new one that resumes the last reported session
// ("--resume"). interrupt() writes the tool's interrupt request; the tool then ends the turn with its
// own result line.
//
// The chat session makes it with the executable BinaryResolver found, the data export folder as
// working folder, the chat's system prompt, the model and effective effort from the settings
// (AIBackend) and the session to resume, if any. Main thread only (see AIConversation).
#include <QPointer>
#include <QProcessEnvironment>
#include <functional>

#include "Services/AI/AIConversation.h"
#include "Services/AI/ClaudeCLIProcess.h"

namespace orv {

class ClaudeConversation : public AIConversation {
    Q_OBJECT
public:
    struct Config {
        QString binary;
        QString workingDirectory;
        QString systemPrompt;
        QString modelID;
        std::optional<QString> reasoningEffort;
        std::optional<QString> resumeSessionID;
        // The MCP server, asked at each launch. Default: MCPServerWiring::bundledMCPServerURL().
        std::function<std::optional<QString>()> mcpServer;
        // The tool's environment. Default: AIToolEnvironment::forTool(none, binary).
        std::function<QProcessEnvironment()> environment;
        bool sandbox = true;
    };

    explicit ClaudeConversation(Config config, QObject* parent = nullptr);
    ~ClaudeConversation() override;

    bool send(const QString& message) override;
    void interrupt() override;
    void reset() override;
    void stop() override;

    std::optional<QString> resumeID() const override { return m_sessionID; }
    bool isTurnInFlight() const override { return m_turnInFlight; }
    bool hasProcess() const override { return m_process != nullptr; }
    // The running process (tests look at its arguments).
    ClaudeCLIProcess* currentProcess() const { return m_process; }

private:
    ClaudeCLIProcess* ensureProcess();
    void endProcess(bool keepSession);
    void processEvent(ClaudeCLIProcess* process, const AIStreamEvent& event);
    void processTerminated(ClaudeCLIProcess* process, const QString& stderrText);
    void processLaunchFailed(ClaudeCLIProcess* process);

    Config m_config;
    QPointer<ClaudeCLIProcess> m_process;
    std::optional<QString> m_sessionID;
    bool m_turnInFlight = false;
};

}  // namespace orv
