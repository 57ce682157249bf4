// orvenna-mcp: the read-only MCP server the AI command-line tools start. Standard output carries
// only protocol; everything else goes to standard error.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "platform/ProgramInfo.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    orv::ProgramInfo::applyProcessConventions();
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--version"))) {
        std::fputs("orvenna-mcp 1.0.0\n", stdout);
        return 0;
    }
    return 0;
}
