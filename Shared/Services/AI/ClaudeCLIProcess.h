#pragma once
// The Claude Code CLI process of a ClaudeConversation: "--print" in stream-json mode, reading user
// messages as JSON lines on standard input and streaming its work as JSON lines on standard output,
// which handleLine() turns into AIStreamEvents:
//   any line's "session_id"                       sessionID
//   stream_event content_block_delta text_delta   textDelta (and marks the turn as having text)
//   stream_event content_block_start of a "text" block after text in the turn   textDelta "\n\n"
//   other stream events                           activity
//   assistant message tool_use items              toolUse with the tool's name, in order
//   result                                        usage (when counted), then turnCompleted (is_error:
//                                                 its "result" text or "The assistant reported an error.")
// Lines that are not JSON objects are skipped.
//
// Main thread only (see AIToolProcess).
#include <QString>
#include <optional>

#include "Services/AI/AIToolConfig.h"
#include "Services/AI/AIToolProcess.h"
#include "Services/AI/MCPServerWiring.h"

namespace orv {

class ClaudeCLIProcess : public AIToolProcess {
    Q_OBJECT
public:
    // The config's prompt, context window, backend and OpenRouter base are Codex's: unused here.
    explicit ClaudeCLIProcess(const AIToolConfig& config);

    // "--print", "--input-format", "stream-json", "--output-format", "stream-json", "--verbose",
    // "--include-partial-messages", "--permission-mode", "default", "--model", M, "--allowedTools",
    // "Read,Glob,Grep,WebSearch[,mcp__orvenna]", "--disallowedTools", "Bash,Edit,Write,MultiEdit,
    // NotebookEdit,Task,WebFetch", "--append-system-prompt", P [, "--effort", E] [, "--mcp-config",
    // config, "--strict-mcp-config"] [, "--resume", S].
    // `mcp`: the run's launch of config.mcpServer.
    static QStringList arguments(const AIToolConfig& config,
                                 const std::optional<MCPServerWiring::Launch>& mcp);

    // One user-message line: {"type":"user","message":{"role":"user","content":[{"type":"text",
    // "text":<message>}]}}. Nothing unless running.
    void send(const QString& message);
    // One interrupt line: {"type":"control_request","request_id":<new upper-case UUID>,
    // "request":{"subtype":"interrupt"}}. Nothing unless running.
    void interrupt();

protected:
    void handleLine(const ToolOutputLine& line) override;

private:
    ClaudeCLIProcess(const AIToolConfig& config, const std::optional<QString>& mcpServer);

    bool m_sawTextThisTurn = false;
};

}  // namespace orv
