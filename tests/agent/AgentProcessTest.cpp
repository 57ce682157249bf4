// The real OrvennaAgent process: version, banner, the exit rule, the peer check at its socket, one
// agent per data folder, and the orderly stop on SIGTERM.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <future>

#include "Model/Agent/PeerRequirement.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Formats/Gzip.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "agent/AgentFixture.h"
#include "platform/KeychainStore.h"
#include "support/DataFileSupport.h"
#include "support/FakeASCServer.h"
#include "support/KeyringSession.h"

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

// A second agent on the same data folder leaves at once with one line and changes nothing there. The
// first is held still meanwhile (SIGSTOP), so whatever changes in the folder is the second one's doing.
TEST_F(AgentProcess, ASecondAgentOnTheSameDataFolderLeavesWithoutTouchingIt) {
    start(true, {});
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Agent: listening on"); }, 30000));
    ASSERT_EQ(::kill(pid_t(agent.processId()), SIGSTOP), 0);
    ASSERT_TRUE(waitUntil([&] { return allThreadsStopped(agent.processId()); }));
    const std::string before = folderSnapshot(data.path());

    QProcess second;
    second.setProcessEnvironment(agent.processEnvironment());
    second.start(bundleDir() + "/OrvennaAgent");
    const bool finished = second.waitForFinished(30000);
    const std::string after = folderSnapshot(data.path());
    ::kill(pid_t(agent.processId()), SIGCONT);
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
    EXPECT_EQ(agentLog().count("launched ====="), 1);
    EXPECT_EQ(agent.state(), QProcess::Running);
}

// systemd's stop and Ctrl-C at a terminal end an idle agent with status 0 and one line saying which;
// its socket goes with it.
TEST_F(AgentProcess, StopSignalsEndTheAgentWithStatusZero) {
    const QString socket = runtime.path() + "/Orvenna/" + orv::AgentSocketPath::serviceName;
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
    const auto resource = FakeASCServer::resource;
    const QDate today = QDateTime::currentDateTimeUtc().date();
    asc.set("POST", "/v1/analyticsReportRequests", FakeASCServer::error(409, "STATE_ERROR"));
    asc.set("GET", "/v1/apps/111/analyticsReportRequests",
            FakeASCServer::json(200, FakeASCServer::page({resource(
                                         "analyticsReportRequests", "req-1",
                                         {{"accessType", "ONGOING"}, {"stoppedDueToInactivity", false}})})));
    asc.set(
        "GET", "/v1/analyticsReportRequests/req-1/reports",
        FakeASCServer::json(
            200, FakeASCServer::page({resource("analyticsReports", "r-crash", {{"name", "App Crashes"}})})));
    asc.set("GET", "/v1/analyticsReports/r-crash/instances",
            FakeASCServer::json(
                200, FakeASCServer::page(
                         {resource("analyticsReportInstances", "inst-a",
                                   {{"processingDate", today.addDays(-2).toString(Qt::ISODate)}}),
                          resource("analyticsReportInstances", "inst-b",
                                   {{"processingDate", today.addDays(-1).toString(Qt::ISODate)}})})));
    for (const char* instance : {"inst-a", "inst-b"}) {
        const int back = QByteArray(instance) == "inst-a" ? 3 : 2;
        const QByteArray body =
            orv::gzipped(QStringLiteral("Date\tDevice\tCrashes\tUnique Devices\n%1\tiPhone\t3\t1\n")
                             .arg(today.addDays(-back).toString(Qt::ISODate))
                             .toUtf8());
        const std::string segment = std::string("/segments/") + instance;
        asc.set(
            "GET", std::string("/v1/analyticsReportInstances/") + instance + "/segments",
            FakeASCServer::json(
                200,
                FakeASCServer::page({resource(
                    "analyticsReportSegments", QString("seg-") + instance,
                    {{"url", asc.nextLink(QString::fromStdString(segment))},
                     {"checksum", QString::fromLatin1(
                                      QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex())}})})));
        FakeASCServer::Answer answer = FakeASCServer::bytes(200, body, "application/a-gzip");
        if (QByteArray(instance) == "inst-b") answer.gate = release;
        asc.set("GET", segment, answer);
    }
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

    // Closed: no write-ahead log left behind; whole; and nothing of the cut-off sync in it.
    const QString database = data.file("cache/instances/111/analytics.sqlite");
    ASSERT_TRUE(QFileInfo::exists(database)) << agentLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(database + "-wal"));
    EXPECT_EQ(integrityOf(database), "ok");
    orv::AnalyticsStore analytics(orvtest::dataFile(database), true);
    EXPECT_TRUE(analytics.dailyTotals("App Crashes").days.empty());
}

TEST(AgentProcessStop, SIGTERMMidSyncEndsInAnOrderlyStop) {
    if (KeyringSession::inside(agentKeyringFlag)) GTEST_SKIP();
    KeyringSession::run(agentKeyringFlag, {QStringLiteral("AgentProcessStop.InnerSIGTERMMidSync")}, 180000);
}

}  // namespace
}  // namespace orvtest
