// The agent connection against a scripted agent on a real socket: hello and the mirrored state, the
// reconnect schedule on a manual clock, events, replies and errors delivered once, the
// configuration debounce, stale agents, and losses counted once per connection.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationName.h"
#include "app/Common/ShellTestSupport.h"
#include "app/Services/Agent/AgentClient.h"
#include "platform/JsonCoding.h"
#include "support/LogCapture.h"

namespace orvtest {
namespace {

using orv::AgentClient;
using orv::AgentClientError;

// The agent reports its executable's time in whole seconds; the file's own time has milliseconds.
const QDateTime agentExecutableTime(QDate(2025, 3, 1), QTime(10, 0, 0), Qt::UTC);
// The 700 ms leave the file's time within one second of what the agent reports, so the default
// status counts as current. They also decide the replaced case further down: a report two seconds
// later, 10:00:02 against 10:00:00.700, is 1.3 s off.
const QDateTime agentFileTime = agentExecutableTime.addMSecs(700);

// The fixture joins a client under test to a scripted agent in the same process. The sockets are
// real, so tests wait for them with waitUntil or drainEvents, while the client's delays pass only
// when a test advances the manual clock. The client is declared after the store, center and clock
// it is built on, so it is destroyed before them.
class AgentClientTest : public ::testing::Test {
protected:
    AgentClientTest() {
        // The store is built before the observers are added, so a notification it might post while
        // it is being set up does not reach the recorded list.
        store = std::make_unique<orv::DataStore>(orv::DataStore::Program::application, data.path(), center);
        for (const QString& name : {QString(orv::NotificationName::syncStateDidChange),
                                    QString(orv::NotificationName::syncProgressDidChange),
                                    QString(orv::NotificationName::ratingsFetchStateDidChange),
                                    QString(orv::NotificationName::ratingsFetchProgressDidChange),
                                    QString(orv::NotificationName::reportStatusDidChange),
                                    QString(orv::NotificationName::dataStoreMetricsDidChange)})
            center.addObserver(name, &context, [this](const orv::NotificationCenter::Notification& n) {
                // A notification about one app is recorded with its ID, as in
                // "syncStateDidChange:111", one without an app by its name alone. The tests rely
                // on this difference when they search or compare the list.
                posted << n.name + (n.appID() ? ":" + *n.appID() : QString());
            });
        writeFile(agentExecutable, "agent");
        QFile file(agentExecutable);
        // QFile can set a file's time only while the file is open, and ReadWrite keeps the content
        // just written. The time is set after writing, since a later write would move it again.
        file.open(QIODevice::ReadWrite);
        file.setFileTime(agentFileTime, QFileDevice::FileModificationTime);
    }

    // Builds the client without starting it, so a test can still arrange the agent or the running
    // list before it calls start(). A second call constructs the new client first and only then
    // destroys the old one.
    void makeClient() {
        AgentClient::Environment env;
        env.socketPath = socketPath;
        // Client and scripted agent share the test process, so the process at the other end of the
        // socket is this one.
        env.agentCheck = &admitsThisProcess;
        env.clock = &clock;
        env.clientVersion = "2.0";
        // The path, bundle and version here agree with the defaults in status(). A hello with
        // those defaults therefore describes the embedded agent itself, and a staleness test needs
        // to change just one field.
        env.embeddedAgentPath = agentExecutable;
        env.embeddedBundlePath = "/bundle";
        env.embeddedAgentVersion = [] { return std::optional<QString>("1.0 (5)"); };
        // This text is what the client shows as the reason once it reports the agent unavailable.
        env.serviceStatusReason = [] { return QStringLiteral("Not registered"); };
        // The actions that would reach outside the test are replaced by counters and lists, so a
        // test can check how often each was asked for.
        env.reregisterLoginAgent = [this] { ++reregistrations; };
        env.launchAgent = [this] { ++launches; };
        env.terminateApplication = [this] { ++terminations; };
        // The list is read when the client asks, not when it is built, so a test may fill it after
        // makeClient().
        env.runningAgents = [this] { return running; };
        env.terminateProcess = [this](pid_t pid) { terminated << pid; };
        env.isReplacedAgent = [](pid_t) { return false; };
        client = std::make_unique<AgentClient>(*store, center, std::move(env));
        // The client's own changes, in one list with the notifications it posts.
        QObject::connect(client.get(), &AgentClient::availabilityDidChange, &context,
                         [this] { posted << "agentAvailabilityDidChange"; });
        QObject::connect(client.get(), &AgentClient::availableAppsDidChange, &context,
                         [this] { posted << "ascAvailableAppsDidChange"; });
    }

