/*
 * Keeps one tool process alive across the turns of a chat: send() takes it from ensureProcess(),
 * which replaces one that has ended, and writes the message to it. A turn already in flight does
 * not hold a message back here, unlike in CodexConversation.
 */
#include "Services/AI/ClaudeConversation.h"

#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/MCPServerWiring.h"

namespace orv {

ClaudeConversation::ClaudeConversation(AIToolConfig config, QObject* parent)
    : AIToolConversation(config.resumeID, parent), m_config(std::move(config)) {
    // config has been moved from by now, so the defaults read and fill m_config.
    if (!m_config.mcpServer) m_config.mcpServer = [] { return MCPServerWiring::bundledMCPServerURL(); };
    if (!m_config.environment)
        m_config.environment = [binary = m_config.binary] {
            return AIToolEnvironment::forTool(std::nullopt, binary);
        };
}

ClaudeCLIProcess* ClaudeConversation::ensureProcess() {
    if (ClaudeCLIProcess* running = currentProcess(); running && running->isRunning()) return running;
    if (ClaudeCLIProcess* ended = currentProcess()) {
        // It ended and its end is still to be reported; the new one takes over.
        ended->retire();
        setProcess(nullptr);
    }
    // m_config keeps the session it was made with; the copy carries the latest resumeID(), so the
    // new process continues the chat.
    AIToolConfig config = m_config;
    config.resumeID = resumeID();
    auto* process = new ClaudeCLIProcess(config);
    launch(process, &ClaudeCLIProcess::start);
    setProcess(process);
    return process;
}

bool ClaudeConversation::send(const QString& message) {
    ClaudeCLIProcess* process = ensureProcess();
    setTurnInFlight(true);
    process->send(message);
    return true;
}

void ClaudeConversation::interrupt() {
    if (ClaudeCLIProcess* process = currentProcess()) process->interrupt();
}

std::optional<QString> ClaudeConversation::stopDetail(const QString& stderrText) const {
    QString detail = stderrText.trimmed();
    if (detail.isEmpty()) return std::nullopt;
    return detail;
}

}  // namespace orv
