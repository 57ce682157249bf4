// The agent's socket service in this process: status, events, quit, every operation's one answer and
// the launches of the AI tools' runs.
#include <unistd.h>

#include <QLocalSocket>
#include <QProcess>
#include <atomic>
#include <thread>

#include "Model/Agent/AgentStatus.h"
#include "Services/Agent/AgentLaunchRegistration.h"
#include "Services/Storage/NotificationName.h"
#include "agent/ASCAppDiscoveryService.h"
#include "agent/AgentFixture.h"
#include "agent/AgentXPCServer.h"
#include "platform/JsonCoding.h"
#include "support/RawAgentRequest.h"

namespace orvtest {
namespace {

using Result = orv::AgentSocketClient::Result;

using Op = orv::AgentProtocol::Op;

Result ask(orv::AgentSocketClient& client, Op op, const QJsonObject& args = {}) {
    std::optional<Result> answer;
    QObject context;
    client.request({op, args}, 10000, &context, [&](const Result& r) { answer = r; });
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }))
        << QString(orv::AgentProtocol::operation(op).name).toStdString();
    return answer.value_or(Result{});
}

class AgentServer : public AgentFixture {};

TEST_F(AgentServer, HelloAndStatusAnswerTheAgentStatus) {
    startAgent({"111"});
    auto client = connect();
    const Result hello = ask(*client, Op::hello, {{"clientVersion", "9.9 (99)"}});
    ASSERT_TRUE(hello.ok());
    const QJsonObject status = hello.reply.toObject();
    EXPECT_EQ(status.value("agentVersion").toString(), "1.0.0 (1)");
    EXPECT_EQ(status.value("bundlePath").toString(), "/bundle");
    EXPECT_FALSE(status.contains("executableModifiedAt"));
    EXPECT_FALSE(status.contains("ratingsFetch"));
    EXPECT_EQ(status.value("availableApps"), QJsonValue(QJsonArray{}));
    EXPECT_EQ(status.value("syncingAppIDs"), QJsonValue(QJsonArray{}));
    EXPECT_TRUE(status.value("launchedAt").toString().endsWith('Z'));
    EXPECT_NO_THROW(orv::AgentStatus::fromJson(orv::json::Object(status)));
    EXPECT_TRUE(log().contains("Agent: hello from client 9.9 (99)"));

    const Result again = ask(*client, Op::status);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.reply.toObject().value("launchedAt"), status.value("launchedAt"));
}

TEST_F(AgentServer, EventsReachEachClientThatSaidHelloOnce) {
    startAgent({"111"});
    auto first = connect();
    auto second = connect();
    auto silent = connect();  // like the MCP server: never says hello
    ASSERT_TRUE(ask(*first, Op::hello, {{"clientVersion", "a"}}).ok());
    ASSERT_TRUE(ask(*second, Op::hello, {{"clientVersion", "b"}}).ok());
    ASSERT_TRUE(ask(*silent, Op::status).ok());
    QList<QJsonObject> a, b, c;
    QObject::connect(first.get(), &orv::AgentSocketClient::eventReceived,
                     [&](const QJsonObject& e) { a << e; });
    QObject::connect(second.get(), &orv::AgentSocketClient::eventReceived,
                     [&](const QJsonObject& e) { b << e; });
    QObject::connect(silent.get(), &orv::AgentSocketClient::eventReceived,
                     [&](const QJsonObject& e) { c << e; });

    center.post(orv::NotificationName::dataStoreMetricsDidChange, QString("111"));
    center.post(orv::NotificationName::dataStoreMetricsDidChange);              // no app: nothing sent
    center.post(orv::NotificationName::syncProgressDidChange, QString("111"));  // no progress entry: nothing
    center.post(orv::NotificationName::reportStatusDidChange);
    ASSERT_TRUE(waitUntil([&] { return a.size() >= 2 && b.size() >= 2; }));
    drainEvents();
    const QList<QJsonObject> expected{QJsonObject{{"metricsDidChange", QJsonObject{{"appID", "111"}}}},
                                      QJsonObject{{"reportStatusDidChange", QJsonObject{}}}};
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
    EXPECT_TRUE(c.isEmpty());
}