    // A complete hello answer, with the given fields laid over the defaults.
    static QJsonObject status(const QJsonObject& changes = {}) {
        QJsonObject s{{"agentVersion", "1.0 (5)"},
                      {"bundlePath", "/bundle"},
                      {"executableModifiedAt", orv::json::iso8601(agentExecutableTime)},
                      {"launchedAt", "2025-03-01T09:00:00Z"},
                      {"syncingAppIDs", QJsonArray{}},
                      {"syncProgress", QJsonObject{}}};
        // insert replaces a field as a whole, without merging nested objects. A null QJsonValue
        // stays in the object as an explicit null; it does not remove the field.
        for (auto it = changes.begin(); it != changes.end(); ++it) s.insert(it.key(), it.value());
        return s;
    }
    // The apps differ only in ID and name, so tests can tell them apart by ID alone.
    static QJsonObject discovered(const char* id) {
        return {{"id", id},
                {"accountID", "6C1F3A2B-0000-4000-8000-000000000001"},
                {"name", QString("App ") + id},
                {"discoveredAt", "2025-03-01T09:00:00Z"}};
    }

    // Starts the client against a listening agent that answers hello with `helloStatus`.
    void connectWith(const QJsonObject& helloStatus = status()) {
        // The answer has to be in place before the client starts, because the scripted agent then
        // replies to the hello by itself. Tests that want to hold a hello open leave helloReply
        // unset and answer by request ID.
        agent.helloReply = helloStatus;
        // A failed ASSERT ends only this helper, not the test that called it.
        ASSERT_TRUE(agent.listen());
        makeClient();
        client->start();
        ASSERT_TRUE(waitUntil(
            [&] { return client->availability().kind() == AgentClient::Availability::Kind::connected; }));
    }

    // Counts the requests of this kind recorded so far, not those since the last call. The count
    // runs on across reconnects, so a test waiting for the second hello passes 2, and a test that
    // starts over clears the agent's requests first.
    bool waitForRequest(AgentOp op, size_t count = 1) {
        return waitUntil([&] { return agent.requestsFor(op).size() >= count; });
    }

