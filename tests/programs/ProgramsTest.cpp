// The three executables start and exit cleanly, and the MCP server keeps stdout for protocol.
#include <gtest/gtest.h>

#include <QProcess>

#include "support/TestSupport.h"

namespace {

struct RunResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

RunResult run(const QString& program, const QStringList& args,
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(orvtest::bundleDir() + "/" + program);
    p.setArguments(args);
    p.start();
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST(Programs, McpPrintsItsVersion) {
    const RunResult r = run("orvenna-mcp", {"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray("orvenna-mcp 1.0.0\n"));
}

TEST(Programs, EachProgramStartsAndExitsCleanly) {
    // The agent stays only when it is wanted: launch at login off and no application running.
    orvtest::TempDir data;
    orvtest::writeFile(data.file("config.json"),
                       R"({"accounts": [], "apps": [], "settings": {"launchAgentAtLogin": false}})");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVENNA_DATA_DIR", data.path());
    for (const char* name : {"Orvenna", "OrvennaAgent"}) {
        const RunResult r = run(name, {}, env);
        EXPECT_EQ(r.exitCode, 0) << name;
        EXPECT_TRUE(r.out.isEmpty()) << name << " wrote to stdout: " << r.out.toStdString();
    }
}

}  // namespace
