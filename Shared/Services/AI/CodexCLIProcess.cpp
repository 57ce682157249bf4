/*
 * Runs one Codex turn: the constructor fixes the command line and the prompt bytes,
 * startWithPrompt() launches the tool and feeds it, and handleLine() passes each output line
 * through m_parser and on to emitEvent(). The parser is a member of the process, so what it
 * remembers spans the lines of this run alone.
 */
#include "Services/AI/CodexCLIProcess.h"

#include "Services/AI/AIOneShot.h"
#include "Services/AI/MCPServerWiring.h"
#include "platform/AppLog.h"

namespace orv {

namespace {}  // namespace

// Looks the server up once and hands the answer on, so the launch and the log line below rest on
// the same result. An unset mcpServer counts as not found.
CodexCLIProcess::CodexCLIProcess(const AIToolConfig& config)
    : CodexCLIProcess(config, config.mcpServer ? config.mcpServer() : std::nullopt) {}

CodexCLIProcess::CodexCLIProcess(const AIToolConfig& config, const std::optional<QString>& mcpServer)
    : AIToolProcess(launching(
          AIToolSandbox::Tool::codex, config.backend.displayName(), config.binary, config.workingDirectory,
          config.environment ? config.environment() : QProcessEnvironment(), config.sandbox, mcpServer,
          config.resumeID, [&config](const auto& launch) { return arguments(config, launch); })),
      m_prompt(config.prompt.toUtf8()) {
    if (!mcpServer)
        ORV_LOG(QStringLiteral(
            "AI/codex: orvenna-mcp not found in the bundle; the assistant will have daily.csv but "
            "no analytics tools"));
    ORV_LOG(QStringLiteral("AI/codex: %1, prompt %2 bytes")
                .arg(config.resumeID ? QStringLiteral("resume") : QStringLiteral("new thread"))
                .arg(m_prompt.size()));
}

QStringList CodexCLIProcess::arguments(const AIToolConfig& config,
                                       const std::optional<MCPServerWiring::Launch>& mcp) {
    QStringList arguments{QStringLiteral("exec")};
    // resume is a subcommand of exec, so it and its thread id precede the "-" that makes the tool
    // read the prompt from standard input.
    if (config.resumeID) arguments << QStringLiteral("resume") << *config.resumeID;
    arguments << QStringLiteral("-") << QStringLiteral("--json") << QStringLiteral("--model")
              << config.modelID << QStringLiteral("--skip-git-repo-check") << QStringLiteral("-c")
              << QStringLiteral("sandbox_mode=\"read-only\"") << QStringLiteral("-c")
              << QStringLiteral("approval_policy=\"never\"") << QStringLiteral("-c")
              << QStringLiteral("tools.web_search=false") << QStringLiteral("--ignore-user-config");
    if (config.backend == AIBackend::openRouter)
        arguments += AIOneShot::openRouterProviderArguments(config.openRouterBase.value_or(QUrl()));
    arguments += config.backend.codexContextWindowArguments(config.modelContextWindow);
    if (config.reasoningEffort) arguments += AIBackend::codexEffortArguments(*config.reasoningEffort);
    if (mcp) arguments += MCPServerWiring::codexMCPArguments(*mcp);
    return arguments;
}

void CodexCLIProcess::startWithPrompt() {
    start();
    write(m_prompt);
    // The tool reads its prompt up to the end of input; with the channel left open it would go on
    // waiting.
    closeInput();
}

void CodexCLIProcess::handleLine(const ToolOutputLine& line) {
    // A false from emitEvent() ends the loop, dropping a second event of the same line.
    for (const AIStreamEvent& event : m_parser.lineEvents(line))
        if (!emitEvent(event)) return;
}

}  // namespace orv
