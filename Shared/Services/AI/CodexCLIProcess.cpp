#include "Services/AI/CodexCLIProcess.h"

#include "Services/AI/AIOneShot.h"
#include "Services/AI/MCPServerWiring.h"
#include "platform/AppLog.h"

namespace orv {

namespace {

AIToolProcess::Setup setupOf(const CodexCLIProcess::Config& config) {
    std::optional<MCPServerWiring::Launch> launch;
    if (config.mcpServer) launch = MCPServerWiring::launch(*config.mcpServer);
    AIToolProcess::Setup setup{config.binary,
                               CodexCLIProcess::arguments(config, launch),
                               config.environment,
                               config.workingDirectory,
                               config.sandbox,
                               launch,
                               AIToolSandbox::Tool::codex,
                               config.backend.displayName()};
    return setup;
}

}  // namespace

CodexCLIProcess::CodexCLIProcess(const Config& config)
    : AIToolProcess(setupOf(config)), m_prompt(config.prompt.toUtf8()) {
    if (!config.mcpServer)
        ORV_LOG(QStringLiteral(
            "AI/codex: orvenna-mcp not found in the bundle; the assistant will have daily.csv but "
            "no analytics tools"));
    ORV_LOG(QStringLiteral("AI/codex: %1, prompt %2 bytes")
                .arg(config.resumeThreadID ? QStringLiteral("resume") : QStringLiteral("new thread"))
                .arg(m_prompt.size()));
}

QStringList CodexCLIProcess::arguments(const Config& config,
                                       const std::optional<MCPServerWiring::Launch>& mcp) {
    QStringList arguments{QStringLiteral("exec")};
    if (config.resumeThreadID) arguments << QStringLiteral("resume") << *config.resumeThreadID;
    arguments << QStringLiteral("-") << QStringLiteral("--json") << QStringLiteral("--model")
              << config.modelID << QStringLiteral("--skip-git-repo-check") << QStringLiteral("-c")
              << QStringLiteral("sandbox_mode=\"read-only\"") << QStringLiteral("-c")
              << QStringLiteral("approval_policy=\"never\"") << QStringLiteral("-c")
              << QStringLiteral("tools.web_search=false") << QStringLiteral("--ignore-user-config");
    if (config.backend == AIBackend::openRouter)
        arguments += AIOneShot::openRouterProviderArguments(config.openRouterBase);
    arguments += config.backend.codexContextWindowArguments(config.modelContextWindow);
    if (config.reasoningEffort) arguments += AIBackend::codexEffortArguments(*config.reasoningEffort);
    if (mcp) arguments += MCPServerWiring::codexMCPArguments(*mcp);
    return arguments;
}

bool CodexCLIProcess::startWithPrompt() {
    if (!start()) return false;
    write(m_prompt);
    closeInput();
    return true;
}

void CodexCLIProcess::handleLine(QByteArrayView line) {
    if (!m_line.read(line)) return;
    for (const AIStreamEvent& event : m_parser.lineEvents(m_line))
        if (!emitEvent(event)) return;
}

}  // namespace orv
