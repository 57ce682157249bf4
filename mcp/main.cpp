// orvenna-mcp: the read-only MCP server the AI command-line tools start. Standard output carries
// only protocol; everything else goes to standard error.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QStringList>
#include <csignal>
#include <cstdio>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "mcp/LaunchGuard.h"
#include "mcp/MCPQueries.h"
#include "mcp/MCPStdioServer.h"
#include "mcp/MCPToolCatalog.h"
#include "platform/AppEnvironment.h"
#include "platform/BoxKeeper.h"
#include "platform/ProcessMemory.h"
#include "platform/ProgramInfo.h"
#include "utils/Logger.h"
#include "utils/WorkerSynchronizer.h"

namespace {

// A descriptor 0-2 that the parent left closed would be handed to the next file we open, and the
// protocol would then be written into that file: fill each gap with /dev/null first.
void ensureStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The server idles between an AI tool's calls and holds years of decoded files: the buffers of a
    // large decode go back to the system when freed instead of raising the heap's watermark.
    orv::ProcessMemory::configureForLongIdle();
    ensureStandardDescriptors();
    // Where bubblewrap can't run, this program also keeps the AI tool's box around the tool.
    if (orv::BoxKeeper::isKeeperCall(argc, argv)) return orv::BoxKeeper::run(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    // The server owns no log file: its lines go to standard error alone, each one marked as its own
    // for the AI tool that shows them.
    qsw::Logger::setConsoleOnly(true);
    qsw::Logger::setConsolePrefix(QStringLiteral("orvenna-mcp: "));
    QCoreApplication app(argc, argv);
    orv::ProgramInfo::applyProcessConventions();
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--version"))) {
        writeAll(1, "orvenna-mcp " + orv::ProgramInfo::version().toUtf8() + "\n");
        return 0;
    }
    if (args.contains(QStringLiteral("--tools"))) {
        // QJsonDocument writes object keys sorted at every level.
        const QByteArray text =
            QJsonDocument(orv::mcp::MCPToolCatalog::toolsListBody()).toJson(QJsonDocument::Indented);
        writeAll(1, text.isEmpty() ? QByteArray("{}\n") : text);
        return 0;
    }

    const orv::mcp::LaunchGuard::Verdict launch = orv::mcp::LaunchGuard::check();
    orv::NotificationCenter notifications;
    orv::DataStore store(orv::DataStore::Program::mcpServer, orv::AppEnvironment::dataRootURL(),
                         notifications);
    orv::mcp::MCPQueries queries(store);
    // The program's pool work ends here, before the queries and the store go.
    qsw::WorkerSynchronizer workers;

    orv::mcp::MCPStdioServer::Services services;
    services.toolsListBody = [] { return orv::mcp::MCPToolCatalog::toolsListBody(); };
    services.dispatchTool = [&queries](const QString& name, const QJsonObject& arguments) {
        return queries.dispatchTool(name, arguments);
    };
    services.allowsOtherApps = [&store] {
        store.reloadConfig();
        return store.settings().allowExternalMCP;
    };
    services.writeOut = [](const QByteArray& bytes) { return writeAll(1, bytes); };
    services.writeErr = [](const QByteArray& bytes) { writeAll(2, bytes); };
    orv::mcp::MCPStdioServer server(launch, std::move(services));
    server.runReadLoop(0);
    return 0;
}
