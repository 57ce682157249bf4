// A box's network of its own: the resolver file it is given, why a stack that can't be had is not
// there, what a child that joined it finds (a route out, its own loopback, nothing of this computer's),
// and that letting go of it does not wait for the stack's end.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QTcpServer>
#include <QThreadPool>
#include <QUdpSocket>
#include <atomic>
#include <cstdio>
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
    using Cause = BoxNetwork::Failure::Cause;
    struct Case {
        QByteArray program;
        Cause cause;
        QString reason;
    } cases[] = {
        {bin.file("missing").toUtf8(), Cause::noStack,
         "slirp4netns is not installed (" + bin.file("missing") + ")"},
        {stack("refused", "#!/bin/sh\necho 'open(\"/dev/net/tun\"): Permission denied' >&2\nexit 1\n"),
         Cause::other, "open(\"/dev/net/tun\"): Permission denied"},
        {stack("silent", "#!/bin/sh\nexit 0\n"), Cause::other,
         bin.file("silent") + " did not say the network was ready"},
    };
    if (::access(BoxNetwork::tunnelDevice, R_OK | W_OK) != 0)
        GTEST_SKIP() << "this user can't open " << BoxNetwork::tunnelDevice;
    for (const Case& c : cases) {
        orvtest::ScopedEnv program{BoxNetwork::programVariable, c.program};
        BoxNetwork::Failure why;
        EXPECT_EQ(BoxNetwork::make(why), nullptr) << c.program.constData();
        EXPECT_EQ(why.cause, c.cause) << c.program.constData();
        EXPECT_EQ(why.reason, c.reason);
        EXPECT_FALSE(BoxNetwork::probe().works);
    }
}

// Where the tunnel device is not open to the user (a mode of 0600, as some systems leave it), the stack
// says only "child failed(1)": the cause is the device's, told apart before the stack runs. The inner
// test runs as another user, in a process of its own.
constexpr const char* tunnelInner = "ORV_BOX_NETWORK_TUNNEL_INNER";

TEST(BoxNetworkTunnel, InnerSaysWhyAsAnotherUser) {
    if (qEnvironmentVariable(tunnelInner) != QLatin1String("1")) GTEST_SKIP() << "runs as another user";
    const BoxNetwork::Probe probe = BoxNetwork::probe();
    std::printf("cause=%d reason=%s\n", int(probe.failure.cause), probe.failure.reason.toUtf8().constData());
}

TEST(BoxNetworkTunnel, ATunnelDeviceNotOpenToTheUserIsTheCause) {
    if (qEnvironmentVariable(tunnelInner) == QLatin1String("1")) GTEST_SKIP();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    if (!QFileInfo(BoxNetwork::program()).isExecutable()) GTEST_SKIP() << "no slirp4netns here";
    struct stat device {};
    if (::stat(BoxNetwork::tunnelDevice, &device) == 0 && (device.st_mode & S_IROTH) &&
        (device.st_mode & S_IWOTH))
        GTEST_SKIP() << BoxNetwork::tunnelDevice << " is open to every user here";
    QProcess inner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(tunnelInner), "1");
    environment.insert("HOME", "/");
    inner.setProcessEnvironment(environment);
    inner.setWorkingDirectory("/");
    inner.setChildProcessModifier([] {
        const gid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(99);
    });
    inner.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=BoxNetworkTunnel.InnerSaysWhyAsAnotherUser"});
    ASSERT_TRUE(inner.waitForFinished(60000));
    const QByteArray output = inner.readAllStandardOutput();
    EXPECT_EQ(inner.exitCode(), 0) << output.constData() << inner.readAllStandardError().constData();
    EXPECT_TRUE(output.contains(QByteArray("cause=") +
                                QByteArray::number(int(BoxNetwork::Failure::Cause::noTunnel)) +
                                " reason=" + BoxNetwork::tunnelDevice + ": Permission denied\n"))
        << output.constData();
}

// Run in the network: a route out, its own loopback, and none of this computer's addresses: not its
// loopback's listeners, nor services listening on all its addresses, reached at its own address (TCP
// and UDP).
TEST(BoxNetwork, AChildThatJoinedItHasARouteOutAndNothingOfThisComputer) {
    if (const BoxNetwork::Probe probe = BoxNetwork::probe(); !probe.works)
        GTEST_SKIP() << "no network of its own here: " << probe.failure.reason.toStdString();
    QTcpServer loopback;
    ASSERT_TRUE(loopback.listen(QHostAddress::LocalHost));
    QTcpServer everywhere;
    ASSERT_TRUE(everywhere.listen(QHostAddress::AnyIPv4));
    QUdpSocket datagrams;
    ASSERT_TRUE(datagrams.bind(QHostAddress::AnyIPv4, 0));
    const QString own = orvtest::ownAddress();
    if (own.isEmpty()) GTEST_SKIP() << "this computer has no address but its loopback";
    BoxNetwork::Failure why;
    const std::shared_ptr<const BoxNetwork> network = BoxNetwork::make(why);
    ASSERT_TRUE(network) << why.reason.toStdString();
    ChildProcess::Options options;
    options.program = "/usr/bin/python3";
    options.arguments = {"-c", QString::fromLatin1(orvtest::kPythonAnswer) + QStringLiteral(R"(
print(sum(1 for line in open('/proc/net/route').readlines()[1:] if line.split()[1] == '00000000'))
print(answer(lambda: socket.create_connection(('127.0.0.1', %1)).close()))
print(answer(lambda: socket.create_connection(('%2', %3)).close()))
print(answer(lambda: socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(b'x', ('%2', %4))))
)")
                                                                                 .arg(loopback.serverPort())
                                                                                 .arg(own)
                                                                                 .arg(everywhere.serverPort())
                                                                                 .arg(datagrams.localPort())};
    options.environment.insert("PATH", "/usr/bin:/bin");
    options.box = std::make_shared<const ChildBox>(ChildBox{nullptr, -1, network});
    ChildProcess child(options);
    QByteArray output;
    child.pump({[&output](QByteArrayView bytes) { output.append(bytes); }, {}},
               ChildProcess::monotonicMs() + 60000);
    ASSERT_TRUE(child.waitForExit(60000));
    EXPECT_EQ(output, "1\nECONNREFUSED\nEACCES\nEACCES\n");
    EXPECT_FALSE(loopback.hasPendingConnections());
    EXPECT_FALSE(everywhere.hasPendingConnections());
    EXPECT_FALSE(datagrams.hasPendingDatagrams());
}

TEST(BoxNetwork, LettingGoKillsTheStackAndLeavesItsReapToAWorker) {
    if (const BoxNetwork::Probe probe = BoxNetwork::probe(); !probe.works)
        GTEST_SKIP() << "no network of its own here: " << probe.failure.reason.toStdString();
    // The real stack, saying where it runs.
    orvtest::TempDir bin;
    const QString pidFile = bin.file("stack.pid");
    orvtest::writeFile(bin.file("stack"), QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec %2 \"$@\"\n")
                                              .arg(pidFile, BoxNetwork::program())
                                              .toUtf8());
    QFile(bin.file("stack")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    orvtest::ScopedEnv program{BoxNetwork::programVariable, bin.file("stack").toUtf8()};
    BoxNetwork::Failure why;
    std::shared_ptr<const BoxNetwork> network = BoxNetwork::make(why);
    ASSERT_TRUE(network) << why.reason.toStdString();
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
