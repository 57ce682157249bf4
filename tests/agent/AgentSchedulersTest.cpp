// The reviews scheduler's hourly check, the integrations sync and the version history import, with
// fake readers on worker threads and an injected clock (and once the real Google provider).
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "AgentFixture.h"
#include "Services/Integrations/GoogleAnalyticsProvider.h"
#include "Services/Storage/DataStore.h"
#include "agent/DataFolderDefaults.h"
#include "agent/IntegrationsSync.h"
#include "agent/NotificationService.h"
#include "agent/ReviewsScheduler.h"
#include "agent/VersionEventImporter.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

// Keeps the identifiers of posted requests and answers through the event loop, never inside the
// call itself, as a real desktop service would. The context object c is the receiver of the queued
// call, so an answer whose c is destroyed first is dropped.
class NoNotifications : public orv::DesktopNotifications {
public:
    void add(const Request& r, QObject* c, Done d) override {
        posted << r.identifier;
        QMetaObject::invokeMethod(
            c, [d] { d(std::nullopt); }, Qt::QueuedConnection);
    }
    void delivered(QObject* c, DeliveredDone d) override {
        QMetaObject::invokeMethod(
            c, [d] { d({}); }, Qt::QueuedConnection);
    }
    // The callback is dropped, so code that waits for an authorization answer would wait for good
    // with this fake.
    void requestAuthorization(QObject*, AuthorizationDone) override {}
    void setActivationHandler(Activation) override {}
    QStringList posted;
};

class AgentSchedulersTest : public orvtest::AgentFixture {
protected:
    // The three apps have to be in config.json because several tests dereference store->app("111")
    // without checking it first.
    void SetUp() override {
        write("config.json", orvtest::configJSON(accountID, {"111", "222", "333"}));
        store = makeStore(orv::DataStore::Program::agent);
        service = std::make_unique<orv::NotificationService>(*store, desktop);
    }
    // The injected clock. The environments capture this and read the member at call time, so a
    // test moves time for its scheduler by assigning a new value here.
    QDateTime now = QDateTime(QDate(2025, 5, 1), QTime(12, 0), Qt::UTC);
    orvtest::TempDir defaultsDir;
    // Declaration order matters: the path comes from defaultsDir above, and the folder's defaults
    // below are built from this object.
    qsw::UserDefaults defaultsFile{defaultsDir.file("agent.json")};
    // This data folder's part of it (the user's own folder is another).
    orv::DataFolderDefaults defaults{defaultsFile, root.path(), defaultsDir.file("user-data")};
    // Declared before service, which is built on it in SetUp, so it is destroyed after service.
    NoNotifications desktop;
    std::unique_ptr<orv::NotificationService> service;
};

