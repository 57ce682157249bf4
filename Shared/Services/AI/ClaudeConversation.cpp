#include "Services/AI/ClaudeConversation.h"

#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/MCPServerWiring.h"

namespace orv {

namespace {

QString stoppedUnexpectedly(const QString& detail) {
    if (detail.isEmpty()) return QStringLiteral("The assistant stopped unexpectedly.");
    return QStringLiteral("The assistant stopped unexpectedly: ") + detail.right(300);
}

}  // namespace

ClaudeConversation::ClaudeConversation(Config config, QObject* parent)
    : AIConversation(parent), m_config(std::move(config)), m_sessionID(m_config.resumeSessionID) {
    if (!m_config.mcpServer) m_config.mcpServer = [] { return MCPServerWiring::bundledMCPServerURL(); };
    if (!m_config.environment)
        m_config.environment = [binary = m_config.binary] {
            return AIToolEnvironment::forTool(std::nullopt, binary);
        };
}

ClaudeConversation::~ClaudeConversation() {
    if (m_process) m_process->retire();
}

ClaudeCLIProcess* ClaudeConversation::ensureProcess() {
    if (m_process && m_process->isRunning()) return m_process;
    if (m_process) {
        // It ended and its end is still to be reported; the new one takes over.
        m_process->retire();
        m_process = nullptr;
    }
    ClaudeCLIProcess::Config config;
    config.binary = m_config.binary;
    config.workingDirectory = m_config.workingDirectory;
    config.systemPrompt = m_config.systemPrompt;
    config.modelID = m_config.modelID;
    config.reasoningEffort = m_config.reasoningEffort;
    config.resumeSessionID = m_sessionID;
    config.mcpServer = m_config.mcpServer();
    config.environment = m_config.environment();
    config.sandbox = m_config.sandbox;
    auto* process = new ClaudeCLIProcess(config);
    connect(process, &AIToolProcess::event, this,
            [this, process](const AIStreamEvent& event) { processEvent(process, event); });
    connect(process, &AIToolProcess::terminated, this,
            [this, process](const QString& stderrText) { processTerminated(process, stderrText); });
    connect(process, &AIToolProcess::launchFailed, this, [this, process] { processLaunchFailed(process); });
    process->start();
    m_process = process;
    return process;
}

bool ClaudeConversation::send(const QString& message) {
    ClaudeCLIProcess* process = ensureProcess();
    m_turnInFlight = true;
    process->send(message);
    return true;
}

void ClaudeConversation::interrupt() {
    if (m_process) m_process->interrupt();
}

void ClaudeConversation::endProcess(bool keepSession) {
    if (m_process) m_process->retire();
    m_process = nullptr;
    if (!keepSession) m_sessionID.reset();
    m_turnInFlight = false;
}

void ClaudeConversation::reset() {
    endProcess(false);
}

void ClaudeConversation::stop() {
    endProcess(true);
}

void ClaudeConversation::processEvent(ClaudeCLIProcess* process, const AIStreamEvent& event) {
    if (process != m_process) return;
    if (event.kind == AIStreamEvent::Kind::sessionID) m_sessionID = event.text;
    if (event.kind == AIStreamEvent::Kind::turnCompleted) m_turnInFlight = false;
    Q_EMIT this->event(event);
}

void ClaudeConversation::processTerminated(ClaudeCLIProcess* process, const QString& stderrText) {
    process->deleteLater();
    if (process != m_process) return;
    m_process = nullptr;
    if (!m_turnInFlight) return;
    m_turnInFlight = false;
    Q_EMIT event(AIStreamEvent::turnFailedEvent(stoppedUnexpectedly(stderrText.trimmed())));
}

void ClaudeConversation::processLaunchFailed(ClaudeCLIProcess* process) {
    process->deleteLater();
    if (process != m_process) return;
    m_process = nullptr;
    m_turnInFlight = false;
    Q_EMIT launchFailed();
}

}  // namespace orv
