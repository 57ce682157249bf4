// The real OrvennaAgent process: version, banner, the exit rule, and the peer check at its socket.
#include <QProcess>
#include <QProcessEnvironment>

#include "Model/Agent/PeerRequirement.h"
#include "Services/Agent/AgentSocketPath.h"
#include "agent/AgentFixture.h"

namespace orvtest {
namespace {

class AgentProcess : public ::testing::Test {
protected:
    void start(bool launchAtLogin, const QStringList& apps) {
        writeFile(data.file("config.json"), configJSON(QUuid::createUuid(), apps, launchAtLogin));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVENNA_DATA_DIR", data.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        agent.setProcessEnvironment(env);
        agent.setProgram(bundleDir() + "/OrvennaAgent");
        agent.start();
        ASSERT_TRUE(agent.waitForStarted());
    }
    ~AgentProcess() override {
        if (agent.state() != QProcess::NotRunning) {
            agent.kill();
            agent.waitForFinished();
        }
    }
    QString agentLog() const { return QString::fromUtf8(readFile(data.file("agentLog.txt"))); }

    TempDir data;
    TempDir runtime;
    QProcess agent;
};

TEST_F(AgentProcess, AnswersItsVersion) {
    agent.start(bundleDir() + "/OrvennaAgent", {"--version"});
    ASSERT_TRUE(agent.waitForFinished(30000));
    EXPECT_EQ(agent.exitCode(), 0);
    EXPECT_EQ(agent.readAllStandardOutput(), QByteArray("OrvennaAgent 1.0.0 (1)\n"));
}

TEST_F(AgentProcess, ExitsWhenLaunchAtLoginIsOffAndTheApplicationIsNotRunning) {
    start(false, {"111", "222"});
    ASSERT_TRUE(agent.waitForFinished(30000));
    EXPECT_EQ(agent.exitCode(), 0);
    EXPECT_TRUE(agent.readAllStandardOutput().isEmpty());
    const QString log = agentLog();
    EXPECT_TRUE(log.contains("===== OrvennaAgent 1.0.0 (1) launched ====="));
    EXPECT_TRUE(log.contains("Agent: launch at login is off and the UI is not running; exiting"));
    EXPECT_FALSE(log.contains("Agent: listening"));
}

TEST_F(AgentProcess, RefusesAClientThatIsNotAProgramOfTheBundle) {
    start(true, {});
    const QString socket = runtime.path() + "/Orvenna/" + orv::AgentSocketPath::serviceName;
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Agent: listening on"); }, 30000));
    const orv::PeerRequirement genuine = orv::PeerRequirement::agentService(
        orv::PeerRequirement::agentIdentifier, QFileInfo(bundleDir()).canonicalFilePath(), ::getuid());
    orv::AgentSocketClient client(
        [&](const orv::PeerCredentials& peer) { return genuine.admits(peer.uid, peer.executable); });
    QString error;
    const auto connected = client.connectToAgent(socket, 5000, &error);
    if (connected == orv::AgentSocketClient::Result::Status::replied) {
        std::optional<orv::AgentSocketClient::Result> answer;
        QObject context;
        client.request("status", {}, 2000, &context, [&](const auto& r) { answer = r; });
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_FALSE(answer->ok());
    } else {
        EXPECT_EQ(connected, orv::AgentSocketClient::Result::Status::notReachable) << error.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Agent: refused a client"); }, 10000));
    EXPECT_EQ(agent.state(), QProcess::Running);
}

}  // namespace
}  // namespace orvtest