TEST_F(AgentSchedulersTest, HourlyReviewsCheckSkipsAFailingAppAndCountsAsDone) {
    QStringList read, reviewed;
    orv::ReviewsScheduler::Environment env;
    env.now = [this] { return now; };
    env.defaults = &defaults;
    env.reviewReviews = [&](const orv::TrackedApp& app) { reviewed << app.id; };
    env.read = [&read](const orv::TrackedApp& app, const orv::Account&, const QDateTime&,
                       const qsw::CancelToken&) {
        // The failing app is the middle one of three, so a check that stopped at the first error
        // would never reach 333.
        if (app.id == "222") throw qsw::Error("offline");
        orv::ReviewsService::Result result;
        orv::CustomerReview review;
        review.id = app.id;
        review.rating = 5;
        result.newReviews = {review};
        return result;
    };
    orv::ReviewsScheduler scheduler(*store, *service, env);
    // 59 minutes have passed since the last check, one minute short of the hour, so the first call
    // must not start anything.
    defaults.setDate("reviewsLastCheck", now.addSecs(-59 * 60));
    scheduler.checkIfDue(now);
    EXPECT_FALSE(scheduler.isRunning());

    // The mark is now 59 + 2 = 61 minutes old, which makes the check due.
    now = now.addSecs(120);
    scheduler.checkIfDue(now);
    EXPECT_TRUE(scheduler.isRunning());
    scheduler.checkIfDue(now);  // a wake-up during the check does nothing
    ASSERT_TRUE(orvtest::waitUntil([&] { return !scheduler.isRunning(); }));
    // 222 is absent from both lists: an app whose read threw gets neither the follow-up call nor a
    // notification, while the apps before and after it get both.
    EXPECT_EQ(reviewed, (QStringList{"111", "333"}));
    EXPECT_EQ(desktop.posted, (QStringList{"reviews.111", "reviews.333"}));
    // The mark moves to now although one app failed. Otherwise an app that keeps failing would
    // make each wake-up read all the apps again instead of once an hour.
    EXPECT_EQ(defaults.date("reviewsLastCheck"), now);
    EXPECT_EQ(log().count("Reviews: hourly check failed for"), 1);
    EXPECT_TRUE(log().contains(": offline"));

    // A last check in the future (the clock was set back) makes the next wake-up check.
    defaults.setDate("reviewsLastCheck", now.addSecs(7200));
    // The time since the last check is -7200 s here. A rule that only asked whether an hour had
    // passed would stay false for three hours, until one hour after the future mark. The check
    // also puts the mark back to now, so the odd state ends with it.
    scheduler.checkIfDue(now);
    EXPECT_TRUE(scheduler.isRunning());
    ASSERT_TRUE(orvtest::waitUntil([&] { return !scheduler.isRunning(); }));
    EXPECT_EQ(defaults.date("reviewsLastCheck"), now);
}

// The agents of two data folders share one defaults file (two stores of it here, as two processes
// hold). Each checks its reviews on its own hour and keeps the other's mark; the mark from before
// marks were kept per folder belongs to the user's own folder.
TEST_F(AgentSchedulersTest, TwoDataFoldersCheckTheirReviewsEachOnItsOwnHour) {
    // The second folder has its own config, notification center and store, with the single app
    // 444, so the ids in the read list tell which scheduler did the reading.
    orvtest::TempDir otherRoot;
    orvtest::writeFile(otherRoot.file("config.json"), orvtest::configJSON(accountID, {"444"}));
    orv::NotificationCenter otherCenter;
    orv::DataStore otherStore(orv::DataStore::Program::agent, otherRoot.path(), otherCenter);
    orv::NotificationService otherService(otherStore, desktop);
    // The mark goes under the bare key, the old form without a folder. It must be flushed before
    // otherProcess opens the same path, so that both stores start from a file that holds it.
    defaultsFile.setDate("reviewsLastCheck", now.addSecs(-600));
    ASSERT_TRUE(defaultsFile.flush());
    qsw::UserDefaults otherProcess(defaultsFile.filePath());
    // This fixture's folder is the user's own; the other is a second folder beside it.
    orv::DataFolderDefaults own(defaultsFile, root.path(), root.path());
    orv::DataFolderDefaults other(otherProcess, otherRoot.path(), root.path());

    // Both schedulers append to this one list without a lock. That works because the test waits
    // for each check to end before it starts the next.
    QStringList read;
    // The parameter hides the fixture member of the same name. The environment keeps its address,
    // so own and other have to outlive the schedulers built from them.
    const auto environment = [&](orv::DataFolderDefaults& defaults) {
        orv::ReviewsScheduler::Environment env;
        env.now = [this] { return now; };
        env.defaults = &defaults;
        env.read = [&read](const orv::TrackedApp& app, const orv::Account&, const QDateTime&,
                           const qsw::CancelToken&) {
            read << app.id;
            return orv::ReviewsService::Result();
        };
        return env;
    };
    orv::ReviewsScheduler ownScheduler(*store, *service, environment(own));
    orv::ReviewsScheduler otherScheduler(otherStore, otherService, environment(other));

    ownScheduler.checkIfDue(now);
    EXPECT_FALSE(ownScheduler.isRunning()) << "checked ten minutes ago, by the old mark";
    otherScheduler.checkIfDue(now);
    ASSERT_TRUE(otherScheduler.isRunning()) << "the other folder was never checked";
    ASSERT_TRUE(orvtest::waitUntil([&] { return !otherScheduler.isRunning(); }));
    EXPECT_EQ(read, QStringList{"444"});

    // The old mark was 600 s old, and 600 + 3000 = 3600 s, so this also pins the boundary: exactly
    // one hour counts as due. The other folder's mark is only 3000 s old at the same moment.
    now = now.addSecs(3000);
    ownScheduler.checkIfDue(now);
    ASSERT_TRUE(orvtest::waitUntil([&] { return !ownScheduler.isRunning(); }));
    EXPECT_EQ(read, (QStringList{"444", "111", "222", "333"}));
    otherScheduler.checkIfDue(now);
    EXPECT_FALSE(otherScheduler.isRunning()) << "its own check was 50 minutes ago";

    // Both stores flush their changes to the same file, and a third, fresh one reads it. If a
    // flush wrote back the store's whole view of the file, the second would undo the mark saved by
    // the first.
    ASSERT_TRUE(defaultsFile.flush());
    ASSERT_TRUE(otherProcess.flush());
    const qsw::UserDefaults file(defaultsFile.filePath());
    EXPECT_EQ(file.date(own.key("reviewsLastCheck")), now);
    // The other folder's mark still names its only check, made before the clock moved on 3000 s.
    EXPECT_EQ(file.date(other.key("reviewsLastCheck")), now.addSecs(-3000));
    EXPECT_FALSE(file.value("reviewsLastCheck").has_value()) << "the old mark was taken over";
}

