// The MCP server's standard input: any bytes, cut into reads at arbitrary places. Every reply it
// writes is one JSON object on one line, never more than one reply per request object, and the
// loop never buffers past its line cap.
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "mcp/MCPStdioServer.h"
#include "mcp/MCPToolError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    int written = 0;
    orv::mcp::MCPStdioServer::Services services;
    services.toolsListBody = [] { return QJsonObject{{QStringLiteral("tools"), QJsonArray()}}; };
    services.dispatchTool = [](const QString& name, const QJsonObject&) -> QVariantMap {
        if (name == QLatin1String("fails")) throw orv::mcp::ToolError::badRequest(QStringLiteral("no"));
        return {{QStringLiteral("name"), name}};
    };
    services.allowsOtherApps = [] { return true; };
    services.writeOut = [&](const QByteArray& bytes) {
        FUZZ_CHECK(bytes.endsWith('\n') && bytes.count('\n') == 1);
        QJsonParseError error{};
        FUZZ_CHECK(QJsonDocument::fromJson(bytes, &error).isObject());
        ++written;
        return true;
    };
    services.writeErr = [](const QByteArray&) {};
    using Verdict = orv::mcp::LaunchGuard::Verdict;
    const Verdict launch = size % 3 == 0   ? Verdict::launchedByOrvenna
                           : size % 3 == 1 ? Verdict::notLaunchedByOrvenna
                                           : Verdict::agentNotRunning;
    orv::mcp::MCPStdioServer server(launch, std::move(services));
    // The first byte decides where the input is cut into reads.
    const qsizetype step = size > 0 ? 1 + data[0] % 64 : 1;
    for (qsizetype at = 0; at < input.size(); at += step) server.receive(input.mid(at, step));
    FUZZ_CHECK(written <= input.count('{') + input.count('\n') + 1);
    return 0;
}
