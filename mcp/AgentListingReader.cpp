/*
 * Turns each listing request into one exchange with the agent and sorts whatever comes back into
 * an outcome. The public reads build a request and hand it to call, which connects, checks the
 * peer, sends and waits under one deadline. Two of them share textReplyOutcome, while the
 * screenshots read takes its reply apart itself because it carries data. The peer check is made in
 * agentOf and runs anew for each connection, so no state passes from one call to the next.
 */
#include "mcp/AgentListingReader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <algorithm>

#include "Services/Agent/AgentSocketPath.h"
#include "platform/AppEnvironment.h"
#include "platform/JsonCoding.h"
#include "platform/LockHolder.h"
#include "platform/PeerCredentials.h"

namespace orv::mcp {

namespace {

using Op = AgentProtocol::Op;
using Status = AgentSocketClient::Result::Status;
using Outcome = AgentListingReader::Outcome;

// Not an answer of the protocol (an agent of another version, a failure for an unknown
// operation, a reply of the wrong shape) counts as no agent to talk to.
Outcome nonAnswer(const AgentSocketClient::Result& result) {
    return result.status == Status::timedOut ? Outcome::stillReading() : Outcome::notReachable();
}

// Replies of the listing reads: null when the read was made, else the agent's message.
Outcome textReplyOutcome(const AgentSocketClient::Result& result) {
    // The status comes first, as the reply counts only when the exchange succeeded. An undefined
    // value is not null to Qt, so it ends as notReachable and not as a read.
    if (!result.ok()) return nonAnswer(result);
    if (result.reply.isNull()) return Outcome::read();
    if (result.reply.isString()) return Outcome::refused(result.reply.toString());
    return Outcome::notReachable();
}

}  // namespace

AgentListingReader::AgentListingReader(Agent agent) : AgentListingReader(std::move(agent), Timeouts()) {}

AgentListingReader::AgentListingReader(Agent agent, Timeouts timeouts)
    : m_agent(std::move(agent)), m_timeouts(timeouts) {}

AgentListingReader::Agent AgentListingReader::agentOfThisBundle() {
    return agentOf(PeerRequirement::agentService(QString::fromLatin1(PeerRequirement::agentIdentifier)),
                   AppEnvironment::dataRootURL());
}

AgentListingReader::Agent AgentListingReader::agentOf(const PeerRequirement& agent, const QString& dataRoot) {
    const QString lock = QDir(dataRoot).filePath(QString::fromLatin1(AgentSocketPath::dataFolderLockName));
    // The lambda holds copies of what it needs, because it is called long after the arguments of
    // agentOf are gone.
    AgentSocketClient::PeerCheck check = [exact = agent.peerCheck(), uid = agent.uid(),
                                          lock](const PeerCredentials& peer) {
        if (peer.uid != uid) return false;
        // A known executable settles the matter alone; the lock is consulted only when there is
        // none to compare.
        if (!peer.executable.isEmpty()) return exact(peer);
        // A process that is gone, or one whose executable is simply unreadable, is no agent.
        if (peer.pid != 0 && !peer.executableHidden) return false;
        // Read at each check, so an agent started later is matched by the lock as it is now. A
        // peer with pid 4120 passes only if the holder's pid is 4120, and pid 0 only if the
        // holder's is 0 too.
        const LockHolder holder = LockHolder::of(lock);
        return holder.held && holder.pid == peer.pid;
    };
    return {AgentSocketPath::socketPath(), check};
}

AgentSocketClient::Result AgentListingReader::call(const AgentProtocol::Request& request,
                                                   int timeoutMs) const {
    // Started before connecting, so that both steps share one limit: of 25000 ms, a connect that
    // takes 2000 leaves 23000 for the answer.
    const QDeadlineTimer deadline(timeoutMs);
    AgentSocketClient client(m_agent.check);
    const Status connected = client.connectToAgent(m_agent.socketPath, timeoutMs);
    if (connected != Status::replied) {
        AgentSocketClient::Result failed;
        // The clock decides here, not the status the connect gave: any failure after the deadline
        // counts as a timeout.
        failed.status = deadline.hasExpired() ? Status::timedOut : Status::notReachable;
        return failed;
    }
    const int left = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
    AgentSocketClient::Result result = client.requestAndWait(request, left);
    client.disconnectFromAgent();
    return result;
}

Outcome AgentListingReader::refreshListing(const QString& appID) const {
    return textReplyOutcome(
        call(AgentProtocol::request<Op::refreshListing>(appID), m_timeouts.refreshListingMs));
}

Outcome AgentListingReader::fetchListingVersion(const QString& appID, const QString& versionID) const {
    return textReplyOutcome(
        call(AgentProtocol::request<Op::fetchListingVersion>(appID, versionID), m_timeouts.listingVersionMs));
}

std::pair<Outcome, std::optional<VersionScreenshots>> AgentListingReader::fetchScreenshots(
    const QString& appID, const QString& versionID, const std::optional<QString>& locale) const {
    const AgentSocketClient::Result result = call(
        AgentProtocol::request<Op::fetchScreenshots>(appID, versionID, locale), m_timeouts.screenshotsMs);
    if (!result.ok()) return {nonAnswer(result), std::nullopt};
    // The agent's reply has to be an object even for a failure; a bare string, which the other two
    // reads take as a refusal, is no answer here.
    if (!result.reply.isObject()) return {Outcome::notReachable(), std::nullopt};
    const QJsonObject reply = result.reply.toObject();
    const QJsonValue failure = reply.value(QStringLiteral("failure"));
    // A message wins over whatever data came with it.
    if (failure.isString()) return {Outcome::refused(failure.toString()), std::nullopt};
    const QJsonValue data = reply.value(QStringLiteral("screenshots"));
    if (data.isObject()) {
        // A throw from the parser falls through to the same refusal as a reply with no screenshots
        // object.
        try {
            return {Outcome::read(), VersionScreenshots::fromJson(json::Object(data.toObject()))};
        } catch (const std::exception&) {
        }
    }
    return {Outcome::refused(
                QStringLiteral("Orvenna\u2019s background agent sent an answer that couldn\u2019t be read.")),
            std::nullopt};
}

}  // namespace orv::mcp
