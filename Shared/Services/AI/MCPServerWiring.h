#pragma once
// How the AI tools are told about orvenna-mcp, the read-only MCP server they start themselves: its
// executable (beside this program's own, as the three programs are installed side by side), the
// server entry "orvenna" with that command, no arguments and the variables of the run's launch, the
// configuration text the Claude Code CLI takes after "--mcp-config", and the "-c" overrides of the
// Codex CLI.
//
// A launch is one run's way of starting the server: besides the command, a fresh token that proves
// to the server that this product started it (see AIToolSandbox, which makes the proof the token
// names, and the server's LaunchGuard, which checks it), and the folders the server must use whatever
// the tool passes on of its own environment (the Codex CLI passes on only a few variables):
//   ORVENNA_MCP_LAUNCH_TOKEN  the token, 32 lower-case hexadecimal digits
//   XDG_RUNTIME_DIR           the folder holding this product's runtime folder (the agent's socket)
//   ORVENNA_DATA_DIR          this process's data folder, resolved
//   ORVENNA_*                 this process's other ORVENNA_ variables (the services' base URLs)
//
// A missing or non-executable server is no error: the tools then run with the data export alone and
// each caller logs so. Stateless; every call looks again; any thread.
#include <QMap>
#include <QString>
#include <QStringList>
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

    // Whether `text` has the form of a token (so that it can name a file).
    static bool isLaunchToken(const QString& text);
    // The proof of a launch: "mcp-launch-<token>" in this product's runtime folder `runtimeFolder`.
    static QString launchProofPath(const QString& runtimeFolder, const QString& token);

    // {"mcpServers":{"orvenna":{"command":<server>,"args":[],"env":{...}}}} as compact JSON.
    static std::optional<QString> claudeMCPConfig(const Launch& launch);
    // "-c", "mcp_servers.orvenna.command=<server as a TOML basic string>", "-c",
    // "mcp_servers.orvenna.args=[]", then "-c", "mcp_servers.orvenna.env.<NAME>=<value>" for each
    // variable.
    static QStringList codexMCPArguments(const Launch& launch);

    // `text` as a TOML basic string: in double quotes, with backslash, double quote and every control
    // character escaped (\b \t \n \f \r, else \uXXXX), so that no path can end the value and add keys
    // of its own to the configuration.
    static QString tomlBasicString(const QString& text);
};

}  // namespace orv
