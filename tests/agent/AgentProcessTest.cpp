// The real OrvennaAgent process: version, banner, the exit rule, and the peer check at its socket.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

#include "Model/Agent/PeerRequirement.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Formats/Gzip.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "agent/AgentFixture.h"
#include "agent/FreedesktopNotifications.h"
#include "support/DailyMetricsBuilders.h"
#include "support/PrivateSessionBus.h"
#include "utils/Bundle.h"

namespace orvtest {
namespace {

// "1.0.0 (<the build's number>)", as the executables of this build say it.
QString builtVersion() {
    return QStringLiteral(ORVENNA_VERSION " (") + qsw::Bundle::buildVersion() + QLatin1Char(')');
}

// The notification server of a desktop, as small as the agent needs: it names itself and sends the
// signals the test gives it.
class DesktopNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public Q_SLOTS:
    QStringList GetCapabilities() { return {"body", "actions"}; }
};

class AgentProcess : public ::testing::Test {
protected:
    void start(bool launchAtLogin, const QStringList& apps) {
        writeFile(data.file("config.json"), configJSON(accountID, apps, launchAtLogin));
        launch(bundleDir());
    }
    // Starts the agent of `bundle` on the data folder as it is. Nothing it does reaches the internet
    // or the desktop: the outside services point at a closed loopback port, the session bus at none.
    void launch(const QString& bundle) {
        const QString closed = "http://127.0.0.1:9";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVENNA_DATA_DIR", data.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("XDG_CONFIG_HOME", runtime.file("config"));
        env.insert("DBUS_SESSION_BUS_ADDRESS",
                   sessionBus.isEmpty() ? "unix:path=" + runtime.file("no-bus") : sessionBus);
        for (const char* name : {"ORVENNA_ASC_BASE_URL", "ORVENNA_APPSTORE_BASE_URL",
                                 "ORVENNA_OPENROUTER_BASE_URL", "ORVENNA_GOOGLE_OAUTH_BASE_URL",
                                 "ORVENNA_GOOGLE_ANALYTICS_BASE_URL", "ORVENNA_EXCHANGE_RATES_BASE_URL"})
            env.insert(name, closed);
        agent.setProcessEnvironment(env);
        agent.setProgram(bundle + "/OrvennaAgent");
        agent.start();
        ASSERT_TRUE(agent.waitForStarted());
    }
    // A bundle folder of the test's own: a copy of the agent beside the test's socket client under
    // the MCP server's name, so the agent's own peer check admits the client.
    QString ownBundle() {
        EXPECT_TRUE(QFile::copy(bundleDir() + "/OrvennaAgent", bundle.file("OrvennaAgent")));
        EXPECT_TRUE(QFile::copy(QStringLiteral(ORV_AGENT_CALL), bundle.file("orvenna-mcp")));
        return bundle.path();
    }
    // Sends the operations (name, arguments) to the agent of ownBundle() in order; answers the replies.
    QStringList call(const QList<std::pair<QString, QJsonObject>>& operations) {
        QStringList arguments{runtime.path() + "/Orvenna/" + orv::AgentSocketPath::serviceName};
        for (const auto& [op, args] : operations)
            arguments << op << QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
        QProcess client;
        client.start(bundle.file("orvenna-mcp"), arguments);
        EXPECT_TRUE(client.waitForFinished(60000));
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        return QString::fromUtf8(client.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    ~AgentProcess() override {
        if (agent.state() != QProcess::NotRunning) {
            agent.kill();
            agent.waitForFinished();
        }
    }
    QString agentLog() const { return QString::fromUtf8(readFile(data.file("agentLog.txt"))); }
    bool logHas(const QString& text, int timeoutMs = 30000) const {
        return waitUntil([&] { return agentLog().contains(text); }, timeoutMs);
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(data.file(relative)); }

    // The session bus the agent is given; none when empty.
    QString sessionBus;
    QUuid accountID = QUuid::createUuid();
    TempDir data;
    TempDir runtime;
    TempDir bundle;
    QProcess agent;
};

TEST_F(AgentProcess, AnswersItsVersion) {
    agent.start(bundleDir() + "/OrvennaAgent", {"--version"});
    ASSERT_TRUE(agent.waitForFinished(30000));
    EXPECT_EQ(agent.exitCode(), 0);
    EXPECT_EQ(agent.readAllStandardOutput(), ("OrvennaAgent " + builtVersion() + "\n").toUtf8());
}

TEST_F(AgentProcess, ExitsWhenLaunchAtLoginIsOffAndTheApplicationIsNotRunning) {
    start(false, {"111", "222"});
    ASSERT_TRUE(agent.waitForFinished(30000));
    EXPECT_EQ(agent.exitCode(), 0);
    EXPECT_TRUE(agent.readAllStandardOutput().isEmpty());
    const QString log = agentLog();
    EXPECT_TRUE(log.contains("===== OrvennaAgent " + builtVersion() + " launched ====="));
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

// Launch maintenance of the shipped agent on a data folder an earlier build left: plain report files,
// saved scans, a staging database, an abandoned download and metrics files that are the only history.
// Every step runs and says so; one unconvertible file of 222 holds back 222's import only.
TEST_F(AgentProcess, LaunchMaintenanceRunsEveryStepOnLegacyState) {
    writeFile(data.file("config.json"), configJSON(accountID, {"111", "222"}));
    const QByteArray report = "Date\tDevice\tCrashes\tUnique Devices\n2023-11-08\tiPhone\t3\t1\n";
    writeFile(data.file("cache/instances/111/App_Crashes/2023-11-10__inst-a.tsv"), report);
    writeFile(data.file("cache/instances/111/App_Crashes/.scans/2023-11-10.json"), "{}");
    writeFile(data.file("cache/instances/111/analytics-import-0a1b.sqlite"), "half");
    writeFile(data.file("cache/instances/111/App_Crashes/.report-0001.tmp"), "partial");
    // 222: a gzip file beside the plain one that does not hold the same text: it cannot be converted.
    writeFile(data.file("cache/instances/222/App_Crashes/2023-11-10__inst-b.tsv"), report);
    writeFile(data.file("cache/instances/222/App_Crashes/2023-11-10__inst-b.tsv.gz"),
              orv::gzipped("other\n"));
    {
        orv::NotificationCenter center;
        orv::DataStore store(orv::DataStore::Program::agent, data.path(), center);
        for (const QString& app : {QStringLiteral("111"), QStringLiteral("222")}) {
            orv::AppMetricsFile legacy;
            legacy.daily["2023-11-08"] = dayMetrics({{"crashes", 3}});
            legacy.generatedAt = QDateTime(QDate(2023, 11, 10), QTime(8, 0), Qt::UTC);
            store.setMetrics(legacy, app);
        }
    }
    launch(bundleDir());

    ASSERT_TRUE(logHas("abandoned import staging file(s)")) << agentLog().toStdString();
    const QString log = agentLog();
    EXPECT_TRUE(log.contains("Agent: removed 1 abandoned report temporary file(s)"));
    EXPECT_TRUE(log.contains("Agent: gzipped 1 cached instances (1 failed); originals retained"));
    EXPECT_EQ(log.count("history into analytics.sqlite"), 1) << log.toStdString();
    EXPECT_EQ(log.count("deferred: the gzip cache migration has not finished"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("saved-scan director(ies) for app-"));
    EXPECT_TRUE(log.contains("Agent: removed 1 abandoned import staging file(s) for app-"));

    EXPECT_TRUE(exists("cache/instances/111/App_Crashes/2023-11-10__inst-a.tsv.gz"));
    EXPECT_FALSE(exists("cache/instances/111/App_Crashes/2023-11-10__inst-a.tsv"));
    EXPECT_TRUE(exists("cache/legacy-instances/111/App_Crashes/2023-11-10__inst-a.tsv"));
    EXPECT_TRUE(exists("cache/instances/111/analytics.sqlite"));
    EXPECT_FALSE(exists("cache/instances/111/App_Crashes/.scans"));
    EXPECT_FALSE(exists("cache/instances/111/analytics-import-0a1b.sqlite"));
    EXPECT_FALSE(exists("cache/instances/111/App_Crashes/.report-0001.tmp"));
    EXPECT_TRUE(exists("cache/instances/222/App_Crashes/2023-11-10__inst-b.tsv"));
    EXPECT_FALSE(exists("cache/instances/222/analytics.sqlite"));
    {
        orv::AnalyticsStore analytics(data.file("cache/instances/111/analytics.sqlite"), true);
        EXPECT_FALSE(analytics.claimedDates("App Crashes").isEmpty() && analytics.baselineDays().isEmpty());
    }
    EXPECT_EQ(agent.state(), QProcess::Running);
}

// A save of config.json that changed nothing changes nothing in the agent; a save that dropped an app
// sweeps what untracked apps left behind, once.
TEST_F(AgentProcess, ConfigurationChangesAreFollowedOnlyWhenTheConfigurationDiffers) {
    writeFile(data.file("config.json"), configJSON(accountID, {"111", "222"}));
    writeFile(data.file("reviews/999.json"), "{}");  // left by an app no longer tracked
    launch(ownBundle());
    ASSERT_TRUE(logHas("Agent: listening on")) << agentLog().toStdString();
    const QList<std::pair<QString, QJsonObject>> saved{{"configDidChange", {}}, {"status", {}}};

    // The application saved the same configuration again.
    writeFile(data.file("config.json"), configJSON(accountID, {"111", "222"}));
    ASSERT_EQ(call(saved).size(), 2);
    EXPECT_TRUE(exists("reviews/999.json"));
    EXPECT_FALSE(agentLog().contains("dropping orphaned state"));

    // Now 222 is no longer tracked: what 999 left goes (and whatever 222 had), though neither has a
    // file in every place the sweep looks.
    writeFile(data.file("config.json"), configJSON(accountID, {"111"}));
    ASSERT_EQ(call(saved).size(), 2);
    EXPECT_FALSE(exists("reviews/999.json")) << agentLog().toStdString();
    const qsizetype swept = agentLog().count("Agent: dropping orphaned state for app-");
    EXPECT_GE(swept, 1);
    EXPECT_FALSE(agentLog().contains("operation configDidChange failed")) << agentLog().toStdString();
    // And a repeated save of that configuration changes nothing again.
    ASSERT_EQ(call(saved).size(), 2);
    EXPECT_EQ(agentLog().count("Agent: dropping orphaned state for app-"), swept);
}

// Every part main() builds is given to the program: the schedulers, the App Store Connect work, the
// notifications and the refresh's follow-ups answer through the socket and the log, none with the
// stand-in's "not available". (No key in the keyring: the App Store Connect parts fail for that.)
TEST_F(AgentProcess, EveryPartIsWiredIntoTheShippedAgent) {
    writeFile(data.file("config.json"), configJSON(accountID, {"111"}));
    launch(ownBundle());
    ASSERT_TRUE(logHas("Agent: listening on")) << agentLog().toStdString();
    const QJsonObject app{{"appID", "111"}};
    const QStringList replies = call({{"refreshRatings", app},
                                      {"status", {}},
                                      {"refreshReviews", app},
                                      {"refreshListing", app},
                                      {"requestBackfill", app},
                                      {"requestNotificationAuthorization", {}}});
    ASSERT_EQ(replies.size(), 6) << agentLog().toStdString();
    const auto reply = [&](int i) {
        return QJsonDocument::fromJson(replies[i].toUtf8()).object().value("reply");
    };
    // The ratings scheduler took the request.
    EXPECT_EQ(reply(1).toObject().value("ratingsFetch").toObject().value("appID").toString(), "111")
        << replies[1].toStdString();
    for (int i : {2, 3, 4}) {
        EXPECT_FALSE(replies[i].contains("available in this version")) << replies[i].toStdString();
        EXPECT_TRUE(replies[i].contains("Keychain")) << replies[i].toStdString();
    }
    // No session bus: the notification server cannot be asked, and the answer still comes.
    EXPECT_EQ(reply(5).toObject(), (QJsonObject{{"granted", false}, {"denied", false}}));

    // The refresh scheduler's first pass, the version history follow-up, discovery and the network
    // and wake watch.
    ASSERT_TRUE(logHas("Refresh sweep: all 1 app(s) failed")) << agentLog().toStdString();
    const QString log = agentLog();
    for (const char* line :
         {"Refresh: started app-", "Version history: unavailable for app-",
          "App discovery: account listing failed", "Refresh: no network reachability backend"})
        EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_EQ(agent.state(), QProcess::Running);
}

// A review notification that merely expired is still the agent's: a click on it still opens the
// application, and the record stays (the next review replaces it and counts on) until the user
// closes it.
TEST_F(AgentProcess, AnExpiredNotificationStaysOnRecordUntilTheUserClosesIt) {
    PrivateSessionBus bus;
    if (bus.address.isEmpty()) GTEST_SKIP() << "no private D-Bus session bus could be started";
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address, "agent-process-notifications");
    ASSERT_TRUE(serverBus.isConnected());
    DesktopNotificationServer server;
    ASSERT_TRUE(serverBus.registerObject(orv::FreedesktopNotifications::path, &server,
                                         QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverBus.registerService(orv::FreedesktopNotifications::service));
    const QString shown = runtime.path() + "/Orvenna/shown-notifications.json";
    writeFile(shown, R"({"reviews.111":{"id":41,"userInfo":{"appID":"111","destination":"reviews"}}})");
    writeFile(data.file("config.json"), configJSON(accountID, {"111"}));
    sessionBus = bus.address;
    launch(ownBundle());  // no application beside this agent: opening it only logs
    ASSERT_TRUE(logHas("Agent: listening on")) << agentLog().toStdString();

    const auto signal = [&](const char* name, const QVariant& second) {
        QDBusMessage message = QDBusMessage::createSignal(orv::FreedesktopNotifications::path,
                                                          orv::FreedesktopNotifications::interface, name);
        message << 41u << second;
        serverBus.send(message);
    };
    // Expired, then clicked; sent again until the agent hears them (its subscription may come late).
    const QString opened = "Agent: can't locate the main app beside the agent bundle";
    EXPECT_TRUE(waitUntil(
        [&] {
            signal("NotificationClosed",
                   QVariant::fromValue(orv::FreedesktopNotifications::closedBecauseExpired));
            signal("ActionInvoked", QString("default"));
            return agentLog().contains(opened);
        },
        30000))
        << agentLog().toStdString();
    EXPECT_TRUE(readFile(shown).contains("reviews.111"));

    signal("NotificationClosed", QVariant::fromValue(2u));  // dismissed by the user
    EXPECT_TRUE(waitUntil([&] { return !readFile(shown).contains("reviews.111"); }, 30000));
    serverBus.unregisterService(orv::FreedesktopNotifications::service);
    QDBusConnection::disconnectFromBus("agent-process-notifications");
}

}  // namespace
}  // namespace orvtest

#include "AgentProcessTest.moc"