    TempDir data;
    TempDir runtime;
    // Members are initialised in the order they are declared: runtime must come before this path,
    // and the path before the scripted agent that takes it.
    QString socketPath = runtime.file("agent.sock");
    QString agentExecutable = runtime.file("OrvennaAgent");
    LogCapture log;
    orv::NotificationCenter center;
    QObject context;
    std::unique_ptr<orv::DataStore> store;
    ManualTaskClock clock;
    ScriptedAgent agent{socketPath};
    std::unique_ptr<AgentClient> client;
    // Notifications and the client's own signals in the order they arrived, so tests can check
    // order as well as number.
    QStringList posted;
    int reregistrations = 0;
    int launches = 0;
    int terminations = 0;
    QList<pid_t> running;
    QList<pid_t> terminated;
};

TEST_F(AgentClientTest, HelloMirrorsTheAgentsStateAndReadsTheStoreAgain) {
    connectWith(status({{"syncingAppIDs", QJsonArray{"111"}},
                        {"syncProgress", QJsonObject{{"111", QJsonObject{{"completed", 2}, {"total", 9}}}}},
                        {"availableApps", QJsonArray{discovered("222")}}}));
    ASSERT_EQ(agent.requestsFor(AgentOp::hello).size(), 1u);
    EXPECT_EQ(agent.requestsFor(AgentOp::hello)[0].value("args").toObject().value("clientVersion").toString(),
              "2.0");
    EXPECT_EQ(agent.requestsFor(AgentOp::hello)[0].value("args").toObject().value("dataFolder").toString(),
              data.path());
    EXPECT_EQ(client->availability(), AgentClient::Availability::connected("1.0 (5)"));
    EXPECT_EQ(client->syncingAppIDs(), QSet<QString>{"111"});
    EXPECT_EQ(client->syncProgress().value("111").total, 9);
    ASSERT_EQ(client->availableApps().size(), 1);
    EXPECT_EQ(client->availableApps()[0].id, "222");
    EXPECT_EQ(client->reconnectAttempts(), 0);
    // The caches are dropped (the store's own posts), then the client's: sync state without an app.
    EXPECT_TRUE(posted.contains("dataStoreMetricsDidChange"));
    // indexOf compares whole entries, so this finds only the post without an app ID; an entry such
    // as "syncStateDidChange:111" would not match.
    const qsizetype sync = posted.indexOf("syncStateDidChange");
    // This stops the test when nothing was found, as -1 would make the next check look at entry 0.
    ASSERT_GE(sync, 0);
    EXPECT_EQ(posted.at(sync + 1), "ascAvailableAppsDidChange");
    EXPECT_TRUE(agent.requestsFor(AgentOp::quit).empty());  // the embedded agent, current: not stale
    EXPECT_TRUE(log.text().contains("AgentClient: connected to agent 1.0 (5)"));
}

// The first attempt comes from start(), each later one from advancing the clock by exactly the
// pending delay. The client never stops trying: the fourth failure only changes what it shows.
TEST_F(AgentClientTest, ReconnectsOnTheScheduleAndGivesUpOnlyInWhatItShows) {
    makeClient();  // nothing listens
    client->start();
    drainEvents();
    using Kind = AgentClient::Availability::Kind;
    // Entry i holds the delay pending after i + 1 failed attempts and the state shown meanwhile.
    // After the third failure that is 5000 ms and still connecting; after the fourth it is 10000
    // ms and unavailable. From the fifth on, the delay stays at 30000 ms.
    const std::vector<std::pair<qint64, Kind>> expected{
        {1000, Kind::connecting},   {2000, Kind::connecting},   {5000, Kind::connecting},
        {10000, Kind::unavailable}, {30000, Kind::unavailable}, {30000, Kind::unavailable}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(client->reconnectAttempts(), static_cast<qint64>(i + 1));
        EXPECT_EQ(clock.pendingDelays(), std::vector<qint64>{expected[i].first});
        EXPECT_EQ(client->availability().kind(), expected[i].second);
        clock.advance(expected[i].first);
        drainEvents();
    }
    EXPECT_EQ(client->availability().text(), "Not registered");
    // Every attempt that found nobody listening asked for the agent to be started.
    EXPECT_EQ(launches, 7);
    // The unavailable state was posted once, not again with the same reason.
    EXPECT_EQ(posted.count("agentAvailabilityDidChange"), 1);

    // A good hello starts the count again: the next loss waits 1 s.
    agent.helloReply = status();
    // The agent must listen before the clock moves, since the 30 s left pending by the seventh
    // failure lead straight to the next attempt.
    ASSERT_TRUE(agent.listen());
    clock.advance(30000);
    ASSERT_TRUE(waitUntil([&] { return client->availability().kind() == Kind::connected; }));
    EXPECT_EQ(client->reconnectAttempts(), 0);
    agent.drop();
    ASSERT_TRUE(waitUntil([&] { return client->reconnectAttempts() == 1; }));
    EXPECT_EQ(clock.pendingDelays(), std::vector<qint64>{1000});
    // A connection that had succeeded is shown as connecting again after its loss, although the
    // state before that success was unavailable.
    EXPECT_EQ(client->availability().kind(), Kind::connecting);
}

TEST_F(AgentClientTest, ALossCountsOnceAndAnOlderConnectionsHelloIsIgnored) {
    ASSERT_TRUE(agent.listen());  // no automatic hello answer
    makeClient();
    client->start();
    ASSERT_TRUE(waitForRequest(AgentOp::hello));
    // The connection ends while its hello waits: the end and the failed hello are one loss.
    agent.drop();
    ASSERT_TRUE(waitUntil([&] { return client->reconnectAttempts() == 1; }));
    // Draining the events twice gives a second report of the same loss time to arrive. Counted
    // again, it would raise the attempts to 2 and change the pending delay.
    drainEvents();
    drainEvents();
    EXPECT_EQ(client->reconnectAttempts(), 1);
    EXPECT_EQ(clock.pendingDelays(), std::vector<qint64>{1000});

    // A new connection replaces one whose hello is still waiting: that hello's failure is old news.
    clock.advance(1000);
    ASSERT_TRUE(waitForRequest(AgentOp::hello, 2));
    // The second hello is still unanswered here, and restart() drops its connection. Its failure
    // must not count against the third connection, so the attempts stand at 0 and no delay is
    // pending.
    client->restart();
    ASSERT_TRUE(waitForRequest(AgentOp::hello, 3));
    drainEvents();
    drainEvents();
    EXPECT_EQ(client->reconnectAttempts(), 0);
    EXPECT_TRUE(clock.pendingDelays().empty());
    // The last ID belongs to the third hello, so this answers the connection now in use.
    agent.reply(agent.lastID(AgentOp::hello), status());
    ASSERT_TRUE(waitUntil(
        [&] { return client->availability().kind() == AgentClient::Availability::Kind::connected; }));
}

// An agent that refuses the hello (it serves another data folder) is left: the connection is closed,
// nothing is mirrored, and the client tries again later as after any loss.
TEST_F(AgentClientTest, ARefusedHelloLeavesThatAgent) {
    ASSERT_TRUE(agent.listen());
    makeClient();
    client->start();
    ASSERT_TRUE(waitForRequest(AgentOp::hello));
    agent.fail(agent.lastID(AgentOp::hello), "This agent serves another data folder.");
    ASSERT_TRUE(waitUntil([&] { return client->reconnectAttempts() == 1; }));
    // Unlike an unreadable hello, a refusal gives up the connection and is counted as a loss, with
    // the first delay of 1 s.
    EXPECT_FALSE(client->hasConnection());
    EXPECT_EQ(client->availability().kind(), AgentClient::Availability::Kind::connecting);
    EXPECT_EQ(clock.pendingDelays(), std::vector<qint64>{1000});
}

// An unreadable answer is not treated as a loss: the connection stays open and no reconnect is
// pending, but the agent is shown as unavailable with its own reason.
TEST_F(AgentClientTest, AnUnreadableHelloMakesTheAgentUnavailableWithoutRetrying) {
    connectWith(status());
    // The version is a number where a string is expected, and the other fields are absent.
    agent.helloReply = QJsonObject{{"agentVersion", 3}};
    client->restart();
    ASSERT_TRUE(waitUntil(
        [&] { return client->availability().kind() == AgentClient::Availability::Kind::unavailable; }));
    EXPECT_EQ(client->availability().text(), "The background agent sent an unreadable reply.");
    EXPECT_TRUE(client->hasConnection());
    EXPECT_TRUE(clock.pendingDelays().empty());
}

TEST_F(AgentClientTest, EventsChangeTheMirroredStateAndPostTheirNotifications) {
    connectWith();
    // The hello has already posted notifications of its own; clearing them leaves only what the
    // events below cause.
    posted.clear();
    const auto send = [&](const QJsonObject& event) {
        const qsizetype before = posted.size();
        agent.event(event);
        // The result is deliberately not checked, as some events post nothing. For those the wait
        // runs to its shorter limit, and the final comparison of the list shows whether anything
        // was posted.
        waitUntil([&] { return posted.size() > before; }, 300);
        drainEvents();
    };
    send({{"syncStateDidChange", QJsonObject{{"appID", "111"}, {"syncing", true}}}});
    send({{"syncProgressDidChange",
           QJsonObject{{"appID", "111"}, {"progress", QJsonObject{{"completed", 1}, {"total", 4}}}}}});
    // App 999 is not syncing, so its progress is neither kept nor posted.
    send({{"syncProgressDidChange",
           QJsonObject{{"appID", "999"}, {"progress", QJsonObject{{"completed", 1}, {"total", 4}}}}}});
    EXPECT_EQ(client->syncProgress().value("111").completed, 1);
    EXPECT_FALSE(client->syncProgress().contains("999"));
    // The end of a sync also removes that app's progress.
    send({{"syncStateDidChange", QJsonObject{{"appID", "111"}, {"syncing", false}}}});
    EXPECT_TRUE(client->syncingAppIDs().isEmpty());
    EXPECT_TRUE(client->syncProgress().isEmpty());
    // Progress with no fetch under way is still posted, but creates no fetch state. Only the state
    // event below does that, and the next progress then moves its fraction from 0.1 to 0.75.
    send({{"ratingsFetchProgressDidChange", QJsonObject{{"fraction", 0.5}}}});
    EXPECT_FALSE(client->ratingsFetch().has_value());
    send({{"ratingsFetchStateDidChange",
           QJsonObject{
               {"_0", QJsonObject{{"appID", "111"}, {"index", 1}, {"total", 2}, {"fraction", 0.1}}}}}});
    send({{"ratingsFetchProgressDidChange", QJsonObject{{"fraction", 0.75}}}});
    ASSERT_TRUE(client->ratingsFetch().has_value());
    EXPECT_DOUBLE_EQ(client->ratingsFetch()->fraction, 0.75);
    send({{"metricsDidChange", QJsonObject{{"appID", "111"}}}});
    send({{"availableAppsDidChange", QJsonObject{{"_0", QJsonArray{discovered("5"), discovered("6")}}}}});
    EXPECT_EQ(client->availableApps().size(), 2);
    send({{"reportStatusDidChange", QJsonObject{}}});
    send({{"noSuchEvent", QJsonObject{}}});  // dropped without a word
    // Eleven events give nine entries: the progress of app 999 and the unknown event leave none.
    EXPECT_EQ(posted,
              QStringList({"syncStateDidChange:111", "syncProgressDidChange:111", "syncStateDidChange:111",
                           "ratingsFetchProgressDidChange", "ratingsFetchStateDidChange",
                           "ratingsFetchProgressDidChange", "dataStoreMetricsDidChange:111",
                           "ascAvailableAppsDidChange", "reportStatusDidChange"}));
}

TEST_F(AgentClientTest, QuitRequestedQuitsTheApplicationAndALaterLossIsNotAnswered) {
    connectWith();
    agent.event({{"quitRequested", QJsonObject{}}});
    ASSERT_TRUE(waitUntil([&] { return terminations == 1; }));
    EXPECT_TRUE(client->isQuitting());
    agent.drop();
    drainEvents();
    waitUntil([&] { return !client->hasConnection(); });
    // Once quitting, the client takes the end of the connection as expected: it plans no reconnect
    // and leaves the shown state as it was.
    EXPECT_TRUE(clock.pendingDelays().empty());
    EXPECT_EQ(client->availability().kind(), AgentClient::Availability::Kind::connected);
}

TEST_F(AgentClientTest, RepliesAndErrorsArriveExactlyOnce) {
    connectWith();
    struct Case {
        const char* name;
        std::function<void(qint64 id)> answer;
        // The outer optional says whether the call should succeed, the inner one whether the agent
        // sent a message. "done" expects success without a message; "refused" leaves the outer one
        // empty and expects the error instead.
        std::optional<std::optional<QString>> value;
        std::optional<AgentClientError> error;
    };
    const std::vector<Case> cases{
        {"done", [&](qint64 id) { agent.reply(id, QJsonValue()); }, std::optional<QString>(), {}},
        {"message",
         [&](qint64 id) { agent.reply(id, "That app is no longer being tracked."); },
         std::optional<QString>("That app is no longer being tracked."),
         {}},
        {"refused",
         [&](qint64 id) { agent.fail(id, "unknown operation"); },
         {},
         AgentClientError::failed("unknown operation")},
        {"twice",
         [&](qint64 id) {
             agent.reply(id, "first");
             agent.reply(id, "second");
         },
         std::optional<QString>("first"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        std::optional<orv::AgentCallResult<std::optional<QString>>> result;
        client->refresh("111", &context, [&](const auto& r) {
            ++calls;
            result = r;
        });
        // The case's position in the vector plus one is the number of refresh requests due by now,
        // so the third case waits for three. Without the count, lastID could still return the
        // previous case's request. This needs the loop to go by reference, as a copy's address
        // would mean nothing here.
        ASSERT_TRUE(waitForRequest(AgentOp::refresh, &c - cases.data() + 1));
        c.answer(agent.lastID(AgentOp::refresh));
        ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
        // For "twice", this gives the second reply time to arrive before the calls are counted.
        drainEvents();
        EXPECT_EQ(calls, 1);
        if (c.value) {
            ASSERT_TRUE(result->ok());
            EXPECT_EQ(result->value(), *c.value);
        } else {
            ASSERT_FALSE(result->ok());
            EXPECT_EQ(result->error(), *c.error);
        }
    }

    // A reply that is not what the operation answers.
    std::optional<orv::AgentCallResult<orv::BackfillOutcome>> backfill;
    client->requestBackfill("111", &context, [&](const auto& r) { backfill = r; });
    ASSERT_TRUE(waitForRequest(AgentOp::requestBackfill));
    agent.reply(agent.lastID(AgentOp::requestBackfill), QJsonObject{{"nonsense", 1}});
    ASSERT_TRUE(waitUntil([&] { return backfill.has_value(); }));
    EXPECT_EQ(backfill->error(), AgentClientError::failed("The background agent sent an unreadable reply."));

    // The connection ends while a call waits: it fails once, and a late answer changes nothing.
    int calls = 0;
    std::optional<orv::AgentCallResult<qint64>> dismissed;
    client->dismissInsights("111", {"a", "b"}, &context, [&](const auto& r) {
        ++calls;
        dismissed = r;
    });
    ASSERT_TRUE(waitForRequest(AgentOp::dismissInsights));
    EXPECT_EQ(
        agent.requestsFor(AgentOp::dismissInsights)[0].value("args").toObject().value("insightIDs").toArray(),
        QJsonArray({"a", "b"}));
    agent.drop();
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    drainEvents();
    EXPECT_EQ(calls, 1);
    // A call already sent fails with the general error, which differs from the unavailable error
    // given to calls made without a connection.
    EXPECT_EQ(dismissed->error().kind(), AgentClientError::Kind::failed);

    // Without a connection every call fails at once with the unavailable error, never inside the call.
    int unavailable = 0;
    // The reconnect is pending on the manual clock, which is not advanced, so there is still no
    // connection. The callback comes on a later turn of the event loop, which is why the count is
    // 0 right after the call and 1 after draining.
    client->refreshReviews("111", &context, [&](const auto& r) {
        EXPECT_EQ(r.error(), AgentClientError::agentUnavailable());
        ++unavailable;
    });
    EXPECT_EQ(unavailable, 0);
    drainEvents();
    EXPECT_EQ(unavailable, 1);
    EXPECT_EQ(
        AgentClientError::agentUnavailable().description(),
        "Orvenna’s background agent isn’t running, so data can’t be refreshed. Quit and reopen Orvenna to "
        "restart it.");
}

// A call made while the first connection is still being made (the agent being started, or its hello
// not yet answered) waits for that connection; it fails only once the agent is shown unavailable.
TEST_F(AgentClientTest, ACallDuringTheFirstConnectionWaitsForIt) {
    using Result = orv::AgentCallResult<std::optional<QString>>;
    struct Case {
        const char* name;
        bool listening;  // a socket whose first hello the test holds unanswered
    };
    for (const Case c : {Case{"hello unanswered", true}, Case{"nothing listening yet", false}}) {
        SCOPED_TRACE(c.name);
        agent.stop();
        // Requests of the earlier round would otherwise satisfy the waits of this one at once.
        agent.requests.clear();
        if (c.listening) {
            ASSERT_TRUE(agent.listen());
        }
        makeClient();
        client->start();
        if (c.listening) {
            ASSERT_TRUE(waitForRequest(AgentOp::hello));
        }
        std::optional<Result> refreshed;
        client->refresh("111", &context, [&](const Result& r) { refreshed = r; });
        // The call must neither fail nor finish yet, since the client is still on its first
        // connection.
        drainEvents();
        EXPECT_FALSE(refreshed.has_value());
        if (!c.listening) {
            // The agent comes up for the second attempt.
            agent.helloReply = status();
            ASSERT_TRUE(agent.listen());
            // 1000 ms is the delay after the first failed attempt; the agent must already listen
            // when it ends.
            clock.advance(1000);
        } else {
            agent.reply(agent.lastID(AgentOp::hello), status());
        }
        // The waiting call is sent once the hello has been answered.
        ASSERT_TRUE(waitForRequest(AgentOp::refresh));
        agent.reply(agent.lastID(AgentOp::refresh), QJsonValue());
        ASSERT_TRUE(waitUntil([&] { return refreshed.has_value(); }));
        EXPECT_TRUE(refreshed->ok());
        // A later round must again start without an automatic hello answer, or it could not hold
        // the hello open.
        agent.helloReply.reset();
    }
}

TEST_F(AgentClientTest, ACallDuringTheFirstConnectionFailsOnceTheAgentIsUnavailable) {
    makeClient();  // nothing ever listens
    client->start();
    int calls = 0;
    std::optional<orv::AgentCallResult<std::optional<QString>>> refreshed;
    client->refreshReviews("111", &context, [&](const auto& r) {
        ++calls;
        refreshed = r;
    });
    // Each pass lets one attempt fail, then advances to the next. After 1000, 2000 and 5000 ms the
    // fourth attempt fails, the agent is shown as unavailable, and only then does the waiting call
    // get its error.
    for (const qint64 delay : {1000, 2000, 5000}) {
        drainEvents();
        EXPECT_EQ(calls, 0) << delay;
        EXPECT_EQ(client->availability().kind(), AgentClient::Availability::Kind::connecting);
        clock.advance(delay);
    }
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    EXPECT_EQ(client->availability().kind(), AgentClient::Availability::Kind::unavailable);
    EXPECT_EQ(refreshed->error(), AgentClientError::agentUnavailable());
    drainEvents();
    EXPECT_EQ(calls, 1);
}

TEST_F(AgentClientTest, SendsWhatEachOperationNamesAndNothingForEmptyLists) {
    connectWith(status({{"availableApps", QJsonArray{discovered("5"), discovered("6"), discovered("7")}}}));
    for (const orv::ReportCadence cadence : orv::ReportCadence::allCases())
        client->generateReport("111", cadence, &context, [](const auto&) {});
    client->appsAdded({});
    client->acknowledgeAvailableApps({});
    // App 42 is not in the list. The request is still sent once, and only app 6 leaves the
    // client's own list, without waiting for an event from the agent.
    client->acknowledgeAvailableApps({"6", "42"});
    client->appsAdded({"6"});
    // Sent last to mark the end: once the agent has it, the requests made before it have arrived
    // too, so the exact counts below can be trusted.
    client->checkSchedule();
    ASSERT_TRUE(waitForRequest(AgentOp::checkSchedule));
    QStringList cadences;
    for (const auto& r : agent.requestsFor(AgentOp::generateReport))
        cadences << r.value("args").toObject().value("cadence").toString();
    EXPECT_EQ(cadences, QStringList({"weekly", "monthly", "annual"}));
    ASSERT_EQ(agent.requestsFor(AgentOp::acknowledgeAvailableApps).size(), 1u);
    ASSERT_EQ(agent.requestsFor(AgentOp::appsAdded).size(), 1u);
    QStringList left;
    for (const auto& app : client->availableApps()) left << app.id;
    EXPECT_EQ(left, QStringList({"5", "7"}));
}

TEST_F(AgentClientTest, ConfigurationSavesReachTheAgentOnce150MillisecondsAfterTheLast) {
    connectWith();
    // The saves fall at 0, 50 and 100 ms and the loop ends at 150. A delay counted from the first
    // save would end right there; counted from the last, it ends at 250.
    for (int save = 0; save < 3; ++save) {
        center.post(orv::DataStore::configDidSave);
        clock.advance(50);
    }
    EXPECT_TRUE(agent.requestsFor(AgentOp::configDidChange).empty());
    // This reaches 249 ms, one short of the end, and the next step of 1 ms completes it.
    clock.advance(99);
    drainEvents();
    EXPECT_TRUE(agent.requestsFor(AgentOp::configDidChange).empty());
    clock.advance(1);
    ASSERT_TRUE(waitForRequest(AgentOp::configDidChange));
    drainEvents();
    EXPECT_EQ(agent.requestsFor(AgentOp::configDidChange).size(), 1u);
}

// Another version, or an executable time that is missing or more than a second off, makes the
// client ask the agent to quit. An agent from another bundle path is not asked to quit; the login
// agent is registered again instead.
TEST_F(AgentClientTest, AStaleAgentIsAskedToQuitOrTheLoginAgentRegistersAgain) {
    struct Case {
        const char* name;
        QJsonObject changes;
        bool quit;
        bool reregister;
    };
    const std::vector<Case> cases{
        {"current, 0.7 s apart", {}, false, false},
        {"older build", {{"agentVersion", "0.9 (4)"}}, true, false},
        {"executable replaced, 1.3 s apart",
         {{"executableModifiedAt", orv::json::iso8601(agentExecutableTime.addSecs(2))}},
         true,
         false},
        {"no executable date", {{"executableModifiedAt", QJsonValue()}}, true, false},
        {"another copy", {{"bundlePath", "/elsewhere"}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        ScriptedAgent stand(folder.file("agent.sock"));
        // makeClient() reads this path, so it is changed first. The fixture's own agent takes no
        // part in this test.
        socketPath = folder.file("agent.sock");
        stand.helloReply = status(c.changes);
        ASSERT_TRUE(stand.listen());
        reregistrations = 0;
        makeClient();
        client->start();
        ASSERT_TRUE(waitUntil(
            [&] { return client->availability().kind() == AgentClient::Availability::Kind::connected; }));
        if (c.quit) {
            ASSERT_TRUE(waitUntil([&] { return !stand.requestsFor(AgentOp::quit).empty(); }));
        }
        // In cases that expect no quit there is nothing to wait for, so this gives an unwanted
        // request the chance to show up.
        drainEvents();
        EXPECT_EQ(!stand.requestsFor(AgentOp::quit).empty(), c.quit);
        EXPECT_EQ(reregistrations, c.reregister ? 1 : 0);
        // The client belongs to the fixture and would outlive this round's agent and folder, which
        // go at the end of the loop body.
        client.reset();
    }
}

TEST_F(AgentClientTest, QuittingWithoutAConnectionEndsTheRunningAgentsOfThisBundle) {
    makeClient();
    running = {4242, 4343};
    // The client was never started, so there is no connection to send a quit over, and the running
    // processes are ended by ID instead.
    client->quitAgent();
    EXPECT_EQ(terminated, QList<pid_t>({4242, 4343}));
    EXPECT_TRUE(client->isQuitting());

    // The wait for an update gives up after 100 rounds of 100 ms.
    bool stopped = false;
    // The running list is never emptied, so the agents seem to go on and the wait runs to its
    // limit. After 9900 ms, 99 rounds have passed and the callback is still due; the hundredth
    // ends the wait and calls it even though the agents remain.
    client->stopForAppUpdate(&context, [&] { stopped = true; });
    clock.advance(9900);
    drainEvents();
    EXPECT_FALSE(stopped);
    clock.advance(100);
    ASSERT_TRUE(waitUntil([&] { return stopped; }));
    EXPECT_TRUE(
        log.text().contains("AgentClient: timed out waiting for the agent to stop before app update"));
}

}  // namespace
}  // namespace orvtest
