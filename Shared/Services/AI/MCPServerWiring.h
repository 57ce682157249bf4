#pragma once
// How the AI tools are told about orvenna-mcp, the read-only MCP server they start themselves: its
// executable (beside this program's own, as the three programs are installed side by side), the
// server entry "orvenna" with that command and no arguments, the configuration text the Claude Code
// CLI takes after "--mcp-config", and the "-c" overrides of the Codex CLI.
//
// A missing or non-executable server is no error: the tools then run with the data export alone and
// each caller logs so. Stateless; every call looks again; any thread.
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

class MCPServerWiring {
public:
    MCPServerWiring() = delete;

    static constexpr const char* serverName = "orvenna";

    // "orvenna-mcp" beside the running executable when it is an executable file; else none.
    static std::optional<QString> bundledMCPServerURL();
    // The same in `programFolder`.
    static std::optional<QString> mcpServerIn(const QString& programFolder);
    static bool hasBundledMCPServer() { return bundledMCPServerURL().has_value(); }

    // {"mcpServers":{"orvenna":{"command":<server>,"args":[]}}} as compact JSON.
    static std::optional<QString> claudeMCPConfig(const QString& server);
    // "-c", "mcp_servers.orvenna.command=<server as a TOML basic string>", "-c",
    // "mcp_servers.orvenna.args=[]".
    static QStringList codexMCPArguments(const QString& server);

    // `text` as a TOML basic string: in double quotes, with backslash, double quote and every control
    // character escaped (\b \t \n \f \r, else \uXXXX), so that no path can end the value and add keys
    // of its own to the configuration.
    static QString tomlBasicString(const QString& text);
};

}  // namespace orv