// A client names its data folder in "hello": the agent of another folder refuses it and sends it no
// events; its own folder, however spelled (through a link), is answered.
TEST_F(AgentServer, HelloFromAClientOfAnotherDataFolderIsRefused) {
    startAgent({"111"});
    TempDir other;
    ASSERT_TRUE(QFile::link(root.path(), other.file("alias")));
    auto stranger = connect();
    auto own = connect();
    const Result refused = ask(*stranger, Op::hello, {{"clientVersion", "1"}, {"dataFolder", other.path()}});
    EXPECT_EQ(refused.status, Result::Status::failed);
    EXPECT_EQ(refused.message, QString::fromLatin1(orv::AgentXPCServer::otherDataFolderText));
    ASSERT_TRUE(ask(*own, Op::hello, {{"clientVersion", "1"}, {"dataFolder", other.file("alias")}}).ok());

    QList<QJsonObject> strangerEvents, ownEvents;
    QObject::connect(stranger.get(), &orv::AgentSocketClient::eventReceived,
                     [&](const QJsonObject& e) { strangerEvents << e; });
    QObject::connect(own.get(), &orv::AgentSocketClient::eventReceived,
                     [&](const QJsonObject& e) { ownEvents << e; });
    center.post(orv::NotificationName::dataStoreMetricsDidChange, QString("111"));
    ASSERT_TRUE(waitUntil([&] { return !ownEvents.isEmpty(); }));
    drainEvents();
    EXPECT_TRUE(strangerEvents.isEmpty());
}

TEST_F(AgentServer, QuitAnswersBeforeTheAgentEnds) {
    startAgent({});
    auto client = connect();
    const Result quit = ask(*client, Op::quit);
    EXPECT_TRUE(quit.ok());
    EXPECT_EQ(terminated, 0);
    ASSERT_TRUE(waitUntil([&] { return terminated == 1; }));
    EXPECT_TRUE(log().contains(
        "Agent: quit requested; the application starts the agent again when it next connects"));
}

// An engine that fails every read with an App Store Connect-like refusal and records what it was asked.
class RecordingEngines : public orv::AgentBackends {
public:
    QStringList calls;
    void refreshRatings(const QString& appID) override { calls << "ratings:" + appID; }
    void refreshAppsAdded(const QList<orv::TrackedApp>& apps) override {
        for (const auto& app : apps) calls << "added:" + app.id;
    }
    void runSalesImportAfterPause() override { ++salesPasses; }
    int salesPasses = 0;
};

// Every save the application announces starts the sales pass, changed or not; the orphaned-state sweep
// follows a change since the last announced save, also when another operation's reload read it first.
// A file that cannot be read starts nothing.
TEST_F(AgentServer, EveryAnnouncedSaveStartsTheSalesPassAndNoChangeIsLostToAnEarlierReload) {
    RecordingEngines engines;
    startAgent({"111", "222"}, &engines);
    write("sync-state/222.json", "{}");
    auto client = connect();
    const QString swept = "Agent: dropping orphaned state for";

    ASSERT_TRUE(ask(*client, Op::configDidChange).ok());
    EXPECT_EQ(engines.salesPasses, 1);
    EXPECT_TRUE(exists("sync-state/222.json"));

    // The application stops tracking 222; a reviews read reloads the configuration before the save
    // is announced.
    write("config.json", orvtest::configJSON(accountID, {"111"}));
    ask(*client, Op::refreshReviews, {{"appID", "111"}});
    EXPECT_FALSE(log().contains(swept));
    ASSERT_TRUE(ask(*client, Op::configDidChange).ok());
    EXPECT_EQ(engines.salesPasses, 2);
    EXPECT_FALSE(exists("sync-state/222.json"));
    EXPECT_EQ(log().count(swept), 1);

    ASSERT_TRUE(ask(*client, Op::configDidChange).ok());
    EXPECT_EQ(engines.salesPasses, 3);
    EXPECT_EQ(log().count(swept), 1);

    write("config.json", "{broken");
    ASSERT_TRUE(ask(*client, Op::configDidChange).ok());
    EXPECT_EQ(engines.salesPasses, 3);
}

