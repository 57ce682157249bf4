#pragma once
// One Codex CLI run of a CodexConversation turn: "codex exec [resume <thread>] - --json ...", the
// whole prompt on standard input (closed right after it), one JSON event per output line turned into
// AIStreamEvents by the run's CodexEventParser. The process answers one turn and exits.
//
// Main thread only (see AIToolProcess).
#include <QString>
#include <optional>

#include "Services/AI/AIToolConfig.h"
#include "Services/AI/AIToolProcess.h"
#include "Services/AI/CodexEventParser.h"
#include "Services/AI/MCPServerWiring.h"

namespace orv {

class CodexCLIProcess : public AIToolProcess {
    Q_OBJECT
public:
    // Prepares the run and logs it ("AI/codex: new thread|resume, prompt <n> bytes"). The config's
    // system prompt is the conversation's: the process sends its prompt alone.
    explicit CodexCLIProcess(const AIToolConfig& config);

    // "exec" [, "resume", T], "-", "--json", "--model", M, "--skip-git-repo-check", "-c",
    // sandbox_mode="read-only", "-c", approval_policy="never", "-c", "tools.web_search=false",
    // "--ignore-user-config" [, the OpenRouter provider] [, context window] [, effort] [, MCP].
    // `mcp`: the run's launch of config.mcpServer.
    static QStringList arguments(const AIToolConfig& config,
                                 const std::optional<MCPServerWiring::Launch>& mcp);

    // Launches (see AIToolProcess::start()) and hands the prompt to standard input.
    void startWithPrompt();

protected:
    void handleLine(const ToolOutputLine& line) override;

private:
    CodexCLIProcess(const AIToolConfig& config, const std::optional<QString>& mcpServer);

    QByteArray m_prompt;
    CodexEventParser m_parser;
};

}  // namespace orv
