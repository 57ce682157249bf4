// A refresh asked for over the agent's socket, run by the real refresh scheduler, sync engine and
// follow-ups against the App Store Connect stand-in: the app's reports land in a real
// analytics.sqlite, its metrics file is published, and the version history import records through
// the agent's own version events store.
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "Services/Database/AnalyticsStore.h"
#include "Services/Sync/SegmentLoader.h"
#include "Services/Sync/SyncEngine.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "agent/AgentFixture.h"
#include "agent/AgentRefreshFollowUps.h"
#include "agent/IntegrationsSync.h"
#include "agent/RefreshScheduler.h"
#include "agent/RefreshSchedulerFakes.h"
#include "agent/SyncEngineRunner.h"
#include "agent/VersionEventImporter.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/CrashReportScript.h"
#include "support/DataFileSupport.h"
#include "support/FakeASCServer.h"

namespace orvtest {
namespace {

using Result = orv::AgentSocketClient::Result;

class AgentSync : public AgentFixture {
protected:
    void SetUp() override {
        // A real EC key in PEM form, since the requests carry tokens signed with it. It is stored
        // under the account's id, where the runner's keychain looks for it.
        orv::KeychainStore::apiKeys(keys).set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(accountID));
        startAgent({"111"});
        // History already requested: the refresh goes straight to the sync.
        write("sync-state/111.json",
              R"({"schemaVersion":1,"integrationErrors":{},"backfillRequestedAt":"2023-11-01T00:00:00Z"})");
        // The file was written past the store, so any cached state has to be dropped for it to be
        // seen.
        store->syncState().invalidate("111");

        events = orv::VersionEventImporter::storeOf(store->versionEvents());
        versionHistory = std::make_unique<orv::VersionEventImporter>(
            *store, *events, [](const QString&, const qsw::CancelToken&) {
                return QList<orv::VersionHistoryService::Version>{{"2.0", "2023-11-01", std::nullopt, "IOS"}};
            });
        integrations = std::make_unique<orv::IntegrationsSync>(*store, orv::IntegrationsSync::Environment{});
        // The follow-ups get plain pointers and own none of their parts. The two null entries
        // leave those steps out of these tests.
        followUps = std::make_unique<orv::AgentRefreshFollowUps>(
            orv::AgentRefreshFollowUps::Parts{nullptr, integrations.get(), versionHistory.get(), nullptr});
        engine = std::make_unique<orv::SyncEngine>(loader, [](double, const qsw::CancelToken&) {});
        runner = std::make_unique<orv::SyncEngineRunner>(*engine, orv::KeychainStore::apiKeys(keys), &gate);
        orv::RefreshScheduler::Options options;
        options.sync = runner.get();
        options.followUps = followUps.get();
        options.clock = &clock;
        scheduler = std::make_unique<orv::RefreshScheduler>(*store, center, std::move(options));
        backends.setRefreshScheduler(scheduler.get());
        // Connected last, when the scheduler is already in place to answer a refresh.
        client = connect();
    }
    // The backends belong to the base fixture and outlive this class's members, so their pointer
    // to the scheduler is cleared before the scheduler is destroyed.
    void TearDown() override { backends.setRefreshScheduler(nullptr); }

    // Sends one refresh through the socket and waits for its end. A null value means success and a
    // string is the error text. The fallbacks to an empty Result keep a timeout a failed
    // expectation instead of a read of an empty optional.
    QJsonValue refresh() {
        std::optional<Result> answer;
        QObject caller;
        client->request({orv::AgentProtocol::Op::refresh, {{"appID", "111"}}}, 20000, &caller,
                        [&](const Result& r) { answer = r; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 20000));
        EXPECT_EQ(answer.value_or(Result{}).status, Result::Status::replied);
        return answer.value_or(Result{}).reply;
    }
    // Drops the cached copy first, so the assertions see what the sync left in the file and not
    // merely what is in memory.
    orv::AppSyncState syncState() {
        store->syncState().invalidate("111");
        return store->syncState().state("111");
    }

