/*
 * Starts a new process for each turn and chains the turns through resumeID(). send() builds the
 * turn's config, launches the process, moves the previous one to m_earlierProcesses and makes the
 * new one current. Earlier processes are held by QPointer, so one deleted in the meantime reads as
 * null.
 */
#include "Services/AI/CodexConversation.h"

#include <QRegularExpression>

#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/MCPServerWiring.h"
#include "Services/AI/OpenRouterClient.h"

namespace orv {

CodexConversation::CodexConversation(AIToolConfig config, QObject* parent)
    : AIToolConversation(config.resumeID, parent), m_config(std::move(config)) {
    if (!m_config.mcpServer) m_config.mcpServer = [] { return MCPServerWiring::bundledMCPServerURL(); };
    if (!m_config.environment)
        m_config.environment = [backend = m_config.backend, binary = m_config.binary] {
            return AIToolEnvironment::forTool(backend, binary);
        };
    if (!m_config.openRouterBase) m_config.openRouterBase = OpenRouterClient::baseURL();
}

CodexConversation::~CodexConversation() {
    // Earlier processes are no longer the current one, so they are retired here one by one; null
    // entries were deleted already.
    for (const QPointer<CodexCLIProcess>& earlier : std::as_const(m_earlierProcesses))
        if (earlier) earlier->retire();
}

bool CodexConversation::send(const QString& message) {
    if (isTurnInFlight()) return false;
    AIToolConfig config = m_config;
    config.resumeID = resumeID();
    config.prompt = config.resumeID ? message : m_config.systemPrompt + QStringLiteral("\n\n") + message;
    auto* process = new CodexCLIProcess(config);
    launch(process, &CodexCLIProcess::startWithPrompt);
    // The previous turn's process has finished its turn; from now on its notices are told apart by
    // identity and change nothing.
    m_earlierProcesses.removeIf([](const QPointer<CodexCLIProcess>& earlier) { return earlier.isNull(); });
    // Must be read before setProcess(), after which currentProcess() is the new process.
    if (CodexCLIProcess* previous = currentProcess()) m_earlierProcesses.append(previous);
    setProcess(process);
    setTurnInFlight(true);
    return true;
}

void CodexConversation::interrupt() {
    if (CodexCLIProcess* process = currentProcess(); process && process->isRunning()) process->terminate();
}

std::optional<QString> CodexConversation::stopDetail(const QString& stderrText) const {
    return stderrSummary(stderrText);
}

// Searches from the end. For "T1Z ERROR core: stream closed" followed by a line of two spaces, the
// blank line is skipped and the prefix cut, leaving "stream closed". A line without the prefix is
// returned whole, its outer spaces included.
std::optional<QString> CodexConversation::stderrSummary(const QString& text) {
    // The source may hold colons itself: in "a::b: text" the greedy \S+ takes "a::b".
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
