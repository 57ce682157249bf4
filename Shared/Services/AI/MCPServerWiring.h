#pragma once
// How the AI tools are told about orvenna-mcp, the read-only MCP server they start themselves: its
// executable (beside this program's own, as the three programs are installed side by side), the
// server entry "orvenna" with that command, no arguments and the variables of the run's launch, the
// configuration text the Claude Code CLI takes after "--mcp-config", and the "-c" overrides of the
// Codex CLI.
//
// A launch is one run's way of starting the server: besides the command, a fresh token that proves
// to the server that this product started it, and the folders the server must use whatever the tool
// passes on of its own environment (the Codex CLI passes on only a few variables):
//   XDG_RUNTIME_DIR           the folder holding this product's runtime folder (the agent's socket)
//   ORVENNA_DATA_DIR          this process's data folder, resolved
//   ORVENNA_*                 this process's other ORVENNA_ variables (the services' base URLs)
// The token stands in none of the tool's arguments (any process can read those): the run's box puts it
// in the tool's environment as ORVENNA_MCP_LAUNCH_TOKEN (32 lower-case hexadecimal digits), which the
// Claude Code CLI passes on to the servers it starts and the Codex CLI is told to pass on (env_vars).
// While the run lasts its starter keeps the launch registered with the agent (registerLaunch()) and,
// once the run has started, names its process; the server counts as the product's only when the
// agent, over its peer-checked socket, confirms the token it was handed as a live run's, and the
// server as a process of that run (the server's LaunchGuard): any process of the user can read a
// running tool's environment.
//
// A missing or non-executable server is no error: the tools then run with the data export alone and
// each caller logs so. Stateless but for the registrar main() may set; every call looks again; any
// thread.
#include <sys/types.h>

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace orv {

class MCPServerWiring {
public:
    MCPServerWiring() = delete;

    static constexpr const char* serverName = "orvenna";
    static constexpr const char* launchTokenVariable = "ORVENNA_MCP_LAUNCH_TOKEN";

    struct Launch {
        QString server;
        QString token;
        QMap<QString, QString> environment;
        bool operator==(const Launch&) const = default;
    };

    // "orvenna-mcp" beside the running executable when it is an executable file; else none.
    static std::optional<QString> bundledMCPServerURL();
    // The same in `programFolder`.
    static std::optional<QString> mcpServerIn(const QString& programFolder);
    static bool hasBundledMCPServer() { return bundledMCPServerURL().has_value(); }

    // A launch of `server` with a fresh token and the variables above.
    static Launch launch(const QString& server);

    // Whether `text` has the form of a token.
    static bool isLaunchToken(const QString& text);

    // A launch made known to the agent: known while `held` lives (the run's life); `started` names the
    // run's process once it has started, never blocking. Never throws, and answers a holder whatever
    // the outcome (a launch the agent never heard of is refused by the server, which then serves the
    // run only when other apps may use it).
    struct Registration {
        std::shared_ptr<const void> held;
        std::function<void(pid_t)> started;
    };
    using Registrar = std::function<Registration(const QString& token)>;
    static Registration registerLaunch(const QString& token);
    // How this process registers its runs' launches. By default over a connection of its own to the
    // agent of its data folder (AgentLaunchRegistration: the application); the agent's main() sets
    // its own registry's, and tests their own. Set before the first run.
    static void setRegistrar(Registrar registrar);

    // {"mcpServers":{"orvenna":{"command":<server>,"args":[],"env":{...}}}} as compact JSON.
    static std::optional<QString> claudeMCPConfig(const Launch& launch);
    // "-c", "mcp_servers.orvenna.command=<server as a TOML basic string>", "-c",
    // "mcp_servers.orvenna.args=[]", "-c", "mcp_servers.orvenna.env_vars=["ORVENNA_MCP_LAUNCH_TOKEN"]",
    // then "-c", "mcp_servers.orvenna.env.<NAME>=<value>" for each variable.
    static QStringList codexMCPArguments(const Launch& launch);

    // `text` as a TOML basic string: in double quotes, with backslash, double quote and every control
    // character escaped (\b \t \n \f \r, else \uXXXX), so that no path can end the value and add keys
    // of its own to the configuration.
    static QString tomlBasicString(const QString& text);
};

}  // namespace orv
