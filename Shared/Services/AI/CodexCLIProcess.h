#pragma once
// One Codex CLI run of a CodexConversation turn: "codex exec [resume <thread>] - --json ...", the
// whole prompt on standard input (closed right after it), one JSON event per output line turned into
// AIStreamEvents by the run's CodexEventParser. The process answers one turn and exits.
//
// Main thread only (see AIToolProcess).
#include <QString>
#include <QUrl>
#include <optional>

#include "Model/AI/AIBackend.h"
#include "Services/AI/AIToolProcess.h"
#include "Services/AI/CodexEventParser.h"
#include "Services/AI/MCPServerWiring.h"

namespace orv {

class CodexCLIProcess : public AIToolProcess {
    Q_OBJECT
public:
    struct Config {
        QString binary;
        QString workingDirectory;
        QString prompt;
        QString modelID;
        AIBackend backend = AIBackend::codex;
        std::optional<qint64> modelContextWindow;
        std::optional<QString> reasoningEffort;
        std::optional<QString> resumeThreadID;
        std::optional<QString> mcpServer;  // none: run without it (logged)
        QUrl openRouterBase;               // the provider's API base (openRouter only)
        QProcessEnvironment environment;
        bool sandbox = true;
    };

    // Prepares the run and logs it ("AI/codex: new thread|resume, prompt <n> bytes").
    explicit CodexCLIProcess(const Config& config);

    // "exec" [, "resume", T], "-", "--json", "--model", M, "--skip-git-repo-check", "-c",
    // sandbox_mode="read-only", "-c", approval_policy="never", "-c", "tools.web_search=false",
    // "--ignore-user-config" [, the OpenRouter provider] [, context window] [, effort] [, MCP].
    // `mcp`: the run's launch of config.mcpServer.
    static QStringList arguments(const Config& config, const std::optional<MCPServerWiring::Launch>& mcp);

    // Launches and hands the prompt to standard input; false when it cannot launch.
    bool startWithPrompt();

protected:
    void handleLine(const ToolOutputLine& line) override;

private:
    QByteArray m_prompt;
    CodexEventParser m_parser;
};

}  // namespace orv
