#pragma once
// The MCP server's protocol loop: JSON-RPC 2.0, one JSON text per line on standard input, one reply
// per line on standard output, nothing else ever written there (diagnostics go to standard error,
// redacted, each line starting "orvenna-mcp: ").
//
// Methods: "initialize" (protocol version negotiation), "ping", "tools/list", "tools/call"; any other
// method with an id gets -32601. A request without an id is a notification and gets no reply. A
// batch (an array) is answered one reply line per object element. A line that is not JSON gets no
// reply. Replies leave in the order the requests came.
//
// A line longer than maxLineBytes is never buffered: it is answered with the JSON-RPC parse error
// (-32700, id null) and skipped to its newline, so a client cannot make the server hold unbounded
// input.
//
// When the server was not started by the application or the agent (the launch guard), the guarded
// methods ("initialize", "tools/list", "tools/call") are refused with -32001 unless the user allows
// other apps; the setting is re-read on every guarded request. The refusal says what to do: turn the
// setting on, or, where a run's launch could not be confirmed for want of a running agent, restart
// the application (the product's own chat meets that refusal when its agent is down).
//
// Single-threaded: everything runs on the calling thread; a tool that blocks holds up later lines.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>

#include "mcp/LaunchGuard.h"
#include "platform/LineBuffer.h"

namespace orv::mcp {

class MCPStdioServer {
public:
    static constexpr qsizetype maxLineBytes = 4 * 1024 * 1024;
    static constexpr const char* fallbackProtocolVersion = "2025-06-18";

    // What the loop needs of the rest of the server; replaceable in tests.
    struct Services {
        // The "tools/list" body: {"tools": [...]}.
        std::function<QJsonObject()> toolsListBody;
        // Runs one tool; throws ToolError for a refusal the caller can fix, anything else for a
        // failure. The answer may hold "_images": a list of JPEG byte blobs, sent as image blocks.
        std::function<QVariantMap(const QString& name, const QJsonObject& arguments)> dispatchTool;
        // Reloads the configuration and answers whether other apps may use the server.
        std::function<bool()> allowsOtherApps;
        // Writes bytes to standard output in one write; false when it failed.
        std::function<bool(const QByteArray&)> writeOut;
        // Writes one diagnostic line (already prefixed and redacted) to standard error.
        std::function<void(const QByteArray&)> writeErr;
    };

    MCPStdioServer(LaunchGuard::Verdict launch, Services services);

    static constexpr const char* switchedOffText =
        "Orvenna\u2019s MCP server is off for other apps. Turn it on in Orvenna \u203A Settings \u203A "
        "Connections.";
    static constexpr const char* agentNotRunningText =
        "Orvenna\u2019s background agent isn\u2019t running, so its data can\u2019t be read from here. "
        "Quit and reopen Orvenna to restart it, then ask again.";

    // How long the input stays quiet before the memory freed by the calls goes back to the system.
    static constexpr int idleMilliseconds = 1000;

    // Reads `fd` until end of input, answering each complete line. Returns at end of input.
    void runReadLoop(int fd);
    // Feeds bytes as they arrive (the loop's step, also for tests).
    void receive(const QByteArray& bytes);
    void handleLine(const QByteArray& line);
    void handleRequest(const QJsonObject& request);

    static QStringList supportedProtocolVersions();
    static QJsonObject toolResultContent(const QString& text, bool isError);

private:
    void callTool(const QJsonObject& params, const std::optional<QJsonValue>& id);
    void sendResult(const std::optional<QJsonValue>& id, const QJsonObject& result);
    void sendError(const std::optional<QJsonValue>& id, int code, const QString& message);
    void send(const QJsonObject& envelope);
    void logToStandardError(const QString& text);

    LaunchGuard::Verdict m_launch;
    Services m_services;
    LineBuffer m_buffer{maxLineBytes};
};

}  // namespace orv::mcp
