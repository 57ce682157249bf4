// A box's network of its own: the resolver file it is given, why a stack that can't be had is not
// there, what a child that joined it finds (a route out, its own loopback, not the host's), and that
// letting go of it does not wait for the stack's end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QFile>
#include <QSemaphore>
#include <QTcpServer>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "platform/BoxNetwork.h"
#include "platform/ChildProcess.h"
#include "support/TestSupport.h"
#include "utils/WorkerCall.h"

using namespace orv;

namespace {

TEST(BoxNetwork, TheBoxResolvesThroughTheStacksForwarder) {
    struct Case {
        const char* host;
        const char* box;
    } cases[] = {
        {"nameserver 127.0.0.53\noptions edns0 trust-ad\nsearch lan\n",
         "options edns0 trust-ad\nsearch lan\nnameserver 10.0.2.3\n"},
        {"# comment\nnameserver 192.168.1.1\nnameserver ::1\n", "nameserver 10.0.2.3\n"},
        {"", "nameserver 10.0.2.3\n"},
        {"  domain example.org\n", "domain example.org\nnameserver 10.0.2.3\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(BoxNetwork::resolverFile(c.host), c.box) << c.host;
}

TEST(BoxNetwork, AStackThatCanNotBeHadSaysWhy) {
    orvtest::TempDir bin;
    const auto stack = [&](const char* name, const QByteArray& script) {
        orvtest::writeFile(bin.file(name), script);
        QFile(bin.file(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return bin.file(name).toUtf8();
    };
    struct Case {
        QByteArray program;
        QString reason;
    } cases[] = {
        {bin.file("missing").toUtf8(), "slirp4netns is not installed (" + bin.file("missing") + ")"},
        {stack("refused", "#!/bin/sh\necho 'open(\"/dev/net/tun\"): Permission denied' >&2\nexit 1\n"),
         "open(\"/dev/net/tun\"): Permission denied"},
        {stack("silent", "#!/bin/sh\nexit 0\n"), bin.file("silent") + " did not say the network was ready"},
    };
    for (const Case& c : cases) {
        orvtest::ScopedEnv program{BoxNetwork::programVariable, c.program};
        QString reason;
        EXPECT_EQ(BoxNetwork::make(reason), nullptr) << c.program.constData();
        EXPECT_EQ(reason, c.reason);
        EXPECT_FALSE(BoxNetwork::probe().works);
    }
}

TEST(BoxNetwork, AChildThatJoinedItHasARouteOutAndNotTheHostsLoopback) {
    if (const BoxNetwork::Probe probe = BoxNetwork::probe(); !probe.works)
        GTEST_SKIP() << "no network of its own here: " << probe.reason.toStdString();
    QTcpServer host;
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost));
    QString reason;
    const std::shared_ptr<const BoxNetwork> network = BoxNetwork::make(reason);
    ASSERT_TRUE(network) << reason.toStdString();
    ChildProcess::Options options;
    options.program = "/bin/bash";
    options.arguments = {
        "-c", QStringLiteral("grep -c '^[^[:space:]]*[[:space:]]00000000[[:space:]]' /proc/net/route; "
                             "(exec 3<>/dev/tcp/127.0.0.1/%1) 2>/dev/null && echo host || echo "
                             "no-host")
                  .arg(host.serverPort())};
    options.environment.insert("PATH", "/usr/bin:/bin");
    options.box = std::make_shared<const ChildBox>(ChildBox{nullptr, -1, network});
    ChildProcess child(options);
    QByteArray output;
    child.pump({[&output](QByteArrayView bytes) { output.append(bytes); }, {}},
               ChildProcess::monotonicMs() + 60000);
    ASSERT_TRUE(child.waitForExit(60000));
    EXPECT_EQ(output, "1\nno-host\n");
    EXPECT_FALSE(host.hasPendingConnections());
}

TEST(BoxNetwork, LettingGoKillsTheStackAndLeavesItsReapToAWorker) {
    if (const BoxNetwork::Probe probe = BoxNetwork::probe(); !probe.works)
        GTEST_SKIP() << "no network of its own here: " << probe.reason.toStdString();
    // The real stack, saying where it runs.
    orvtest::TempDir bin;
    const QString pidFile = bin.file("stack.pid");
    orvtest::writeFile(bin.file("stack"), QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec %2 \"$@\"\n")
                                              .arg(pidFile, BoxNetwork::program())
                                              .toUtf8());
    QFile(bin.file("stack")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    orvtest::ScopedEnv program{BoxNetwork::programVariable, bin.file("stack").toUtf8()};
    QString reason;
    std::shared_ptr<const BoxNetwork> network = BoxNetwork::make(reason);
    ASSERT_TRUE(network) << reason.toStdString();
    const pid_t stack = pid_t(orvtest::readFile(pidFile).trimmed().toInt());
    ASSERT_GT(stack, 0);
    // Every worker busy: a reap the going waited for would still be done by now. The workers hold
    // what they share, since the last of them may end after this test has.
    struct Blocked {
        QSemaphore release;
        std::atomic<int> running{0};
    };
    const auto blocked = std::make_shared<Blocked>();
    const int workers = QThreadPool::globalInstance()->maxThreadCount();
    for (int i = 0; i < workers; ++i)
        qsw::runOnWorkerWithoutAnswer({}, [blocked] {
            ++blocked->running;
            blocked->release.acquire();
        });
    if (!orvtest::waitUntil([&] { return blocked->running == workers; })) {
        blocked->release.release(workers);
        FAIL() << "the workers did not all start";
    }
    network.reset();
    // Killed, and not reaped yet: still this process's child.
    siginfo_t info{};
    EXPECT_TRUE(orvtest::waitUntil([&] {
        info = {};
        return ::waitid(P_PID, id_t(stack), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == stack;
    }));
    EXPECT_EQ(info.si_code, CLD_KILLED);
    blocked->release.release(workers);
    EXPECT_TRUE(orvtest::waitUntil(
        [&] { return ::waitid(P_PID, id_t(stack), &info, WEXITED | WNOHANG | WNOWAIT) != 0; }));
}

}  // namespace