TEST(IntegrationsSyncRules, FetchStartAndMerge) {
    orv::IntegrationMetricsFile file;
    file.resourceID = "p1";
    file.rows = {{"2025-04-20", {{"users", 1}}}, {"2025-04-28", {{"users", 2}}}};
    // Earlier than the 2015-05-04 a full fetch would start from, so the file counts as holding the
    // full history.
    file.backfillStart = "2015-01-01";
    // With no file the fetch starts 3650 days before today: ten calendar years back is 2015-05-01,
    // and the three leap days in between move it to 2015-05-04.
    EXPECT_EQ(orv::IntegrationsSync::fetchStart(std::nullopt, "p1", "2025-05-01"), "2015-05-04");
    // The start lies seven days before the newest stored row, 2025-04-28, so days already held are
    // fetched again and late corrections to them can arrive.
    EXPECT_EQ(orv::IntegrationsSync::fetchStart(file, "p1", "2025-05-01"), "2025-04-21");
    // The stored rows belong to p1. For another resource they are worthless, so the fetch starts
    // over as if there were no file.
    EXPECT_EQ(orv::IntegrationsSync::fetchStart(file, "p2", "2025-05-01"), "2015-05-04");
    file.backfillStart = "2020-01-01";  // the full history was never asked for
    EXPECT_EQ(orv::IntegrationsSync::fetchStart(file, "p1", "2025-05-01"), "2015-05-04");

    // The fetched rows come unsorted and overlap the stored ones on 2025-04-28. The result has one
    // row per date in date order, 04-01, 04-20 and 04-28, and the fetched value 9 replaces the
    // stored 2.
    const auto merged =
        orv::IntegrationsSync::mergeRows(file.rows, {{"2025-04-28", {{"users", 9}}}, {"2025-04-01", {}}});
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[0].date, "2025-04-01");
    EXPECT_EQ(merged[2].values.value("users"), 9);
}

