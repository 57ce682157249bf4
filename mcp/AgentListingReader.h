#pragma once
// The MCP server's way to the App Store listing it cannot read itself: it holds no App Store Connect
// credentials, so it asks the background agent over the agent's socket. Three blocking calls, each
// on a connection of its own: connect (the agent at the socket must pass the peer check), send one
// request, wait a fixed time for its one answer, close. Nothing is retried or cached; when to ask is
// the tools' business.
//
// Outcomes: `read` (the agent answered without a message; for the first two calls it has stored what
// it read in the listing file), `refused` (the agent's message, passed on unchanged), `notReachable`
// (no agent, a process at the socket that is not our agent, a connection that ended, or an answer
// that is not of the protocol), `stillReading` (no answer within the call's time). An answer that
// comes after the time limit is dropped with the connection. Never throws, never logs.
//
// Used on the server's one thread; each call blocks it for at most its time limit (25 s for the
// listing, 15 s for one version's texts, 40 s for one version's screenshots).
#include <QJsonObject>
#include <QString>
#include <optional>
#include <utility>

#include "Model/Agent/PeerRequirement.h"
#include "Model/Listing/VersionScreenshots.h"
#include "Services/Agent/AgentSocketClient.h"

namespace orv::mcp {

class AgentListingReader {
public:
    struct Outcome {
        enum class Kind { refused, read, notReachable, stillReading };
        Kind kind = Kind::notReachable;
        // The agent's text, for `refused` only.
        QString message;

        static Outcome read() { return {Kind::read, {}}; }
        static Outcome refused(const QString& message) { return {Kind::refused, message}; }
        static Outcome notReachable() { return {Kind::notReachable, {}}; }
        static Outcome stillReading() { return {Kind::stillReading, {}}; }
        bool operator==(const Outcome&) const = default;
    };

    // Where the agent listens and how it is recognised.
    struct Agent {
        QString socketPath;
        AgentSocketClient::PeerCheck check;
    };

    struct Timeouts {
        int refreshListingMs = 25000;
        int listingVersionMs = 15000;
        int screenshotsMs = 40000;
    };

    explicit AgentListingReader(Agent agent);
    AgentListingReader(Agent agent, Timeouts timeouts);

    // The agent of this program's bundle at its usual socket: a process of our user that is the
    // bundle's agent executable. Where the kernel keeps that executable out of the server's sight,
    // the process is known by the lock the agent of the data folder holds there
    // (AgentSocketPath::dataFolderLockName) instead: under Landlock alone /proc/<pid>/exe of a
    // process outside the server's domain is refused, and the peer must be the process /proc/locks
    // names as the lock's holder; in the bubblewrap box the agent lies outside the server's PID
    // namespace, so the kernel names no process for it (pid 0), nor for the lock's holder, and the
    // lock must be held (the only socket at that path in the box is the one the product bound there).
    static Agent agentOfThisBundle();
    // The same with the bundle's agent, data folder and user given.
    static Agent agentOf(const PeerRequirement& agent, const QString& dataRoot);

    Outcome refreshListing(const QString& appID) const;
    Outcome fetchListingVersion(const QString& appID, const QString& versionID) const;
    // The screenshots come back with `read` only.
    std::pair<Outcome, std::optional<VersionScreenshots>> fetchScreenshots(
        const QString& appID, const QString& versionID, const std::optional<QString>& locale) const;

private:
    AgentSocketClient::Result call(const AgentProtocol::Request& request, int timeoutMs) const;

    Agent m_agent;
    Timeouts m_timeouts;
};

}  // namespace orv::mcp
