// The real OrvennaAgent process: version, banner, the exit rule, the peer check at its socket, one
// agent per data folder, the orderly stop on SIGTERM, launch maintenance, configuration changes,
// review notifications and a report written with the user's AI tool.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>
#include <future>

#include "Catalog/ReportPeriod.h"
#include "Model/Agent/PeerRequirement.h"
#include "Model/Insights/InsightsFile.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Services/Agent/AgentProtocol.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Formats/Gzip.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ListingStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "agent/AgentFixture.h"
#include "agent/AgentXPCServer.h"
#include "agent/FreedesktopNotifications.h"
#include "platform/Bubblewrap.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "platform/KeychainStore.h"
#include "support/CrashReportScript.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DataFileSupport.h"
#include "support/FakeAITools.h"
#include "support/FakeASCServer.h"
#include "support/FakeNotificationServer.h"
#include "support/KeyringSession.h"
#include "support/ListingBuilders.h"
#include "support/LocalHTTPServer.h"
#include "support/PrivateSessionBus.h"
#include "support/StandInListing.h"
#include "support/fixture/FixtureWriter.h"
#include "utils/Bundle.h"

namespace orvtest {
namespace {

using Op = orv::AgentProtocol::Op;

// "1.0.0 (<the build's number>)", as the executables of this build say it.
QString builtVersion() {
    return QStringLiteral(ORVENNA_VERSION " (") + qsw::Bundle::buildVersion() + QLatin1Char(')');
}

class AgentProcess : public ::testing::Test {
protected:
    void start(bool launchAtLogin, const QStringList& apps) {
        writeFile(data.file("config.json"), configJSON(accountID, apps, launchAtLogin));
        launch(bundleDir());
    }
    // Starts the agent of `bundle` on the data folder as it is. Nothing it does reaches the internet
    // or the desktop: the outside services point at a closed loopback port, the session bus at none.
    void launch(const QString& bundle) { launch(agent, bundle, data.path()); }
    void launch(QProcess& process, const QString& bundle, const QString& dataFolder) {
        const QString closed = "http://127.0.0.1:9";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVENNA_DATA_DIR", dataFolder);
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("XDG_CONFIG_HOME", runtime.file("config"));
        env.insert("DBUS_SESSION_BUS_ADDRESS",
                   sessionBus.isEmpty() ? "unix:path=" + runtime.file("no-bus") : sessionBus);
        env.insert("ORVENNA_ASC_BASE_URL", ascBaseURL.isEmpty() ? closed : ascBaseURL);
        for (const char* name :
             {"ORVENNA_APPSTORE_BASE_URL", "ORVENNA_OPENROUTER_BASE_URL", "ORVENNA_GOOGLE_OAUTH_BASE_URL",
              "ORVENNA_GOOGLE_ANALYTICS_BASE_URL", "ORVENNA_EXCHANGE_RATES_BASE_URL"})
            env.insert(name, closed);
        if (adjustEnvironment) adjustEnvironment(env);
        process.setProcessEnvironment(env);
        process.setProgram(bundle + "/OrvennaAgent");
        process.start();
        ASSERT_TRUE(process.waitForStarted());
    }
    // A bundle folder of the test's own: a copy of the agent beside the test's socket client under
    // the application's name, so the agent's own peer check admits the client with every right.
    QString ownBundle() {
        EXPECT_TRUE(QFile::copy(QStringLiteral(ORV_AGENT_CALL), bundle.file("Orvenna")));
        return agentBundle();
    }
    // A bundle folder of the test's own with a copy of the agent alone: no application to open.
    QString agentBundle() {
        EXPECT_TRUE(QFile::copy(bundleDir() + "/OrvennaAgent", bundle.file("OrvennaAgent")));
        return bundle.path();
    }
    // Sends the operations (name, arguments) to the agent of ownBundle() in order; answers the replies.
    QStringList call(const QList<orv::AgentProtocol::Request>& operations) {
        QProcess client;
        callAt(client, orv::AgentSocketPath::socketPath(runtime.file("Orvenna"), data.path()), operations);
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        return QString::fromUtf8(client.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    // The same at `socket`, leaving the finished client's exit and output to the caller.
    void callAt(QProcess& client, const QString& socket,
                const QList<orv::AgentProtocol::Request>& operations) {
        startCall(client, {socket}, operations);
        EXPECT_TRUE(client.waitForFinished(60000));
    }
    // Starts the client with `leading` arguments (the socket, options) and the operations; returns at
    // once.
    void startCall(QProcess& client, QStringList leading,
                   const QList<orv::AgentProtocol::Request>& operations) {
        for (const orv::AgentProtocol::Request& request : operations)
            leading << QString(orv::AgentProtocol::operation(request.op).name)
                    << QString::fromUtf8(QJsonDocument(request.args).toJson(QJsonDocument::Compact));
        client.start(bundle.file("Orvenna"), leading);
    }
    ~AgentProcess() override {
        if (agent.state() != QProcess::NotRunning) {
            agent.kill();
            agent.waitForFinished();
        }
    }
    // call() with the agent's events printed too, while this process keeps answering its own share
    // (the notification server of a test).
    QStringList callWatchingEvents(const QList<orv::AgentProtocol::Request>& operations) {
        QProcess client;
        startCall(client,
                  {orv::AgentSocketPath::socketPath(runtime.file("Orvenna"), data.path()), "--events"},
                  operations);
        EXPECT_TRUE(waitUntil([&] { return client.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        return QString::fromUtf8(client.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    QString agentLog() const { return QString::fromUtf8(readFile(data.file("agentLog.txt"))); }
    bool logHas(const QString& text, int timeoutMs = 30000) const {
        return waitUntil([&] { return agentLog().contains(text); }, timeoutMs);
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(data.file(relative)); }

    // The session bus the agent is given; none when empty.
    QString sessionBus;
    // The App Store Connect stand-in the agent is given; a closed port when empty.
    QString ascBaseURL;
    // Changes to the agent's environment after the ones above (a stand-in's address, say).
    std::function<void(QProcessEnvironment&)> adjustEnvironment;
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
    const QString socket = orv::AgentSocketPath::socketPath(runtime.file("Orvenna"), data.path());
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Agent: listening on"); }, 30000));
    const orv::PeerRequirement genuine = orv::PeerRequirement::agentService(
        orv::PeerRequirement::agentIdentifier, QFileInfo(bundleDir()).canonicalFilePath(), ::getuid());
    orv::AgentSocketClient client(genuine.peerCheck());
    QString error;
    const auto connected = client.connectToAgent(socket, 5000, &error);
    if (connected == orv::AgentSocketClient::Result::Status::replied) {
        std::optional<orv::AgentSocketClient::Result> answer;
        QObject context;
        client.request({Op::status}, 2000, &context, [&](const auto& r) { answer = r; });
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_FALSE(answer->ok());
    } else {
        EXPECT_EQ(connected, orv::AgentSocketClient::Result::Status::notReachable) << error.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Agent: refused a client"); }, 10000));
    EXPECT_EQ(agent.state(), QProcess::Running);
}

// The application's executable is not enough: a client in a PID namespace of its own runs in an AI
// tool's box, whatever it shows there. The agent refuses it with one log line; the same program
// beside the agent is answered.
TEST_F(AgentProcess, RefusesTheApplicationFromAnotherPidNamespace) {
    const orv::Bubblewrap::Probe probe = orv::Bubblewrap::probe(orv::Bubblewrap::program());
    if (!probe.works)
        GTEST_SKIP() << "bubblewrap can't make a namespace here: " << probe.reason.toStdString();
    writeFile(data.file("config.json"), configJSON(accountID, {"111"}));
    launch(ownBundle());
    ASSERT_TRUE(logHas("Agent: listening on")) << agentLog().toStdString();
    const QString socket = orv::AgentSocketPath::socketPath(runtime.file("Orvenna"), data.path());
    EXPECT_EQ(call({{Op::status, {}}}).size(), 1) << agentLog().toStdString();

    QProcess boxed;
    boxed.start(orv::Bubblewrap::program(),
                {"--unshare-user", "--unshare-pid", "--die-with-parent", "--ro-bind", "/", "/", "--dev",
                 "/dev", "--proc", "/proc", "--", bundle.file("Orvenna"), socket, "status", "{}"});
    ASSERT_TRUE(boxed.waitForFinished(60000));
    EXPECT_NE(boxed.exitCode(), 0) << boxed.readAllStandardOutput().toStdString();
    EXPECT_TRUE(boxed.readAllStandardOutput().isEmpty());
    const QString line =
        QStringLiteral("Agent: refused a client (uid %1, executable %2, in another PID namespace)")
            .arg(::getuid())
            .arg(QFileInfo(bundle.file("Orvenna")).canonicalFilePath());
    ASSERT_TRUE(logHas(line)) << agentLog().toStdString();
    EXPECT_EQ(agentLog().count(line), 1);
    EXPECT_EQ(agent.state(), QProcess::Running);
}

// Agents of two data folders in one session (the default folder's and a demo or fixture folder's)
// each listen on a socket of their own, so each folder's clients reach the agent of that folder; an
// agent refuses the hello of a client of the other folder.
TEST_F(AgentProcess, AgentsOfTwoDataFoldersInOneSessionEachServeTheirOwnFolder) {
    TempDir otherData;
    writeFile(data.file("config.json"), configJSON(accountID, {"111"}));
    writeFile(otherData.file("config.json"), configJSON(accountID, {"222"}));
    launch(ownBundle());
    ASSERT_TRUE(logHas("Agent: listening on")) << agentLog().toStdString();
    QProcess other;
    launch(other, bundle.path(), otherData.path());
    const auto otherLog = [&] { return QString::fromUtf8(readFile(otherData.file("agentLog.txt"))); };
    ASSERT_TRUE(waitUntil([&] { return otherLog().contains("Agent: listening on"); }, 30000))
        << otherLog().toStdString();

    const QString runtimeFolder = runtime.file("Orvenna");
    const struct {
        const char* name;
        QString socket;
        QString folder;
        QString trackedApp;
        QString untrackedApp;
    } agents[] = {
        {"first", orv::AgentSocketPath::socketPath(runtimeFolder, data.path()), data.path(), "111", "222"},
        {"second", orv::AgentSocketPath::socketPath(runtimeFolder, otherData.path()), otherData.path(), "222",
         "111"}};
    for (const auto& each : agents) {
        SCOPED_TRACE(each.name);
        QProcess client;
        callAt(client, each.socket,
               {{Op::hello, {{"clientVersion", "1"}, {"dataFolder", each.folder}}},
                {Op::refresh, {{"appID", each.untrackedApp}}},
                {Op::refresh, {{"appID", each.trackedApp}}}});
        ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        const QStringList replies =
            QString::fromUtf8(client.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(replies.size(), 3);
        EXPECT_TRUE(replies[1].contains(orv::AgentXPCServer::untrackedText)) << replies[1].toStdString();
        EXPECT_FALSE(replies[2].contains(orv::AgentXPCServer::untrackedText)) << replies[2].toStdString();
    }
    // A client of the second folder at the first folder's socket is turned away.
    QProcess stranger;
    callAt(stranger, agents[0].socket,
           {{Op::hello, {{"clientVersion", "1"}, {"dataFolder", otherData.path()}}}});
    EXPECT_EQ(stranger.exitCode(), 1);
    EXPECT_TRUE(stranger.readAllStandardError().contains(orv::AgentXPCServer::otherDataFolderText));
    EXPECT_EQ(agent.state(), QProcess::Running);
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

// Every entry below `folder` (hidden ones too), one line each: path, mode, size, modification time.
std::string folderSnapshot(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) continue;
        entries.append(QStringLiteral("%1 %2 %3 %4.%5")
                           .arg(path.mid(folder.size()))
                           .arg(info.st_mode, 0, 8)
                           .arg(info.st_size)
                           .arg(info.st_mtim.tv_sec)
                           .arg(info.st_mtim.tv_nsec));
    }
    entries.sort();
    return entries.join('\n').toStdString();
}

// Whether every thread of the process has stopped (a SIGSTOP is delivered after kill() returns).
bool allThreadsStopped(qint64 pid) {
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    int seen = 0;
    while (tasks.hasNext()) {
        const QByteArray stat = readFile(tasks.next() + "/stat");
        // "pid (name) state ...": the name may hold blanks and parentheses, the state follows the last ')'.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0 || close + 2 >= stat.size() || stat.at(close + 2) != 'T') return false;
        ++seen;
    }
    return seen > 0;
}

// A second agent on the same data folder leaves at once with one line and changes nothing there,
// started in the same runtime folder or in another one (cron, su, a second login). The first is held
// still meanwhile (SIGSTOP), so whatever changes in the folder is the second one's doing.
TEST_F(AgentProcess, ASecondAgentOnTheSameDataFolderLeavesWithoutTouchingIt) {
    start(true, {});
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Agent: listening on"); }, 30000));
    ASSERT_EQ(::kill(pid_t(agent.processId()), SIGSTOP), 0);
    ASSERT_TRUE(waitUntil([&] { return allThreadsStopped(agent.processId()); }));
    TempDir otherRuntime;
    struct Case {
        const char* name;
        QString runtimeFolder;
    };
    for (const Case& c : {Case{"the same runtime folder", runtime.path()},
                          Case{"another runtime folder", otherRuntime.path()}}) {
        SCOPED_TRACE(c.name);
        const std::string before = folderSnapshot(data.path());
        QProcess second;
        QProcessEnvironment env = agent.processEnvironment();
        env.insert("XDG_RUNTIME_DIR", c.runtimeFolder);
        second.setProcessEnvironment(env);
        second.start(bundleDir() + "/OrvennaAgent");
        const bool finished = second.waitForFinished(30000);
        const std::string after = folderSnapshot(data.path());
        if (!finished) {
            second.kill();
            second.waitForFinished();
        }
        ASSERT_TRUE(finished) << "the second agent kept running";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
        const QStringList lines =
            QString::fromUtf8(second.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.first().contains("Agent: another agent is running for this data folder; exiting"))
            << lines.first().toStdString();
        EXPECT_EQ(after, before);
        EXPECT_FALSE(
            QFileInfo::exists(orv::AgentSocketPath::socketPath(otherRuntime.file("Orvenna"), data.path())));
    }
    ::kill(pid_t(agent.processId()), SIGCONT);
    EXPECT_EQ(agentLog().count("launched ====="), 1);
    EXPECT_EQ(agent.state(), QProcess::Running);
}

// systemd's stop and Ctrl-C at a terminal end an idle agent with status 0 and one line saying which;
// its socket goes with it.
TEST_F(AgentProcess, StopSignalsEndTheAgentWithStatusZero) {
    const QString socket = orv::AgentSocketPath::socketPath(runtime.file("Orvenna"), data.path());
    for (const auto& [number, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        const qsizetype listened = agentLog().count("Agent: listening on");
        start(true, {});
        ASSERT_TRUE(waitUntil([&] { return agentLog().count("Agent: listening on") > listened; }, 30000));
        ASSERT_EQ(::kill(pid_t(agent.processId()), number), 0);
        ASSERT_TRUE(agent.waitForFinished(30000));
        EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(agent.exitCode(), 0);
        EXPECT_EQ(agentLog().count(QStringLiteral("Agent: %1 received; stopping").arg(name)), 1);
        EXPECT_FALSE(QFileInfo::exists(socket));
    }
}

constexpr const char* agentKeyringFlag = "ORV_AGENT_KEYRING_SESSION";

// One ongoing request with the crash report and two daily instances; the second instance's segment
// is held back until `release` is ready.
void scriptSlowSync(FakeASCServer& asc, const std::shared_future<void>& release) {
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const auto day = [&](int back) { return today.addDays(-back).toString(Qt::ISODate); };
    asc.set("POST", "/v1/analyticsReportRequests", FakeASCServer::error(409, "STATE_ERROR"));
    scriptCrashReport(asc, "111",
                      {{"inst-a", day(2), day(3) + "\tiPhone\t3\t1\n"},
                       {"inst-b", day(1), day(2) + "\tiPhone\t3\t1\n", release}});
}

QString integrityOf(const QString& database) {
    sqlite3* db = nullptr;
    QString result;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// Runs inside the private keyring session the next test starts (the agent reads the account's key
// there); skipped on its own. systemd's stop arrives while a report download hangs: the agent logs
// it, cancels the sync, rolls its transaction back, closes the database and exits with status 0.
TEST(AgentProcessStop, InnerSIGTERMMidSync) {
    if (!KeyringSession::inside(agentKeyringFlag)) GTEST_SKIP() << "runs inside a private session";
    std::promise<void> release;
    FakeASCServer asc;
    scriptSlowSync(asc, release.get_future().share());
    TempDir data;
    TempDir runtime;
    TempDir config;
    const QUuid accountID = QUuid::createUuid();
    orv::KeychainStore::apiKeys().set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(accountID));
    writeFile(data.file("config.json"), configJSON(accountID, {"111"}, true));

    QProcess agent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ORV_TESTING");
    env.insert("ORVENNA_DATA_DIR", data.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("XDG_CONFIG_HOME", config.path());
    for (const char* service : {"ORVENNA_APPSTORE_BASE_URL", "ORVENNA_EXCHANGE_RATES_BASE_URL",
                                "ORVENNA_GOOGLE_OAUTH_BASE_URL", "ORVENNA_GOOGLE_ANALYTICS_BASE_URL"})
        env.insert(service, "http://127.0.0.1:9");
    env.insert("ORVENNA_ASC_BASE_URL", asc.baseURL().toString());
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    agent.setProcessEnvironment(env);
    agent.start(bundleDir() + "/OrvennaAgent");
    ASSERT_TRUE(agent.waitForStarted());
    const auto agentLog = [&] { return QString::fromUtf8(readFile(data.file("agentLog.txt"))); };
    const bool midSync = waitUntil([&] { return !asc.requests("GET", "/segments/inst-b").empty(); }, 60000);
    if (midSync) ::kill(pid_t(agent.processId()), SIGTERM);
    const bool stopped = agent.waitForFinished(30000);
    if (!stopped) agent.kill();
    release.set_value();
    if (!stopped) agent.waitForFinished();
    ASSERT_TRUE(midSync) << agentLog().toStdString();
    ASSERT_TRUE(stopped) << "the agent did not stop: " << agentLog().toStdString();
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent.exitCode(), 0);
    EXPECT_TRUE(agentLog().contains("Agent: SIGTERM received; stopping")) << agentLog().toStdString();

    // Closed: the write-ahead log emptied (kept for readers that cannot write the folder); whole; and
    // nothing of the cut-off sync in it.
    const QString database = data.file("cache/instances/111/analytics.sqlite");
    ASSERT_TRUE(QFileInfo::exists(database)) << agentLog().toStdString();
    EXPECT_EQ(QFileInfo(database + "-wal").size(), 0);
    EXPECT_EQ(integrityOf(database), "ok");
    orv::AnalyticsStore analytics(orvtest::dataFile(database), true);
    EXPECT_TRUE(analytics.dailyTotals("App Crashes").days.empty());
}

TEST(AgentProcessStop, SIGTERMMidSyncEndsInAnOrderlyStop) {
    if (KeyringSession::inside(agentKeyringFlag)) GTEST_SKIP();
    KeyringSession::run(agentKeyringFlag, {QStringLiteral("AgentProcessStop.InnerSIGTERMMidSync")}, 180000);
}

// configJSON() of the app 111 with the account's vendor number, which starts the sales import.
QByteArray configWithVendorNumber(const QUuid& accountID, const QString& vendor) {
    QJsonObject config = QJsonDocument::fromJson(configJSON(accountID, {"111"})).object();
    QJsonArray accounts = config["accounts"].toArray();
    QJsonObject account = accounts.first().toObject();
    account["vendorNumber"] = vendor;
    accounts[0] = account;
    config["accounts"] = accounts;
    return QJsonDocument(config).toJson();
}

// Runs inside the private keyring session the next test starts. systemd's stop arrives while the
// sales import waits on a request that the stand-in holds back (a day's report, or the exchange
// rates once every report is in): the agent ends the request and exits at once, long before the
// stand-in would answer, and leaves no file half-written, no rates saved and no projection made.
TEST_F(AgentProcess, InnerSIGTERMDuringTheSalesImport) {
    if (!KeyringSession::inside(agentKeyringFlag)) GTEST_SKIP() << "runs inside a private session";
    const QString vendor = QStringLiteral("85012345");
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const QString yesterday = today.addDays(-1).toString(Qt::ISODate);
    const std::string ratesPath =
        "/v1/" + today.addDays(-365).toString(Qt::ISODate).toStdString() + ".." + yesterday.toStdString();
    struct Case {
        const char* name;
        std::string held;
        // Whether the import state leaves yesterday's sales report to ask for.
        bool reportOpen;
    };
    for (const Case& c : {Case{"a report request", "/v1/salesReports", true},
                          Case{"the exchange-rate request", ratesPath, false}}) {
        SCOPED_TRACE(c.name);
        FakeASCServer asc;
        std::promise<void> release;
        FakeASCServer::Answer held = FakeASCServer::json(200, {{"rates", QJsonObject{}}});
        held.gate = release.get_future().share();
        asc.set("GET", c.held, held);
        asc.set("GET", "/v1/salesReports", c.reportOpen ? held : FakeASCServer::error(404, "NOT_FOUND"));

        for (const TempDir* folder : {&data, &bundle}) {
            QDir(folder->path()).removeRecursively();
            QDir().mkpath(folder->path());
        }
        writeFile(data.file("config.json"), configJSON(accountID, {"111"}));
        // Every day of the year answered already but (for the first case) yesterday's sales report.
        QJsonObject empty;
        for (const char* kind : {"sales", "subscription", "subscriptionEvent"}) {
            QJsonArray days;
            for (int back = 1; back <= 365; ++back)
                if (!(c.reportOpen && back == 1 && QByteArray(kind) == "sales"))
                    days.append(today.addDays(-back).toString(Qt::ISODate));
            empty[kind] = days;
        }
        const QString stateFile =
            data.file("sales-reports/" + accountID.toString(QUuid::WithoutBraces).toUpper() + "/state.json");
        QDir().mkpath(QFileInfo(stateFile).absolutePath());
        writeFile(stateFile, QJsonDocument(QJsonObject{{"vendorNumber", vendor},
                                                       {"emptyDays", empty},
                                                       {"goneDays", QJsonObject{}}})
                                 .toJson(QJsonDocument::Compact));
        orv::KeychainStore::apiKeys().set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(accountID));

        sessionBus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        adjustEnvironment = [&](QProcessEnvironment& env) {
            env.remove("ORV_TESTING");
            env.insert("ORVENNA_ASC_BASE_URL", asc.baseURL().toString());
            env.insert("ORVENNA_EXCHANGE_RATES_BASE_URL", asc.baseURL().toString());
        };
        launch(ownBundle());
        ASSERT_TRUE(logHas("Agent: listening on")) << agentLog().toStdString();
        // The vendor number arrives as the application sends it: the changed configuration starts
        // the sales pass two seconds later.
        writeFile(data.file("config.json"), configWithVendorNumber(accountID, vendor));
        call({{Op::configDidChange, {}}});
        const bool waiting = waitUntil([&] { return !asc.requests("GET", c.held).empty(); }, 60000);
        if (waiting) ::kill(pid_t(agent.processId()), SIGTERM);
        // The stand-in holds its answer for good: only an agent that ends the request gets out.
        const bool stopped = agent.waitForFinished(10000);
        if (!stopped) agent.kill();
        release.set_value();
        if (!stopped) agent.waitForFinished();
        ASSERT_TRUE(waiting) << agentLog().toStdString();
        EXPECT_TRUE(stopped) << "the agent did not stop: " << agentLog().toStdString();
        EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit) << agent.readAllStandardError().toStdString();
        EXPECT_EQ(agent.exitCode(), 0);
        EXPECT_EQ(asc.requests("GET", c.held).size(), 1u);
        // Stopped during a report, the import asks for nothing after it (no exchange rates).
        if (c.reportOpen) {
            EXPECT_TRUE(asc.requests("GET", ratesPath).empty());
        }

        EXPECT_FALSE(exists("exchange-rates.json"));
        EXPECT_FALSE(exists("sales-metrics/111.json"));
        EXPECT_TRUE(QJsonDocument::fromJson(readFile(stateFile)).isObject());
        QDirIterator files(data.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) EXPECT_FALSE(files.next().contains(".tmp")) << files.filePath().toStdString();
    }
}

TEST(AgentProcessStop, SIGTERMDuringTheSalesImportEndsAtOnce) {
    if (KeyringSession::inside(agentKeyringFlag)) GTEST_SKIP();
    KeyringSession::run(agentKeyringFlag, {QStringLiteral("AgentProcess.InnerSIGTERMDuringTheSalesImport")},
                        180000);
}

// An outside service as a stalled network leaves it: it takes every request and never answers (each
// handler holds until the service goes).
class StalledService {
public:
    StalledService() {
        const auto hold = m_http.recording(
            [this](const httplib::Request&, httplib::Response&) { m_http.holdUntilReleased(); });
        m_http.server().Get(".*", hold);
        m_http.server().Post(".*", hold);
        m_http.start();
    }
    QString url() const { return m_http.url().toString(); }
    // Whether a request whose path and query hold `part` has arrived.
    bool asked(const std::string& part) const { return targets().find(part) != std::string::npos; }
    // The paths and queries asked for so far, one a line.
    std::string targets() const {
        std::string all;
        for (const auto& request : m_http.requests()) all += request.target + "\n";
        return all;
    }

private:
    LocalHTTPServer m_http;
};

// Runs inside the private keyring session the next test starts. systemd's stop arrives while an
// outside service holds the answer to the agent's request: whichever part of the agent asked, the
// request ends and the agent exits at once, far sooner than any of its HTTP limits would end the
// request (the shortest, the App Store's, waits 10 s for a byte).
TEST_F(AgentProcess, InnerSIGTERMWhileAServiceHoldsItsAnswer) {
    if (!KeyringSession::inside(agentKeyringFlag)) GTEST_SKIP() << "runs inside a private session";
    constexpr int exitBoundMs = 5000;
    struct Row {
        const char* name;
        // The service that stalls; every other one is a closed port.
        const char* stalled;
        // A part of the request in flight's path.
        std::string asked;
        // What the application sends once the agent listens; none: the agent's own schedule asks.
        QList<orv::AgentProtocol::Request> operations;
        // The account's vendor number arrives first (the sales import follows the changed
        // configuration).
        bool vendorNumber = false;
    };
    const char* asc = "ORVENNA_ASC_BASE_URL";
    const char* appStore = "ORVENNA_APPSTORE_BASE_URL";
    const QJsonObject app{{"appID", "111"}};
    const Row rows[] = {
        {"the start-up refresh's sync", asc, "/analyticsReportRequests", {}},
        {"the ratings lookup", appStore, "/lookup?id=111", {{Op::refreshRatings, app}}},
        {"the version history after a failed refresh", appStore, "/api/apps/v1/catalog/", {}},
        // The reviews scheduler's first check comes a minute after the start.
        {"the reviews check", asc, "/customerReviews", {}},
        {"a reviews read", asc, "/customerReviews", {{Op::refreshReviews, app}}},
        {"a listing read", asc, "/v1/apps/111?", {{Op::refreshListing, app}}},
        {"a history request", asc, "/analyticsReportRequests", {{Op::requestBackfill, app}}},
        {"the sales import", asc, "/v1/salesReports", {{Op::configDidChange, {}}}, true},
    };
    const QString agentCopy = ownBundle();
    sessionBus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    orv::KeychainStore::apiKeys().set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(accountID));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StalledService stalled;
        TempDir folder;
        writeFile(folder.file("config.json"), configJSON(accountID, {"111"}));
        adjustEnvironment = [&](QProcessEnvironment& env) {
            env.remove("ORV_TESTING");
            env.insert("XDG_CONFIG_HOME", folder.file("settings"));
            env.insert(row.stalled, stalled.url());
        };
        QProcess stopping;
        launch(stopping, agentCopy, folder.path());
        const auto log = [&] { return QString::fromUtf8(readFile(folder.file("agentLog.txt"))); };
        ASSERT_TRUE(waitUntil([&] { return log().contains("Agent: listening on"); }, 60000))
            << log().toStdString();
        if (row.vendorNumber)
            writeFile(folder.file("config.json"), configWithVendorNumber(accountID, "85012345"));
        QProcess asking;
        if (!row.operations.isEmpty())
            startCall(asking, {orv::AgentSocketPath::socketPath(runtime.file("Orvenna"), folder.path())},
                      row.operations);
        const bool inFlight = waitUntil([&] { return stalled.asked(row.asked); }, 120000);
        if (inFlight) ::kill(pid_t(stopping.processId()), SIGTERM);
        const bool stopped = stopping.waitForFinished(exitBoundMs);
        if (!stopped) {
            stopping.kill();
            stopping.waitForFinished();
        }
        if (!row.operations.isEmpty()) asking.waitForFinished();
        ASSERT_TRUE(inFlight) << stalled.targets() << log().toStdString();
        EXPECT_TRUE(stopped) << "the agent did not stop: " << log().toStdString();
        EXPECT_EQ(stopping.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(stopping.exitCode(), 0);
        EXPECT_TRUE(log().contains("Agent: SIGTERM received; stopping"));
    }
}

TEST(AgentProcessStop, SIGTERMEndsTheAgentWhileAServiceHoldsItsAnswer) {
    if (KeyringSession::inside(agentKeyringFlag)) GTEST_SKIP();
    KeyringSession::run(agentKeyringFlag,
                        {QStringLiteral("AgentProcess.InnerSIGTERMWhileAServiceHoldsItsAnswer")}, 600000);
}

// Runs inside the private keyring session the next test starts. A tool inside the AI box can load
// its own code into the real orvenna-mcp (LD_PRELOAD) and make it send anything. The agent knows the
// peer by its executable: hello, status and the listing read are answered; the dismissal, backfill,
// refresh, configuration change and quit are each refused with one log line and do nothing: the
// insight cards and report documents stay, App Store Connect is not asked, the agent keeps running.
TEST_F(AgentProcess, InnerTheMCPServerIsAnsweredOnlyItsReads) {
    if (!KeyringSession::inside(agentKeyringFlag)) GTEST_SKIP() << "runs inside a private session";
    orvfixture::FixtureWriter::Options options;
    options.apps = 1;
    options.days = 14;
    options.lastDay = QDate::currentDate().addDays(-1);
    options.events = 0;
    options.insights = true;
    const orv::TrackedApp app = orvfixture::FixtureWriter::write(data.path(), options).apps.first();
    // No refresh of the agent's own: a sync or backfill request at the stand-in would be the peer's.
    QJsonObject config = QJsonDocument::fromJson(readFile(data.file("config.json"))).object();
    QJsonObject settings = config["settings"].toObject();
    settings["refreshIntervalSeconds"] = 0;
    config["settings"] = settings;
    writeFile(data.file("config.json"), QJsonDocument(config).toJson());
    orv::KeychainStore::apiKeys().set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(app.accountID));
    FakeASCServer asc;
    StandInListing listing(StandInListing::liveInOneVersion(app.id, app.name, "Edit photos."));
    listing.serve(asc);
    ascBaseURL = asc.baseURL().toString();
    sessionBus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    launch(bundleDir());
    ASSERT_TRUE(logHas("Agent: listening on")) << agentLog().toStdString();

    // The shipped MCP server with the tool's code in it, each time on one connection to the agent.
    const QString socket = orv::AgentSocketPath::socketPath(runtime.file("Orvenna"), data.path());
    const auto callAsTheMCPServer = [&](const QList<orv::AgentProtocol::Request>& operations) {
        QStringList requests;
        for (const orv::AgentProtocol::Request& request : operations)
            requests << QString::fromUtf8(orv::AgentProtocol::encodeRequest(requests.size() + 1, request))
                            .trimmed();
        QProcess mcp;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", ORV_PEER_PRELOAD);
        // The sanitizers' build refuses a library preloaded before its runtime unless told not to.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        env.insert("ORV_PRELOAD_SOCKET", socket);
        env.insert("ORV_PRELOAD_REQUESTS", requests.join('\n'));
        mcp.setProcessEnvironment(env);
        mcp.start(bundleDir() + "/orvenna-mcp", QStringList());
        EXPECT_TRUE(mcp.waitForFinished(60000));
        EXPECT_EQ(mcp.exitCode(), 0) << mcp.readAllStandardError().toStdString();
        QList<QJsonObject> answers;
        for (const QByteArray& line : mcp.readAllStandardOutput().split('\n'))
            if (!line.isEmpty()) answers << QJsonDocument::fromJson(line).object();
        return answers;
    };
    const QJsonObject appArgs{{"appID", app.id}};
    const QList<QJsonObject> reads =
        callAsTheMCPServer({{Op::hello, {{"clientVersion", "1"}, {"dataFolder", data.path()}}},
                            {Op::status, {}},
                            {Op::refreshListing, appArgs}});
    ASSERT_EQ(reads.size(), 3) << agentLog().toStdString();
    EXPECT_TRUE(reads[0]["reply"].toObject().contains("agentVersion")) << agentLog().toStdString();
    EXPECT_TRUE(reads[1]["reply"].toObject().contains("agentVersion"));
    EXPECT_TRUE(reads[2].contains("reply") && reads[2]["reply"].isNull())
        << QJsonDocument(reads[2]).toJson().toStdString();
    EXPECT_FALSE(asc.requests("GET", "/v1/apps/" + app.id.toStdString() + "/appStoreVersions").empty());

    // The folder as the reads left it (the listing read reviews the fresh listing).
    const QString insightsFile = data.file("insights/" + app.id + ".json");
    const QByteArray insights = readFile(insightsFile);
    QJsonArray ids;
    for (const orv::Insight& card : orv::json::decodeDocument<orv::InsightsFile>(insights).insights)
        ids.append(card.id());
    ASSERT_GE(ids.size(), 20);
    const std::string reports = folderSnapshot(data.file("reports"));
    ASSERT_EQ(QDir(data.file("reports/" + app.id)).entryList(QDir::Files).size(), 3);
    // The configuration no longer tracks the app: followed, the change would sweep away its state.
    QJsonObject untracked = config;
    untracked["apps"] = QJsonArray();
    writeFile(data.file("config.json"), QJsonDocument(untracked).toJson());
    const QStringList refused{"dismissInsights", "requestBackfill", "refreshAll", "configDidChange", "quit"};
    const QList<QJsonObject> answers =
        callAsTheMCPServer({{Op::dismissInsights, {{"appID", app.id}, {"insightIDs", ids}}},
                            {Op::requestBackfill, appArgs},
                            {Op::refreshAll, {}},
                            {Op::configDidChange, {}},
                            {Op::quit, {}},
                            {Op::status, {}}});
    ASSERT_EQ(answers.size(), 6) << agentLog().toStdString();
    for (int i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].toStdString());
        EXPECT_EQ(answers[i]["error"].toString(), orv::AgentProtocol::refusedText);
        const QString line = "Agent: refused operation " + refused[i] + " from the MCP server";
        EXPECT_TRUE(logHas(line));
        EXPECT_EQ(agentLog().count(line), 1);
    }
    EXPECT_TRUE(answers[5]["reply"].toObject().contains("agentVersion"));

    EXPECT_EQ(readFile(insightsFile), insights);
    EXPECT_EQ(folderSnapshot(data.file("reports")), reports);
    EXPECT_FALSE(agentLog().contains("dropping orphaned state")) << agentLog().toStdString();
    for (const auto& request : asc.requests()) {
        EXPECT_NE(request.method, "POST") << request.path;
        EXPECT_EQ(request.path.find("analyticsReportRequests"), std::string::npos) << request.path;
    }
    EXPECT_EQ(agent.state(), QProcess::Running);
}

TEST(AgentProcessPeers, TheMCPServerIsAnsweredOnlyItsReadsWhateverItSends) {
    if (KeyringSession::inside(agentKeyringFlag)) GTEST_SKIP();
    KeyringSession::run(agentKeyringFlag,
                        {QStringLiteral("AgentProcess.InnerTheMCPServerIsAnsweredOnlyItsReads")}, 180000);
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
        orv::AnalyticsStore analytics(orvtest::dataFile(data.file("cache/instances/111/analytics.sqlite")),
                                      true);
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
    const QList<orv::AgentProtocol::Request> saved{{Op::configDidChange, {}}, {Op::status, {}}};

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
    EXPECT_TRUE(logHas("Agent: dropping orphaned state for app-")) << agentLog().toStdString();
    EXPECT_FALSE(agentLog().contains("operation configDidChange failed")) << agentLog().toStdString();
    // And a repeated save of that configuration changes nothing again: what an untracked app left
    // since stays. (The sweep runs before the reply; its log lines are written behind it.)
    writeFile(data.file("reviews/888.json"), "{}");
    ASSERT_EQ(call(saved).size(), 2);
    EXPECT_TRUE(exists("reviews/888.json"));
}

// Every part main() builds is given to the program: the schedulers, the App Store Connect work, the
// notifications and the refresh's follow-ups answer through the socket and the log, none with the
// stand-in's "not available". (No key in the keyring: the App Store Connect parts fail for that.)
TEST_F(AgentProcess, EveryPartIsWiredIntoTheShippedAgent) {
    writeFile(data.file("config.json"), configJSON(accountID, {"111"}));
    launch(ownBundle());
    ASSERT_TRUE(logHas("Agent: listening on")) << agentLog().toStdString();
    const QJsonObject app{{"appID", "111"}};
    const QStringList replies = call({{Op::refreshRatings, app},
                                      {Op::status, {}},
                                      {Op::refreshReviews, app},
                                      {Op::refreshListing, app},
                                      {Op::requestBackfill, app},
                                      {Op::requestNotificationAuthorization, {}}});
    ASSERT_EQ(replies.size(), 6) << agentLog().toStdString();
    const auto reply = [&](int i) {
        return QJsonDocument::fromJson(replies[i].toUtf8()).object().value("reply");
    };
    // The ratings scheduler took the request.
    EXPECT_EQ(reply(1).toObject().value("ratingsFetch").toObject().value("appID").toString(), "111")
        << replies[1].toStdString();
    for (int i : {2, 3, 4}) {
        EXPECT_FALSE(replies[i].contains("available in this version")) << replies[i].toStdString();
        EXPECT_TRUE(replies[i].contains(QStringLiteral("The keyring isn\u2019t available.")))
            << replies[i].toStdString();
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
    FakeNotificationServer server(bus.address);
    ASSERT_TRUE(server.isServing());
    const QString shown = runtime.path() + "/Orvenna/shown-notifications.json";
    writeFile(shown, R"({"reviews.111":{"id":41,"userInfo":{"appID":"111","destination":"reviews"}}})");
    writeFile(data.file("config.json"), configJSON(accountID, {"111"}));
    sessionBus = bus.address;
    launch(agentBundle());  // no application beside this agent: opening it only logs
    ASSERT_TRUE(logHas("Agent: listening on")) << agentLog().toStdString();

    const auto signal = [&](const char* name, const QVariant& second) { server.send(name, 41u, second); };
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
}

// The insight review as the user meets it: after a sync the app's listing findings are in its
// insights file, the log says how many, one desktop notification names the app and the socket tells
// every client; a sync that finds nothing new writes, logs and notifies nothing.
TEST_F(AgentProcess, ReviewsAnAppAfterItsSyncAndTellsOnlyWhatIsNew) {
    PrivateSessionBus bus;
    if (bus.address.isEmpty()) GTEST_SKIP() << "no private D-Bus session bus could be started";
    FakeNotificationServer server(bus.address);
    ASSERT_TRUE(server.isServing());
    FakeASCServer asc;
    ascBaseURL = asc.baseURL().toString();
    sessionBus = bus.address;
    writeFile(data.file("config.json"), configJSON(accountID, {"111"}));
    launch(ownBundle());
    // The first sweep's review finds nothing stored about the app yet.
    ASSERT_TRUE(logHas("Refresh sweep: all 1 app(s) failed")) << agentLog().toStdString();
    EXPECT_FALSE(exists("insights/111.json"));

    orv::ListingStore(orv::DataPaths(data.path()))
        .save(listingWithFourFindings("111", QDateTime::currentDateTimeUtc()), "111");

    const QJsonObject app{{"appID", "111"}};
    const QJsonObject hello{{"clientVersion", "test"}};  // a client that says hello hears the events
    const QStringList lines = callWatchingEvents({{Op::hello, hello}, {Op::refresh, app}});
    EXPECT_FALSE(lines.filter("insightsDidChange").filter("111").isEmpty()) << lines.join('\n').toStdString();
    const orv::InsightsFile file =
        orv::json::decodeDocument<orv::InsightsFile>(readFile(data.file("insights/111.json")));
    QStringList kinds;
    for (const orv::Insight& insight : file.insights) kinds.append(insight.rawKind);
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"descriptionShort", "keywordFieldHasRoom", "keywordSpaces",
                                  "subtitleRepeatsTitle"}));
    for (const orv::Insight& insight : file.insights) {
        if (insight.rawKind != "keywordFieldHasRoom") continue;
        EXPECT_TRUE(insight.detail.contains("- German (Germany): 40 of 100 characters used."))
            << insight.detail.toStdString();
    }
    EXPECT_EQ(agentLog().count("Insight review: recorded 4 insight(s) for app-"), 1)
        << agentLog().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !server.shown.isEmpty(); }, 30000));
    EXPECT_EQ(server.summaries(), QStringList{"App 111"});