TEST_F(AgentServer, EveryOperationAnswersOnceWithGoodAndBadArguments) {
    RecordingEngines engines;
    startAgent({"111"}, &engines);
    // The agent writes insights: dismissal reaches the file.
    const orv::Insight a = makeInsight("downloadMilestone", "2025-03-01"),
                       b = makeInsight("downloadMilestone", "2025-03-02");
    store->storedInsights().save(orv::InsightsFile({a, b}), "111");
    auto client = connect();
    const QJsonValue null;
    const QString untracked = "That app is no longer being tracked.";
    struct Case {
        const char* name;
        Op op;
        QJsonObject args;
        std::optional<QJsonValue> reply;  // none: a failure answer
    };
    const QList<Case> cases{
        {"refresh untracked", Op::refresh, {{"appID", "999"}}, QJsonValue(untracked)},
        {"refresh, engine not wired",
         Op::refresh,
         {{"appID", "111"}},
         QJsonValue("Refreshing isn’t available in this version of the agent.")},
        {"refresh without app", Op::refresh, {}, std::nullopt},
        {"refreshAll", Op::refreshAll, {}, null},
        {"ratings untracked", Op::refreshRatings, {{"appID", "../x"}}, null},
        {"ratings", Op::refreshRatings, {{"appID", "111"}}, null},
        {"listing untracked", Op::refreshListing, {{"appID", "999"}}, QJsonValue(untracked)},
        {"version with a bad id",
         Op::fetchListingVersion,
         {{"appID", "111"}, {"versionID", "../../v1/apps"}},
         QJsonValue(
             "This version is no longer on this app’s App Store listing, so there is nothing to read.")},
        {"screenshots untracked",
         Op::fetchScreenshots,
         {{"appID", "999"}, {"versionID", "v1"}},
         QJsonObject{{"screenshots", null}, {"failure", untracked}}},
        {"reviews untracked", Op::refreshReviews, {{"appID", "999"}}, QJsonValue(untracked)},
        {"backfill untracked",
         Op::requestBackfill,
         {{"appID", "999"}},
         QJsonObject{{"unknownApp", QJsonObject{}}}},
        {"integration not a UUID",
         Op::fetchIntegrationNow,
         {{"integrationID", "nope"}},
         QJsonObject{{"fetchedAppCount", 0},
                     {"failures", QJsonObject{{"Integration", "That integration no longer exists."}}}}},
        {"dismiss untracked",
         Op::dismissInsights,
         {{"appID", "../../etc"}, {"insightIDs", QJsonArray{"a"}}},
         QJsonValue(0)},
        {"dismiss empty",
         Op::dismissInsights,
         {{"appID", "111"}, {"insightIDs", QJsonArray{}}},
         QJsonValue(0)},
        {"dismiss",
         Op::dismissInsights,
         {{"appID", "111"}, {"insightIDs", QJsonArray{a.id(), b.id(), "c"}}},
         QJsonValue(2)},
        {"dismiss again",
         Op::dismissInsights,
         {{"appID", "111"}, {"insightIDs", QJsonArray{a.id()}}},
         QJsonValue(0)},
        {"dismiss without list", Op::dismissInsights, {{"appID", "111"}}, std::nullopt},
        {"report capitalised cadence",
         Op::generateReport,
         {{"appID", "111"}, {"cadence", "Weekly"}},
         QJsonValue("Unknown report cadence “Weekly”.")},
        {"report untracked",
         Op::generateReport,
         {{"appID", "999"}, {"cadence", "weekly"}},
         QJsonValue("That app is no longer tracked.")},
        {"configDidChange", Op::configDidChange, {}, null},
        {"appsAdded", Op::appsAdded, {{"appIDs", QJsonArray{"999", "111"}}}, null},
        {"acknowledge", Op::acknowledgeAvailableApps, {{"appIDs", QJsonArray{"5"}}}, null},
        {"checkSchedule", Op::checkSchedule, {}, null},
        {"notification permission",
         Op::requestNotificationAuthorization,
         {},
         QJsonObject{{"granted", false}, {"denied", false}}},
    };
    for (const Case& c : cases) {
        const Result r = ask(*client, c.op, c.args);
        if (c.reply) {
            EXPECT_EQ(r.status, Result::Status::replied) << c.name << ": " << r.message.toStdString();
            EXPECT_EQ(r.reply, *c.reply)
                << c.name << ": " << QJsonDocument(QJsonObject{{"r", r.reply}}).toJson().toStdString();
        } else {
            EXPECT_EQ(r.status, Result::Status::failed) << c.name;
        }
    }
    // A name of no row, as a peer of another build could send it.
    const auto unknown = rawAgentAnswer(runtime.file("agent.sock"), R"({"id":7,"op":"format","args":{}})");
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->kind, orv::AgentProtocol::Message::Kind::failure);
    EXPECT_EQ(unknown->failure, "Unknown operation.");
    EXPECT_EQ(engines.calls, (QStringList{"ratings:111", "added:111"}));
    store->storedInsights().invalidateAll();
    const auto file = store->storedInsights().file("111");
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(file->insights.size(), 2);
    EXPECT_TRUE(file->insights[0].dismissedAt && file->insights[1].dismissedAt);
}

