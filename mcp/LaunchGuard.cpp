#include "mcp/LaunchGuard.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <algorithm>

#include "Services/AI/MCPServerWiring.h"
#include "Services/Agent/AgentSocketClient.h"

namespace orv::mcp {

bool LaunchGuard::isLaunchedByOrvenna(const QProcessEnvironment& environment,
                                      const AgentListingReader::Agent& agent, int timeoutMs) {
    const QString token = environment.value(QString::fromLatin1(MCPServerWiring::launchTokenVariable));
    if (!MCPServerWiring::isLaunchToken(token)) return false;
    const QDeadlineTimer deadline(timeoutMs);
    AgentSocketClient client(agent.check);
    if (client.connectToAgent(agent.socketPath, timeoutMs) != AgentSocketClient::Result::Status::replied)
        return false;
    const int left = int(std::max<qint64>(deadline.remainingTime(), 0));
    const AgentSocketClient::Result confirmed =
        client.requestAndWait(AgentProtocol::request<AgentProtocol::Op::confirmMCPLaunch>(token), left);
    client.disconnectFromAgent();
    return confirmed.ok() && confirmed.reply.isBool() && confirmed.reply.toBool();
}

bool LaunchGuard::isLaunchedByOrvenna() {
    return isLaunchedByOrvenna(QProcessEnvironment::systemEnvironment(),
                               AgentListingReader::agentOfThisBundle());
}

}  // namespace orv::mcp
