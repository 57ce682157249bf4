#pragma once
// An AI tool's run made known to the agent of this data folder for the run's life, so that the MCP
// server the run's tool starts can have its launch confirmed (AgentProtocol's registerMCPLaunch,
// startMCPLaunch and confirmMCPLaunch): a connection of its own to the agent's socket, the agent
// checked as every client checks it (PeerRequirement: our user, the agent executable of our bundle),
// the token's digest registered on it before the run starts and the run's process named once it has
// (started()), and the connection held open until the object goes at the run's end. The agent forgets
// the launch when the connection ends, however this process ends; the token itself never leaves this
// process.
//
// hold() blocks (at most the time limit); started() never does (it does not wait for the agent's
// answer); any thread; neither throws. Without an agent to reach, or with one that refuses, the launch
// stays unknown, logged once per process: the server then serves the run only where the user lets
// other apps use it.
#include <sys/types.h>

#include <QString>
#include <functional>
#include <memory>

namespace orv {

struct PeerCredentials;

class AgentLaunchRegistration {
public:
    using PeerCheck = std::function<bool(const PeerCredentials&)>;

    // With the agent of this bundle at its socket (AgentSocketPath::socketPath()).
    static std::shared_ptr<const AgentLaunchRegistration> hold(const QString& token);
    static std::shared_ptr<const AgentLaunchRegistration> hold(const QString& token,
                                                               const QString& socketPath,
                                                               const PeerCheck& agentCheck, int timeoutMs);

    ~AgentLaunchRegistration();
    AgentLaunchRegistration(const AgentLaunchRegistration&) = delete;
    AgentLaunchRegistration& operator=(const AgentLaunchRegistration&) = delete;

    // The run has started as `process`: only it and the processes beneath it have the token confirmed.
    void started(pid_t process) const;

    static constexpr int timeoutMs = 5000;

private:
    AgentLaunchRegistration() = default;
    int m_fd = -1;
    QString m_digest;
};

}  // namespace orv