// An in-memory store the test steers with two switches: due decides whether a check is wanted,
// refuse makes record throw. recordFailure ignores refuse, so a failure noted by mistake after a
// refusal would show up in the list.
class FakeVersionEvents : public orv::VersionEventImporter::Store {
public:
    bool isCheckDue(const QString&, const QDateTime&) override { return due; }
    int record(const QList<orv::VersionHistoryService::Version>& versions, const QString&,
               const QDateTime&) override {
        if (refuse) throw orv::VersionEventImporter::Refused("unreadable file");
        recorded += versions.size();
        return int(versions.size());
    }
    void recordFailure(const QString& text, const QString&, const QDateTime&) override { failures << text; }
    bool due = true, refuse = false;
    int recorded = 0;
    QStringList failures;
};

TEST_F(AgentSchedulersTest, VersionHistoryImportRecordsAnswersAndFailures) {
    FakeVersionEvents events;
    int requests = 0;
    bool notOnStore = false;
    orv::VersionEventImporter importer(*store, events, [&](const QString&, const qsw::CancelToken&) {
        // Counted before the throw, so a request that fails is counted too.
        ++requests;
        if (notOnStore) throw orv::VersionHistoryService::Failure::notOnStore();
        return QList<orv::VersionHistoryService::Version>{{"1.0", "2025-01-01", std::nullopt, "ios"}};
    });
    const orv::TrackedApp app = *store->app("111");
    // The completion callback has to come for each outcome: recorded, failed, refused and not due.
    // A path that left it out would make the wait, and with it the test, fail.
    auto run = [&] {
        bool done = false;
        importer.refreshIfDue(app, now, &context, [&] { done = true; });
        return orvtest::waitUntil([&] { return done; });
    };
    ASSERT_TRUE(run());
    EXPECT_EQ(events.recorded, 1);
    EXPECT_TRUE(log().contains("Version history: recorded 1 release(s) for"));

    notOnStore = true;
    ASSERT_TRUE(run());
    EXPECT_EQ(events.failures.size(), 1);
    EXPECT_TRUE(log().contains("Version history: unavailable for"));
    EXPECT_EQ(events.failures[0], "The app is not on the App Store.");

    notOnStore = false;
    events.refuse = true;
    ASSERT_TRUE(run());
    // Still one: a store that refuses the releases is only logged. The lookup itself worked, so it
    // must not be recorded as a failed one.
    EXPECT_EQ(events.failures.size(), 1);
    EXPECT_TRUE(log().contains("Version history: could not save releases for"));

    events.due = false;
    store->mutableSettings().autoImportVersionEvents = false;
    // The count is taken just before the run, so the comparison shows that no lookup was made
    // while the check is not due and the import is switched off.
    const int before = requests;
    ASSERT_TRUE(run());
    EXPECT_EQ(requests, before);
}

