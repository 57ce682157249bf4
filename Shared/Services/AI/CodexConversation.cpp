#include "Services/AI/CodexConversation.h"

#include <QRegularExpression>

#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/MCPServerWiring.h"
#include "Services/AI/OpenRouterClient.h"

namespace orv {

CodexConversation::CodexConversation(Config config, QObject* parent)
    : AIConversation(parent), m_config(std::move(config)), m_threadID(m_config.resumeThreadID) {
    if (!m_config.mcpServer) m_config.mcpServer = [] { return MCPServerWiring::bundledMCPServerURL(); };
    if (!m_config.environment)
        m_config.environment = [backend = m_config.backend, binary = m_config.binary] {
            return AIToolEnvironment::forTool(backend, binary);
        };
    if (!m_config.openRouterBase) m_config.openRouterBase = OpenRouterClient::baseURL();
}

CodexConversation::~CodexConversation() {
    for (const QPointer<CodexCLIProcess>& earlier : std::as_const(m_earlierProcesses))
        if (earlier) earlier->retire();
    if (m_process) m_process->retire();
}

bool CodexConversation::send(const QString& message) {
    if (m_turnInFlight) return false;
    CodexCLIProcess::Config config;
    config.binary = m_config.binary;
    config.workingDirectory = m_config.workingDirectory;
    config.prompt = m_threadID ? message : m_config.systemPrompt + QStringLiteral("\n\n") + message;
    config.modelID = m_config.modelID;
    config.backend = m_config.backend;
    config.modelContextWindow = m_config.modelContextWindow;
    config.reasoningEffort = m_config.reasoningEffort;
    config.resumeThreadID = m_threadID;
    config.mcpServer = m_config.mcpServer();
    config.openRouterBase = *m_config.openRouterBase;
    config.environment = m_config.environment();
    config.sandbox = m_config.sandbox;
    auto* process = new CodexCLIProcess(config);
    connect(process, &AIToolProcess::event, this,
            [this, process](const AIStreamEvent& event) { processEvent(process, event); });
    connect(process, &AIToolProcess::terminated, this,
            [this, process](const QString& stderrText) { processTerminated(process, stderrText); });
    connect(process, &AIToolProcess::launchFailed, this, [this, process] { processLaunchFailed(process); });
    process->startWithPrompt();
    // The previous turn's process has finished its turn; from now on its notices are told apart by
    // identity and change nothing.
    m_earlierProcesses.removeIf([](const QPointer<CodexCLIProcess>& earlier) { return earlier.isNull(); });
    if (m_process) m_earlierProcesses.append(m_process);
    m_process = process;
    m_turnInFlight = true;
    m_turnEnded = false;
    return true;
}

void CodexConversation::interrupt() {
    if (m_process && m_process->isRunning()) m_process->terminate();
}

void CodexConversation::endProcess(bool keepThread) {
    if (m_process) m_process->retire();
    m_process = nullptr;
    if (!keepThread) m_threadID.reset();
    m_turnInFlight = false;
}

void CodexConversation::reset() {
    endProcess(false);
}

void CodexConversation::stop() {
    endProcess(true);
}

void CodexConversation::processEvent(CodexCLIProcess* process, const AIStreamEvent& event) {
    if (process != m_process) return;
    if (event.kind == AIStreamEvent::Kind::sessionID) m_threadID = event.text;
    if (event.kind == AIStreamEvent::Kind::turnCompleted) {
        m_turnEnded = true;
        m_turnInFlight = false;
    }
    Q_EMIT this->event(event);
}

void CodexConversation::processTerminated(CodexCLIProcess* process, const QString& stderrText) {
    process->deleteLater();
    if (process != m_process) return;
    m_process = nullptr;
    if (!m_turnInFlight || m_turnEnded) return;
    m_turnInFlight = false;
    const std::optional<QString> summary = stderrSummary(stderrText);
    Q_EMIT event(AIStreamEvent::turnFailedEvent(
        summary ? QStringLiteral("The assistant stopped unexpectedly: ") + summary->right(300)
                : QStringLiteral("The assistant stopped unexpectedly.")));
}

void CodexConversation::processLaunchFailed(CodexCLIProcess* process) {
    process->deleteLater();
    if (process != m_process) return;
    m_process = nullptr;
    m_turnInFlight = false;
    Q_EMIT launchFailed();
}

std::optional<QString> CodexConversation::stderrSummary(const QString& text) {
    static const QRegularExpression prefix(QStringLiteral("^\\S+Z\\s+\\w+\\s+\\S+:\\s*"));
    const QStringList pieces = text.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
        const QString& piece = pieces.at(i);
        bool blank = true;
        for (const QChar c : piece)
            if (!c.isSpace() || c == u'\n') blank = false;
        if (blank) continue;
        QString summary = piece;
        const QRegularExpressionMatch match = prefix.match(summary);
        if (match.hasMatch()) summary.remove(0, match.capturedEnd());
        return summary;
    }
    return std::nullopt;
}

}  // namespace orv
