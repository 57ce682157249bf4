#pragma once
// Whether the MCP server was started, through an AI tool, by the application or the agent. Each run
// of a tool hands in a token of its own (MCPServerWiring::Launch, variable ORVENNA_MCP_LAUNCH_TOKEN)
// and, while the run lasts, the product keeps the run's proof: a file named after the token in the
// product's runtime folder, made by the run's box (AIToolSandbox) and shown inside it. The server
// counts as launched by the product only when the token has the form of one and its proof is a plain
// file of our own user there. A client the user set up by hand has no token; one that copied a run's
// command line holds a token whose proof is gone with the run. The processes around the server are
// never looked at (inside the box they are out of sight). Runs once at start-up.
#include <QProcessEnvironment>
#include <QString>

namespace orv::mcp {

class LaunchGuard {
public:
    LaunchGuard() = delete;

    // `runtimeFolder`: this product's runtime folder (AppEnvironment::runtimeFolderURL()).
    static bool isLaunchedByOrvenna(const QProcessEnvironment& environment, const QString& runtimeFolder);
    // The same for this process.
    static bool isLaunchedByOrvenna();
};

}  // namespace orv::mcp
