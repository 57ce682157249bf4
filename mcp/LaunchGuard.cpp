/*
 * Decides at start-up who launched the server, in steps that each end the check early. The shape
 * of the token is tested before any connection is made, then the agent is reached and asked to
 * confirm it within one shared deadline.
 */
#include "mcp/LaunchGuard.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <algorithm>

#include "Services/AI/MCPServerWiring.h"
#include "Services/Agent/AgentSocketClient.h"

namespace orv::mcp {

LaunchGuard::Verdict LaunchGuard::check(const QProcessEnvironment& environment,
                                        const AgentListingReader::Agent& agent, int timeoutMs) {
    const QString token = environment.value(QString::fromLatin1(MCPServerWiring::launchTokenVariable));
    if (!MCPServerWiring::isLaunchToken(token)) return Verdict::notLaunchedByOrvenna;
    const QDeadlineTimer deadline(timeoutMs);
    AgentSocketClient client(agent.check);
    const AgentSocketClient::Result::Status reached = client.connectToAgent(agent.socketPath, timeoutMs);
    // Only this status means there was nobody to ask; any other failed connect gets the same
    // verdict as a missing token.
    if (reached == AgentSocketClient::Result::Status::notReachable) return Verdict::agentNotRunning;
    if (reached != AgentSocketClient::Result::Status::replied) return Verdict::notLaunchedByOrvenna;
    const int left = int(std::max<qint64>(deadline.remainingTime(), 0));
    const AgentSocketClient::Result confirmed =
        client.requestAndWait(AgentProtocol::request<AgentProtocol::Op::confirmMCPLaunch>(token), left);
    client.disconnectFromAgent();
    // Nothing but a JSON true confirms: a failed exchange, a false or the string "true" does not.
    return confirmed.ok() && confirmed.reply.isBool() && confirmed.reply.toBool()
               ? Verdict::launchedByOrvenna
               : Verdict::notLaunchedByOrvenna;
}

LaunchGuard::Verdict LaunchGuard::check() {
    return check(QProcessEnvironment::systemEnvironment(), AgentListingReader::agentOfThisBundle());
}

}  // namespace orv::mcp
