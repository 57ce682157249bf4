// Children started by the programs' own runner, as real processes (the stand-in AI tool): what they
// inherit of our descriptors, detached or not, and the bound on what they may write.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>

#include "platform/ChildProcess.h"
#include "support/FakeAITools.h"

using namespace orv;

namespace {

// A socket pair without close-on-exec, as libcurl's connections and wake-up pairs are.
class OpenSocket {
public:
    OpenSocket() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds); }
    ~OpenSocket() {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    bool isOpen() const { return m_fds[0] > 2 && m_fds[1] > 2; }

private:
    int m_fds[2] = {-1, -1};
};

QList<int> listed(const QJsonObject& event) {
    QList<int> fds;
    for (const QJsonValue& fd : event.value("fds").toArray()) fds.append(fd.toInt());
    std::sort(fds.begin(), fds.end());
    return fds;
}

ChildProcess::Options toolOptions(const orvtest::FakeAITools& tools) {
    ChildProcess::Options options;
    options.program = tools.claude();
    options.environment = tools.environment();
    return options;
}

TEST(ChildProcessTest, AChildGetsNoneOfOurDescriptorsAboveTwo) {
    orvtest::FakeAITools tools;
    tools.setScenario("call*\n list-fds\n");
    OpenSocket socket;
    ASSERT_TRUE(socket.isOpen());

    {
        ChildProcess child(toolOptions(tools));
        // Its pipes' end and its exit come together; either may be seen first.
        const ChildProcess::PumpEnd end = child.pump({}, ChildProcess::monotonicMs() + 60000);
        EXPECT_TRUE(end == ChildProcess::PumpEnd::outputEnded || end == ChildProcess::PumpEnd::exited)
            << int(end);
        child.waitForExit(-1);
    }
    {
        // The detached one gets our own environment.
        const orvtest::ScopedEnv scenario("FAKE_AI_TOOL_SCENARIO", QFile::encodeName(tools.scenarioPath()));
        const orvtest::ScopedEnv log("FAKE_AI_TOOL_LOG", QFile::encodeName(tools.logPath()));
        ASSERT_TRUE(ChildProcess::startDetached(tools.claude(), {}, tools.folder()));
    }
    EXPECT_FALSE(ChildProcess::startDetached(tools.folder() + "/no-such-program", {}));
    ASSERT_TRUE(orvtest::waitUntil([&] { return tools.log("fds").size() == 2; }))
        << "the detached child never listed its descriptors";
    for (const QJsonObject& event : tools.log("fds")) EXPECT_EQ(listed(event), (QList<int>{0, 1, 2}));
}

// The bound is 16 MiB a pipe, said here rather than read from the constant it checks.
TEST(ChildProcessTest, AChildPastTheOutputBoundIsKilledWithItsGroup) {
    constexpr qsizetype bound = qsizetype(16) * 1024 * 1024;
    orvtest::FakeAITools tools;
    for (const char* verb : {"out-bytes", "err-bytes"}) {
        tools.setScenario(
            QStringLiteral("call\n grandchild 600000\n %1 67108864\n sleep 600000\n").arg(verb));
        qsizetype delivered = 0;
        const auto count = [&delivered](QByteArrayView bytes) { delivered += bytes.size(); };
        ChildProcess child(toolOptions(tools));
        EXPECT_EQ(child.pump({count, count}, ChildProcess::monotonicMs() + 60000),
                  ChildProcess::PumpEnd::outputLimit)
            << verb;
        EXPECT_EQ(child.outputLimitHit(), verb == QLatin1String("out-bytes") ? ChildProcess::Pipe::output
                                                                             : ChildProcess::Pipe::error);
        EXPECT_EQ(delivered, bound) << verb;
        child.finish();
        const qint64 grandchild = tools.log("grandchild").value(0).value("pid").toInt();
        EXPECT_TRUE(orvtest::waitUntil([&] { return !orvtest::processIsAlive(child.pid()); }));
        EXPECT_TRUE(orvtest::waitUntil([&] { return !orvtest::processIsAlive(grandchild); })) << verb;
    }
}

}  // namespace
