#pragma once
// A request line written to an agent's socket by hand, for the tests of what the agent answers a peer
// that names an operation it has no row for: the product's clients cannot send one, their requests are
// made from the protocol's rows. Connects as this process, writes `line` (a "\n" is added) and answers
// the first message that comes back, decoded; nothing when the connection ends or the time runs out
// first. Runs the event loop meanwhile, so an agent in this process answers.
#include <QLocalSocket>
#include <optional>

#include "Services/Agent/AgentProtocol.h"
#include "support/TestSupport.h"

namespace orvtest {

inline std::optional<orv::AgentProtocol::Message> rawAgentAnswer(const QString& socketPath,
                                                                 const QByteArray& line,
                                                                 int timeoutMs = 10000) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }, timeoutMs))
        return std::nullopt;
    socket.write(line + '\n');
    socket.flush();
    if (!waitUntil([&] { return socket.canReadLine() || socket.state() != QLocalSocket::ConnectedState; },
                   timeoutMs))
        return std::nullopt;
    if (!socket.canReadLine()) return std::nullopt;
    return orv::AgentProtocol::decode(socket.readLine().trimmed());
}

}  // namespace orvtest
