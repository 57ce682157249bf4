#pragma once
// Whether the MCP server was started, through an AI tool, by the application or the agent. The run's
// box hands the server its launch token in the environment (MCPServerWiring::Launch, variable
// ORVENNA_MCP_LAUNCH_TOKEN; never in an argument), and the run's starter keeps the launch registered
// with the agent while the run lasts. The server counts as launched by the product only when the
// agent of its data folder, reached at its socket and checked as the listing reads check it
// (AgentListingReader::agentOfThisBundle), confirms the token as a live run's (confirmMCPLaunch). A
// client the user set up by hand has no token; one that took a run's token holds one the agent
// forgets when the run ends; one that makes up a token of its own, with files or a socket of its own
// in a runtime folder of its own, finds no agent there that passes the check. Runs once at start-up;
// asks the agent only when there is a token, and waits at most the time limit.
#include <QProcessEnvironment>
#include <QString>

#include "mcp/AgentListingReader.h"

namespace orv::mcp {

class LaunchGuard {
public:
    LaunchGuard() = delete;

    static constexpr int confirmTimeoutMs = 10000;

    enum class Verdict {
        // The agent confirmed the launch token as a live run's.
        launchedByOrvenna,
        // No token, or one the agent (or the process at its socket) does not confirm.
        notLaunchedByOrvenna,
        // A token, and no agent at the socket to ask: the product's own run while its agent is down,
        // or a client that took a token; either way nothing is confirmed.
        agentNotRunning,
    };

    static Verdict check(const QProcessEnvironment& environment, const AgentListingReader::Agent& agent,
                         int timeoutMs = confirmTimeoutMs);
    // The same for this process and the agent of its bundle.
    static Verdict check();
};

}  // namespace orv::mcp