TEST_F(AgentSchedulersTest, AnIntegrationErrorIsClearedOnlyOnceItsFileWasWritten) {
    orv::Integration integration;
    integration.id = QUuid::createUuid();
    integration.providerID = "google-analytics";
    integration.resourceByAppID = {{"111", "p1"}};
    bool offline = true;
    orv::IntegrationsSync::Environment env;
    env.now = [this] { return now; };
    env.googleAnalytics = [&offline](const orv::Integration&, const QString&, const QString&,
                                     const QString& through, const qsw::CancelToken&) {
        if (offline) throw qsw::Error("offline");
        // The single row is dated with the last day asked for, so it falls inside the requested
        // range whatever the clock says.
        return QList<orv::IntegrationDailyRow>{{through, {{"activeUsers", 3}}}};
    };
    orv::IntegrationsSync sync(*store, env);
    const orv::TrackedApp app = *store->app("111");
    auto run = [&] {
        // Two levels: the outer optional says whether the callback came, the inner one carries the
        // error, if there is one. With a single level, success could not be told from no answer
        // yet.
        std::optional<std::optional<QString>> outcome;
        sync.syncIntegration(app, integration, &context,
                             [&](std::optional<QString> error) { outcome = error; });
        EXPECT_TRUE(orvtest::waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(std::nullopt);
    };
    EXPECT_EQ(run(), "offline");

    // The fetch succeeds but the file cannot be written: the error stays.
    offline = false;
    // A directory under the metrics file's name makes the write fail, even for a user whom file
    // permissions would not stop.
    ASSERT_TRUE(QDir().mkpath(path("metrics/111-google-analytics.json")));
    EXPECT_EQ(run(), "offline");

    ASSERT_TRUE(QDir().rmdir(path("metrics/111-google-analytics.json")));
    // Only now, with the rows on disk, does the sync report no error. Had it been cleared after
    // the fetch, the run before would have hidden that nothing was saved.
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_TRUE(QFile::exists(path("metrics/111-google-analytics.json")));
}

// The agent's stop does not wait for a stalled Google: the sync's end ends the real provider's
// request in flight (here the token exchange), long before its 60 s idle limit would.
TEST_F(AgentSchedulersTest, ItsEndEndsAGoogleRequestThatIsHeld) {
    orvtest::LocalHTTPServer google;
    // The server accepts a POST to any path and keeps it open, so the provider's first request
    // hangs.
    google.server().Post(".*", google.recording([&](const httplib::Request&, httplib::Response&) {
        google.holdUntilReleased();
    }));
    google.start();
    orvtest::ScopedEnv oauth(orv::GoogleAnalyticsProvider::oauthOverrideVariable,
                             google.url().toString().toUtf8());
    orv::Integration integration;
    integration.id = QUuid::createUuid();
    integration.providerID = "google-analytics";
    integration.resourceByAppID = {{"111", "p1"}};
    integration.settings = {{"clientID", "client"}};
    const orv::KeychainStore keys =
        orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    // The provider needs a stored refresh token for this integration's id; with it, the token
    // exchange is the first thing to go out.
    keys.set("refresh", orv::GoogleAnalyticsProvider::refreshTokenAccount(integration.id));
    orv::IntegrationsSync::Environment env;
    env.now = [this] { return now; };
    env.googleAnalytics = orv::IntegrationsSync::googleAnalyticsFetch(keys);
    auto sync = std::make_unique<orv::IntegrationsSync>(*store, env);
    sync->syncIntegration(*store->app("111"), integration, &context, [](std::optional<QString>) {});
    // The request must be in flight before the sync is ended; otherwise the test would pass
    // without having interrupted anything.
    ASSERT_TRUE(orvtest::waitUntil([&] { return google.holding() == 1; }));
    QElapsedTimer ending;
    ending.start();
    // Destroying the object is the step under test, hence the unique_ptr. The 5 s bound leaves
    // room for a slow machine and is still far below the idle limit.
    sync.reset();
    EXPECT_LT(ending.elapsed(), 5000);
}

TEST_F(AgentSchedulersTest, TheVersionEventsStoreRefusesAnUnreadableFileAndANonWriter) {
    const auto events = orv::VersionEventImporter::storeOf(store->versionEvents());
    const QList<orv::VersionHistoryService::Version> versions{{"1.0", "2025-04-01", std::nullopt, "IOS"}};
    // The store has not been given the writer role yet, so even an app without a file is refused.
    EXPECT_THROW(events->record(versions, "111", now), orv::VersionEventImporter::Refused);

    store->versionEvents().setWriter(true, &center);
    write("version-events/222.json", "{not json");
    EXPECT_THROW(events->record(versions, "222", now), orv::VersionEventImporter::Refused);
    EXPECT_THROW(events->recordFailure("down", "222", now), orv::VersionEventImporter::Refused);
    // The refused calls left the damaged file byte for byte as it was, so whatever can still be
    // recovered from it is not overwritten.
    EXPECT_EQ(read("version-events/222.json"), "{not json");
    // App 111 has no file yet. A missing file is not an unreadable one: it is simply started, and
    // the damage to 222 does not affect it.
    EXPECT_EQ(events->record(versions, "111", now), 1);
}

}  // namespace