    // ONGOING request req-1 lists the crash report with one daily instance.
    void scriptCrashReport() {
        // The third column holds the crashes: 3 on 2023-11-08 and 4 on 2023-11-09, the numbers the
        // tests look for in the database and in the metrics file.
        orvtest::scriptCrashReport(
            asc, "111", {{"inst-a", "2023-11-10", "2023-11-08\tiPhone\t3\t1\n2023-11-09\tiPad\t4\t1\n"}});
    }

    FakeASCServer asc;
    // Must follow asc, whose address it reads, and must be in place before the first sync, so that
    // requests go to the local server.
    ScopedEnv base{"ORVENNA_ASC_BASE_URL", asc.baseURL().toString().toUtf8()};
    std::shared_ptr<orv::KeychainMemoryBackend> keys = std::make_shared<orv::KeychainMemoryBackend>();
    // Stands still until a test advances it, so times can be compared for equality. Its start lies
    // after the report's dates.
    ManualClock clock{QDateTime(QDate(2023, 11, 14), QTime(12, 0), Qt::UTC)};
    orv::CurlSegmentLoader loader{5};
    // From here on the order is one of dependence: each object is declared after those it points
    // to, so destruction in reverse order takes the scheduler away before the runner, engine and
    // follow-ups it uses.
    std::unique_ptr<orv::VersionEventImporter::Store> events;
    std::unique_ptr<orv::VersionEventImporter> versionHistory;
    std::unique_ptr<orv::IntegrationsSync> integrations;
    std::unique_ptr<orv::AgentRefreshFollowUps> followUps;
    std::unique_ptr<orv::SyncEngine> engine;
    std::unique_ptr<orv::SyncEngineRunner> runner;
    std::unique_ptr<orv::RefreshScheduler> scheduler;
    std::unique_ptr<orv::AgentSocketClient> client;
};

TEST_F(AgentSync, ARefreshSyncsTheAppIntoItsDatabaseAndPublishesItsMetrics) {
    scriptCrashReport();
    EXPECT_EQ(refresh(), QJsonValue()) << log().toStdString();

    {
        orv::AnalyticsStore analytics(orvtest::dataFile(path("cache/instances/111/analytics.sqlite")), true);
        const auto days = analytics.dailyTotals("App Crashes").days;
        ASSERT_EQ(days.size(), 2u);
        EXPECT_EQ(days.at("2023-11-09").at("crashes"), 4);
    }
    // The metrics file is then read from disk, which shows that it was really published.
    store->invalidateCaches();
    const std::optional<orv::AppMetricsFile> published = store->metricsFile("111");
    ASSERT_TRUE(published) << log().toStdString();
    EXPECT_EQ(published->requestID, "req-1");
    ASSERT_TRUE(published->daily.count("2023-11-08"));
    EXPECT_EQ(published->daily.at("2023-11-08").crashes, 3.0);

    const orv::AppSyncState state = syncState();
    EXPECT_EQ(state.ongoingRequestID, "req-1");
    // Exact equality holds because the manual clock did not move during the refresh.
    EXPECT_EQ(state.lastSyncSucceededAt, clock.now());
    EXPECT_EQ(state.lastError, std::nullopt);
    // The import wrote through the agent's writer role, after the sync.
    EXPECT_EQ(
        store->versionEvents().load("111").file.value_or(orv::VersionEventsStore::File{}).versions.size(), 1);
    EXPECT_TRUE(log().contains("Refresh: completed"));
}

TEST_F(AgentSync, AKeyThatCannotSwitchReportsOnEndsInASuccessWithTheFlagSet) {
    // The app has no report request yet, so the sync tries to create one, and the POST below
    // refuses that with a 403.
    asc.set("GET", "/v1/apps/111/analyticsReportRequests", FakeASCServer::json(200, FakeASCServer::page({})));
    asc.set("POST", "/v1/analyticsReportRequests", FakeASCServer::error(403, "FORBIDDEN_ERROR"));

    EXPECT_EQ(refresh(), QJsonValue()) << log().toStdString();
    const orv::AppSyncState state = syncState();
    // The refusal is kept as a flag and not as an error: the reply is null and lastError stays
    // empty, since trying again with the same key would not help.
    EXPECT_EQ(state.reportsNeedSwitchingOn, true);
    EXPECT_EQ(state.lastError, std::nullopt);
    EXPECT_FALSE(QFile::exists(path("metrics/111.json")));
}

// A damaged database is set aside by the sync that meets it; the rebuild from the raw report cache
// follows within seconds (not at the next sweep, hours later), the sync state names that time, and
// nothing is downloaded again.
TEST_F(AgentSync, ADamagedDatabaseIsRebuiltFromTheCacheSoonAfterItIsSetAside) {
    scriptCrashReport();
    ASSERT_EQ(refresh(), QJsonValue()) << log().toStdString();
    const QString database = path("cache/instances/111/analytics.sqlite");
    // Opens the database anew on each call, so the later call reads the rebuilt file and not a
    // handle to the old one.
    const auto totals = [&] {
        orv::AnalyticsStore analytics(orvtest::dataFile(database), true);
        return analytics.dailyTotals("App Crashes").days;
    };
    const auto before = totals();
    ASSERT_EQ(before.size(), 2u);
    // SQLite could take pages from a leftover write-ahead log. Without it and its shared-memory
    // file, only the damaged main file counts.
    QFile::remove(database + "-wal");
    QFile::remove(database + "-shm");
    // A SQLite database starts with a fixed header text, so a file of nothing but x is rejected as
    // not being a database.
    writeFile(database, QByteArray(8192, 'x'));
    // Counted before the damage, to be compared after the rebuild: an equal number shows that the
    // segment came from the cache.
    const size_t downloads = asc.requests("GET", "/segments/inst-a").size();

    // The reply is not checked; what matters is the error and the next attempt time this sync
    // leaves in the state.
    refresh();
    orv::AppSyncState state = syncState();
    ASSERT_TRUE(state.lastError.has_value()) << log().toStdString();
    EXPECT_TRUE(state.lastError->contains("set aside")) << state.lastError->toStdString();
    ASSERT_TRUE(state.nextSyncAttemptAt.has_value());
    const qint64 wait = clock.now().secsTo(*state.nextSyncAttemptAt);
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 60);
    // The damaged file is gone from its place, so a file found there later can only be a new one.
    EXPECT_FALSE(QFileInfo::exists(database));