// The launches of the AI tools' runs: the application registers each of its runs on a connection of
// its own (the product's registration, against this agent) and names the run's process once it has
// started, the agent holds its own runs', and the MCP server has a token confirmed only while its run
// goes (until the application's connection ends or the agent's run lets go), and only when it is a
// process of that run: a process of the user's that read the token from the run's environment is
// refused. A question that comes before the run's process is named waits for it. The MCP server may
// confirm, never register or name; the application may register and name, never confirm.
TEST_F(AgentServer, ALaunchIsConfirmedOnlyToTheProcessesOfItsRunWhileItGoes) {
    std::optional<orv::AgentProtocol::PeerKind> nextPeer = orv::AgentProtocol::PeerKind::application;
    peerCheck = [&nextPeer](const orv::PeerCredentials&) { return nextPeer; };
    launches = std::make_shared<orv::MCPLaunchRegistry>();
    startAgent({"111"});
    const QString applications = "0123456789abcdef0123456789abcdef";
    const QString agents = "fedcba9876543210fedcba9876543210";
    const auto registered = [&](const QString& token) {
        std::shared_ptr<const orv::AgentLaunchRegistration> held;
        std::atomic<bool> done{false};
        std::thread registering([&] {
            held = orv::AgentLaunchRegistration::hold(
                token, runtime.file("agent.sock"), [](const orv::PeerCredentials&) { return true; }, 10000);
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done.load(); }));
        registering.join();
        return held;
    };
    std::shared_ptr<const orv::AgentLaunchRegistration> application = registered(applications);
    orv::MCPServerWiring::Registration agentsRun = launches->hold(agents);

    nextPeer = orv::AgentProtocol::PeerKind::mcpServer;
    auto server = connect();
    const auto confirmed = [&](const QString& token) {
        const Result r = ask(*server, Op::confirmMCPLaunch, {{"token", token}});
        EXPECT_EQ(r.status, Result::Status::replied) << r.message.toStdString();
        return r.reply == QJsonValue(true);
    };
    // Asked before the run's process is named (this process is the application's run here): the answer
    // comes once it is.
    std::optional<Result> early;
    QObject context;
    server->request({Op::confirmMCPLaunch, {{"token", applications}}}, 10000, &context,
                    [&](const Result& r) { early = r; });
    orvtest::drainEvents();
    EXPECT_FALSE(early.has_value());
    application->started(::getpid());
    ASSERT_TRUE(waitUntil([&] { return early.has_value(); }));
    EXPECT_EQ(early->reply, QJsonValue(true));
    EXPECT_TRUE(confirmed(applications));

    // The agent's own run is another process: this one, which could read its token, is refused; the
    // run's own process has it confirmed.
    QProcess run;
    run.start(QStringLiteral(ORV_AGENT_CALL), {runtime.file("agent.sock"), "confirmMCPLaunch",
                                               QStringLiteral(R"({"token": "%1"})").arg(agents)});
    ASSERT_TRUE(run.waitForStarted());
    agentsRun.started(pid_t(run.processId()));
    // The agent answers on this thread.
    ASSERT_TRUE(waitUntil([&] { return run.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(run.readAllStandardOutput().trimmed(), R"({"reply":true})")
        << run.readAllStandardError().constData();
    EXPECT_FALSE(confirmed(agents));
    EXPECT_FALSE(confirmed("00000000000000000000000000000000"));
    EXPECT_FALSE(confirmed(orv::MCPLaunchRegistry::digestOf(applications)));
    const QString digest = orv::MCPLaunchRegistry::digestOf(agents);
    EXPECT_EQ(ask(*server, Op::registerMCPLaunch, {{"digest", digest}}).status, Result::Status::failed);
    EXPECT_EQ(ask(*server, Op::startMCPLaunch, {{"digest", digest}, {"process", QString::number(::getpid())}})
                  .status,
              Result::Status::failed);

    nextPeer = orv::AgentProtocol::PeerKind::application;
    auto app = connect();
    EXPECT_EQ(ask(*app, Op::confirmMCPLaunch, {{"token", applications}}).status, Result::Status::failed);
    EXPECT_EQ(ask(*app, Op::registerMCPLaunch, {{"digest", "not a digest"}}).status, Result::Status::failed);
    // Only a launch this connection registered, and only once.
    EXPECT_EQ(ask(*app, Op::startMCPLaunch,
                  {{"digest", orv::MCPLaunchRegistry::digestOf(applications)}, {"process", "1"}})
                  .status,
              Result::Status::failed);

    agentsRun.held.reset();
    application.reset();
    EXPECT_TRUE(waitUntil([&] { return !confirmed(applications); }));
    // A registration on a connection that ends is forgotten with it, whoever closes it.
    const QString appDigest = orv::MCPLaunchRegistry::digestOf(applications);
    EXPECT_EQ(ask(*app, Op::registerMCPLaunch, {{"digest", appDigest}}).status, Result::Status::replied);
    EXPECT_EQ(ask(*app, Op::startMCPLaunch, {{"digest", appDigest}, {"process", QString::number(::getpid())}})
                  .status,
              Result::Status::replied);
    EXPECT_TRUE(confirmed(applications));
    app->disconnectFromAgent();
    EXPECT_TRUE(waitUntil([&] { return !confirmed(applications); }));
}

TEST_F(AgentServer, AMalformedLineClosesOnlyItsConnection) {
    startAgent({"111"});
    auto good = connect();
    QLocalSocket bad;
    bad.connectToServer(runtime.file("agent.sock"));
    ASSERT_TRUE(bad.waitForConnected(5000));
    bad.write("{not json\n");
    ASSERT_TRUE(waitUntil([&] { return bad.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_TRUE(ask(*good, Op::status).ok());
}

}  // namespace
}  // namespace orvtest