    // A second sync with nothing new.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
    {
        QFile insights(data.file("insights/111.json"));
        ASSERT_TRUE(insights.open(QIODevice::ReadWrite));
        ASSERT_TRUE(insights.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QStringList again = callWatchingEvents({{Op::hello, hello}, {Op::refresh, app}});
    EXPECT_TRUE(again.filter("insightsDidChange").isEmpty()) << again.join('\n').toStdString();
    EXPECT_EQ(QFileInfo(data.file("insights/111.json")).lastModified(), old);
    EXPECT_EQ(agentLog().count("Insight review: recorded"), 1);
    drainEvents();
    EXPECT_EQ(server.shown.size(), 1);
}

// A report asked for through the socket, written by the user's AI tool (the stand-in, the only
// "claude" the agent finds): the last closed week's document with its "At a Glance" block and the
// compiled chart, the report card in the insights file, and the stored status naming the tool. The
// MCP server the tool starts is answered with the default settings: the agent confirms its own run's
// launch.
TEST_F(AgentProcess, WritesTheLastClosedWeeksReportWithTheUsersAITool) {
    FakeAITools tools;
    TempDir home;
    ASSERT_TRUE(QDir().mkpath(home.file(".local/bin")));
    ASSERT_TRUE(QFile::link(FakeAITools::toolPath(), home.file(".local/bin/claude")));
    const QString answer = QString::fromUtf8(
        "Downloads held steady.\n\n"
        "# App 111 \u2014 Weekly Report\n\n"
        "## Summary\n\nA steady week.\n\n"
        "```orvenna-chart\n{\"type\":\"line\",\"metric\":\"totalDownloads\"}\n```\n");
    const QJsonObject result{{"type", "result"},
                             {"is_error", false},
                             {"result", answer},
                             {"usage", QJsonObject{{"input_tokens", 900}, {"output_tokens", 40}}}};
    // The stand-in reads its escapes: the JSON text's own backslashes are written doubled.
    QString line = QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
    line.replace("\\", "\\\\");
    tools.setScenario("call\n read-all\n start-mcp list_apps {}\n out " + line + "\n");
    adjustEnvironment = [&](QProcessEnvironment& env) {
        env = tools.environment(env);
        env.insert("HOME", home.path());
        env.insert("PATH", tools.binFolder() + ":" + env.value("PATH"));
    };

    // Days of the app through yesterday, so the week before this one is closed and reported.
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    const orv::ReportPeriod week = orv::ReportPeriod::lastComplete(orv::ReportCadence::weekly, today);
    orv::AppMetricsFile metrics;
    const qint64 yesterday = orv::DayMath::dayNumber(today) - 1;
    for (qint64 day = yesterday - 40; day <= yesterday; ++day)
        metrics.daily[orv::DayMath::dayString(day)] =
            dayMetrics({{"firstTimeDownloads", 10 + double(day % 7)}, {"pageViews", 100}});
    metrics.generatedAt = QDateTime::currentDateTimeUtc();
    writeFile(data.file("metrics/111.json"), orv::json::writeDocument(metrics.toJson()));
    QJsonObject config = QJsonDocument::fromJson(configJSON(accountID, {"111"})).object();
    QJsonObject settings = config["settings"].toObject();
    settings["aiBackend"] = "claude";
    config["settings"] = settings;
    writeFile(data.file("config.json"), QJsonDocument(config).toJson());
    ASSERT_TRUE(QFile::copy(bundleDir() + "/orvenna-mcp", bundle.file("orvenna-mcp")));
    launch(ownBundle());
    ASSERT_TRUE(logHas("Agent: listening on")) << agentLog().toStdString();

    const QStringList replies =
        call({{Op::generateReport, QJsonObject{{"appID", "111"}, {"cadence", "weekly"}}}});
    ASSERT_EQ(replies, QStringList{"{\"reply\":null}"}) << agentLog().toStdString();
    ASSERT_EQ(tools.runs().size(), 1);
    const QList<QJsonObject> called = tools.log("mcp-call");
    ASSERT_EQ(called.size(), 1) << agentLog().toStdString();
    EXPECT_FALSE(called[0].value("isError").toBool()) << QJsonDocument(called[0]).toJson().toStdString();
    EXPECT_TRUE(called[0].value("text").toString().contains("App 111"));
    EXPECT_TRUE(tools.stdinLines().join('\n').contains(week.start)) << "the digest names the week";

    const orv::InsightsFile file =
        orv::json::decodeDocument<orv::InsightsFile>(readFile(data.file("insights/111.json")));
    ASSERT_EQ(file.insights.size(), 1);
    const orv::Insight& card = file.insights.first();
    EXPECT_EQ(card.rawKind, "weeklyReport");
    EXPECT_EQ(card.day, week.end);
    EXPECT_EQ(card.title, week.title());
    EXPECT_TRUE(card.title.startsWith("Weekly report: ")) << card.title.toStdString();
    EXPECT_EQ(card.detail, "Downloads held steady.");

    const QString document =
        QString::fromUtf8(readFile(data.file("reports/111/weeklyReport_" + week.end + ".md")));
    EXPECT_TRUE(document.startsWith("# App 111 \u2014 Weekly Report\n")) << document.toStdString();
    // The "At a Glance" block right under the heading, and the chart request compiled into points.
    EXPECT_TRUE(document.contains("Weekly Report\n\n```orvenna-highlights\n{\"cadence\":\"weekly\""))
        << document.toStdString();
    EXPECT_TRUE(document.contains("\"kind\":\"line\",\"metric\":\"totalDownloads\",\"points\":["))
        << document.toStdString();
    EXPECT_TRUE(document.contains("## Summary\n\nA steady week.")) << document.toStdString();

    const QJsonObject status =
        QJsonDocument::fromJson(readFile(data.file("reports/111/.status-weekly.json"))).object();
    EXPECT_TRUE(status.value("error").toString().isEmpty()) << QJsonDocument(status).toJson().toStdString();
    EXPECT_EQ(status.value("backend").toString(), "Claude Code");
    // The tool's usage is booked.
    EXPECT_TRUE(readFile(data.file("ai-usage/agent.json")).contains("940")) << "input and output tokens";
    EXPECT_TRUE(agentLog().contains("Reports: weekly report ready for app-")) << agentLog().toStdString();
    EXPECT_EQ(agent.state(), QProcess::Running);
}

}  // namespace
}  // namespace orvtest
