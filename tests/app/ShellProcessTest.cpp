// The real programs together, in private folders: the agent from the build and the application's
// window talking over the agent's socket, a second launch handing its link to the running
// application, and the application on the shared fixture. Every outside service points at a closed
// loopback port, so nothing reaches the network.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QLocalSocket>
#include <QProcess>

#include "Services/Agent/AgentSocketPath.h"
#include "Services/Agent/ApplicationInstanceLock.h"
#include "platform/PeerCredentials.h"
#include "support/TestSupport.h"
#include "support/fixture/FixtureWriter.h"
#include "utils/Bundle.h"

namespace orvtest {
namespace {

// How long a started program may take to reach a state: generous, since the agent's launch work on the
// fixture competes with the rest of the suite for a small machine's cores (waits end as soon as the
// state is reached).
constexpr int kProcessWait = 120000;

class ShellProcessTest : public ::testing::Test {
protected:
    ~ShellProcessTest() override {
        for (QProcess* process : {&second, &application, &agent})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        stopAgentAtSocket();
    }

    QString runtimeFolder() const { return runtime.file("Orvenna"); }
    QString agentSocket() const { return orv::AgentSocketPath::socketPath(runtimeFolder(), data.path()); }
    QString debugLog() const { return QString::fromUtf8(readFile(data.file("debugLog.txt"))); }
    QString agentLog() const { return QString::fromUtf8(readFile(data.file("agentLog.txt"))); }

    // The programs as a user's session would run them, not as the test harness's.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("ORV_TESTING");
        env.insert("ORVENNA_DATA_DIR", data.path());
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("XDG_DATA_HOME", config.file("share"));
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime.file("no-bus"));
        for (const char* service :
             {"ORVENNA_ASC_BASE_URL", "ORVENNA_APPSTORE_BASE_URL", "ORVENNA_EXCHANGE_RATES_BASE_URL",
              "ORVENNA_GOOGLE_OAUTH_BASE_URL", "ORVENNA_GOOGLE_ANALYTICS_BASE_URL"})
            env.insert(service, "http://127.0.0.1:9");
        return env;
    }
    void start(QProcess& process, const QString& program, const QStringList& arguments = {}) {
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(bundleDir() + "/" + program, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }
    void writeFixture(orvfixture::FixtureWriter::Options options) {
        ASSERT_NO_THROW(orvfixture::FixtureWriter::write(data.path(), options));
    }

    // An agent the application started itself is not our child: the kernel names it at its socket.
    void stopAgentAtSocket() {
        QLocalSocket socket;
        socket.connectToServer(agentSocket());
        if (!socket.waitForConnected(1000)) return;
        const auto peer = orv::PeerCredentials::ofSocket(static_cast<int>(socket.socketDescriptor()));
        socket.abort();
        if (!peer || peer->pid <= 0) return;
        ::kill(peer->pid, SIGTERM);
        waitUntil([&] { return !QDir(QStringLiteral("/proc/%1").arg(peer->pid)).exists(); }, 10000);
    }

    TempDir data;
    TempDir config;
    TempDir runtime;
    QProcess agent;
    QProcess application;
    QProcess second;
};

TEST_F(ShellProcessTest, TheWindowsClientTalksToTheRealAgentAndASecondLaunchHandsOverItsLink) {
    orvfixture::FixtureWriter::Options options;
    options.apps = 1;
    options.days = 30;  // published long ago: the agent refreshes the app two seconds after its start
    writeFixture(options);
    start(agent, "OrvennaAgent");
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Agent: listening"); }, kProcessWait))
        << agentLog().toStdString();
    start(application, "Orvenna");

    // The client says hello; the agent answers with its status; an event reaches the window's client.
    ASSERT_TRUE(
        waitUntil([&] { return debugLog().contains("AgentClient: connected to agent"); }, kProcessWait))
        << debugLog().toStdString();
    // The agent writes its log lines on a worker of its own: the line may follow the answer.
    EXPECT_TRUE(
        waitUntil([&] { return agentLog().contains("Agent: hello from client 1.0.0"); }, kProcessWait));
    ASSERT_TRUE(waitUntil([&] { return debugLog().contains(" syncing"); }, kProcessWait))
        << debugLog().toStdString();
    EXPECT_TRUE(orv::ApplicationInstanceLock::isHeld(runtimeFolder()));
    // The login agent is registered in the private config folder, and no second agent was started.
    EXPECT_TRUE(QFileInfo::exists(config.file("autostart/com.quistralworks.OrvennaAgent.desktop")));
    // ... and the application handles "orvenna:" links.
    EXPECT_TRUE(readFile(config.file("share/applications/com.quistralworks.Orvenna.desktop"))
                    .contains("MimeType=x-scheme-handler/orvenna;"));
    EXPECT_EQ(agentLog().count("===== OrvennaAgent"), 1);

    // A second launch with a link hands it over and ends.
    start(second, "Orvenna", {"orvenna://insights?app=1000001"});
    ASSERT_TRUE(second.waitForFinished(kProcessWait));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitUntil(
        [&] { return debugLog().contains("ApplicationInstance: took 1 link(s) from another launch"); }));
    EXPECT_EQ(debugLog().count("===== Orvenna "), 1);
    EXPECT_EQ(application.state(), QProcess::Running);
}

TEST_F(ShellProcessTest, OnTheFixtureTheApplicationStartsTheAgentAndReportsEveryApp) {
    writeFixture(orvfixture::FixtureWriter::Options::applicationShell());
    start(application, "Orvenna");
    ASSERT_TRUE(
        waitUntil([&] { return debugLog().contains("AgentClient: connected to agent"); }, kProcessWait))
        << debugLog().toStdString() << agentLog().toStdString();
    ASSERT_TRUE(waitUntil([&] { return debugLog().count(" store: ") == 5; }, kProcessWait))
        << debugLog().toStdString();
    const QString log = debugLog();
    EXPECT_TRUE(
        log.contains("===== Orvenna " ORVENNA_VERSION " (" + qsw::Bundle::buildVersion() + ") launched — "));
    EXPECT_TRUE(log.contains("APP-STATUS launch: 5 tracked app(s)"));
    EXPECT_TRUE(log.contains("AgentService: registered com.quistralworks.OrvennaAgent"));
    // Apps appear as references only.
    EXPECT_FALSE(log.contains("1000001"));
}

}  // namespace
}  // namespace orvtest