    clock.advance(double(wait));
    // The file alone is not enough, as it exists from the start of the rebuild on; the cleared
    // error shows that the sync got through.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(database) && !syncState().lastError; }, 20000))
        << log().toStdString();
    // Waits for the scheduler to be idle, so the totals and the download count are not taken while
    // a sync is still at work.
    ASSERT_TRUE(waitUntil([&] { return scheduler->syncingAppIDs().isEmpty(); }));
    EXPECT_EQ(totals(), before);
    EXPECT_EQ(asc.requests("GET", "/segments/inst-a").size(), downloads);
}

// A server whose refusal repeats the request's token, in each form one is echoed: the token reaches
// neither the sync state file, nor the refresh's reply, nor the MCP server's answer about the app.
TEST_F(AgentSync, AnErrorThatRepeatsTheTokenKeepsItOutOfFilesAndAnswers) {
    struct Echo {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        QString (*detail)(const QString& token);
    };
    const QList<Echo> echoes = {
        {"bare token", [](const QString& token) { return "The token " + token + " has expired."; }},
        {"Bearer", [](const QString& token) { return "Rejected credentials Bearer " + token; }},
        {"Authorization header",
         [](const QString& token) { return "Request had Authorization: Bearer " + token + " (invalid)"; }},
    };
    // The MCP server answers only a program of the bundle, or anyone once the user allowed it.
    QJsonObject config = QJsonDocument::fromJson(read("config.json")).object();
    QJsonObject settings = config["settings"].toObject();
    settings["allowExternalMCP"] = true;
    // toObject() returned a copy, so the changed settings have to be put back into the config.
    config["settings"] = settings;
    write("config.json", QJsonDocument(config).toJson());
    store->reloadConfig();

    for (const Echo& echo : echoes) {
        SCOPED_TRACE(echo.name);
        FakeASCServer::Answer refusal = FakeASCServer::error(401, "NOT_AUTHORIZED");
        // The token is only known once the request arrives, so the body is built from the request
        // itself. mid(7) cuts off "Bearer ", which is seven characters long.
        refusal.bodyFromRequest = [detail = echo.detail](const FakeASCServer::Request& request) {
            const QString token = QString::fromStdString(request.header("Authorization")).mid(7);
            const QJsonObject entry{{"status", "401"},
                                    {"code", "NOT_AUTHORIZED"},
                                    {"title", "Authentication credentials are missing or invalid."},
                                    {"detail", detail(token)}};
            return QJsonDocument(QJsonObject{{"errors", QJsonArray{entry}}}).toJson();
        };
        asc.set("GET", "/v1/apps/111/analyticsReportRequests", refusal);

        const QJsonValue reply = refresh();
        const auto sent = asc.requests("GET", "/v1/apps/111/analyticsReportRequests");
        ASSERT_FALSE(sent.empty());
        // Requests of the earlier rounds are in the list too; the last one carries the token that
        // this round's refusal repeated.
        const std::string authorization = sent.back().header("Authorization");
        ASSERT_EQ(authorization.rfind("Bearer ", 0), 0u) << authorization;
        const QString token = QString::fromStdString(authorization.substr(7));
        // A JWT is header.payload.signature, so section 2 is the signature. Searching for that
        // part alone also catches a token that was only partly removed.
        const QString signature = token.section('.', 2);
        // Guards the searches below: a long signature cannot turn up in a text by chance, and an
        // empty one would be found in any text.
        ASSERT_GT(signature.size(), 20);

        ASSERT_TRUE(reply.isString()) << log().toStdString();
        EXPECT_FALSE(reply.toString().contains(signature)) << reply.toString().toStdString();
        // The marker shows that the token was replaced within the message, not that the message
        // was lost.
        EXPECT_TRUE(reply.toString().contains("redacted>")) << reply.toString().toStdString();
        const QByteArray file = read("sync-state/111.json");
        // The state does hold an error, so the search of the file for the signature is not passing
        // on an empty record.
        EXPECT_TRUE(syncState().lastError.has_value());
        EXPECT_FALSE(file.contains(signature.toUtf8())) << file.toStdString();

        QProcess mcp;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The process is pointed at this test's data, config and runtime folders, so it reads the
        // state written above and not that of the user running the tests.
        env.insert("ORVENNA_DATA_DIR", root.path());
        env.insert("XDG_CONFIG_HOME", root.path() + "/config-home");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        mcp.setProcessEnvironment(env);
        mcp.start(bundleDir() + "/orvenna-mcp");
        ASSERT_TRUE(mcp.waitForStarted());
        const QJsonObject call{
            {"jsonrpc", "2.0"},
            {"id", 1},
            {"method", "tools/call"},
            {"params", QJsonObject{{"name", "sync_status"}, {"arguments", QJsonObject{{"appId", "111"}}}}}};
        // The server reads one JSON message per line, hence the compact form, which has no line
        // breaks of its own, and the newline at the end.
        mcp.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + "\n");
        // The end of input tells the server to exit; without it the wait below would run into its
        // 30 s limit.
        mcp.closeWriteChannel();
        ASSERT_TRUE(mcp.waitForFinished(30000));
        const QByteArray answer = mcp.readAllStandardOutput();
        // The answer must contain the error field and the marker; otherwise an answer that left
        // the error out would pass the search for the signature.
        EXPECT_TRUE(answer.contains("lastError")) << answer.toStdString();
        EXPECT_TRUE(answer.contains("redacted>")) << answer.toStdString();
        EXPECT_FALSE(answer.contains(signature.toUtf8())) << answer.toStdString();
    }
}

}  // namespace
}  // namespace orvtest
