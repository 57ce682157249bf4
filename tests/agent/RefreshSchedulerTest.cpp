// The refresh scheduler on a manual clock: the timer and its back-off, the start-up pass, one app's
// refresh pipeline, queueing, network recovery and history requests, over a real data folder.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <functional>

#include "Services/ASC/ASCServerError.h"
#include "Services/ASC/ASCServerInterface.h"
#include "Services/Storage/CompactCopy.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ListingStore.h"
#include "Services/Storage/NotificationName.h"
#include "Services/Storage/ReviewsStore.h"
#include "agent/RefreshScheduler.h"
#include "agent/RefreshSchedulerFakes.h"
#include "platform/AppLog.h"
#include "support/DataStoreTestSupport.h"
#include "support/ListingBuilders.h"
#include "utils/HTTPError.h"
#include "utils/Logger.h"
#include "utils/TransportError.h"

namespace orvtest {
namespace {

// Start time of the manual clock. Timestamps the tests expect are written as offsets from it, such
// as kStart.addSecs(9002), so moving it does not disturb them.
const QDateTime kStart(QDate(2025, 6, 2), QTime(12, 0), Qt::UTC);

// A failure of the connection itself, not an answer from the server. The scheduler sorts errors by
// kind: after this one the app joins the set retried when the network returns, while an
// HTTPError(500) takes it out again.
std::exception_ptr offlineError() {
    return std::make_exception_ptr(qsw::TransportError(CURLE_COULDNT_CONNECT, "Could not connect."));
}

// The refusal that means the account's key may not create report requests. The history tests use
// it to reach the branch that looks for a listed request to adopt or, finding none, asks for
// history to be switched on, instead of recording an error.
std::exception_ptr keyRoleRefusal() {
    return std::make_exception_ptr(orv::ASCServerError(403, {{"FORBIDDEN_ERROR", std::nullopt, std::nullopt}},
                                                       "/v1/analyticsReportRequests"));
}

// Each test gets a real store over the fixture's data folder and a scheduler whose sync,
// follow-ups, history client and clock are fakes. The usual order is track(), then any state
// files, then the first scheduler() call, because that call builds the scheduler on the store that
// exists at that moment.
class RefreshSchedulerTest : public DataStoreFixture {
protected:
    // Tracks `apps` (App Store identifiers) of one account; `demo` ones are demo apps.
    void track(const QStringList& apps, double interval = 14400, const QStringList& demo = {}) {
        QJsonArray list;
        for (const QString& id : apps + demo) {
            QJsonObject app{{"id", id},
                            {"name", "App " + id},
                            {"accountID", accountText()},
                            {"currency", "USD"},
                            {"events", QJsonArray{}}};
            // The key is written for demo apps alone, so ordinary apps also cover a config in
            // which it is absent.
            if (demo.contains(id)) app.insert("isDemo", true);
            list.append(app);
        }
        const QJsonObject account{
            {"id", accountText()}, {"name", "Main"}, {"issuerId", "issuer"}, {"keyId", "KEY1234567"}};
        write("config.json",
              QJsonDocument(QJsonObject{{"accounts", QJsonArray{account}},
                                        {"apps", list},
                                        {"settings", QJsonObject{{"refreshIntervalSeconds", interval}}}})
                  .toJson());
        // Replaces the store, while a scheduler built earlier still refers to the old one. A test
        // that calls track() a second time therefore has to drop its scheduler and let scheduler()
        // build another.
        store = makeStore(orv::DataStore::Program::agent);
    }
    // The account's id as the config file spells it. The account entry and every app's accountID
    // use this same text, which is what ties the apps to the account; calls on the store take the
    // QUuid itself.
    QString accountText() const { return accountID.toString(QUuid::WithoutBraces).toUpper(); }

    orv::RefreshScheduler& scheduler() {
        // Built on first use, so a test can prepare files, the sync answer and the history script
        // beforehand. After m_scheduler.reset() the next call builds a new one, which is how the
        // tests play a relaunch; whatever the old scheduler held in memory is gone, and what the
        // data folder holds remains.
        if (!m_scheduler) {
            orv::RefreshScheduler::Options options;
            options.sync = &sync;
            options.followUps = &followUps;
            // The factory is given the script that `history` points to now. A test that puts
            // another script in `history` must also rebuild the scheduler, whereas changing fields
            // of the current script needs no rebuild.
            options.backfillClient = FakeBackfillClient::factory(history);
            options.clock = &clock;
            m_scheduler = std::make_unique<orv::RefreshScheduler>(*store, center, std::move(options));
        }
        return *m_scheduler;
    }

    // Dereferences the lookup unchecked, so the app must be tracked at the time of the call.
    orv::TrackedApp tracked(const QString& id) { return *store->app(id); }
    orv::AppSyncState state(const QString& id) {
        // Drops the state the store holds for the app before reading, so that an assertion sees
        // what has been recorded and not a copy loaded earlier.
        store->syncState().invalidate(id);
        return store->syncState().state(id);
    }
    // The outcome of one refresh, once it has answered.
    std::optional<std::exception_ptr> refreshNow(const QString& id, bool userInitiated, bool queueIfBusy) {
        // Two layers: an empty optional means no answer yet, a null exception_ptr inside means
        // success, and a non-null one is the failure. Comparing the result with
        // std::exception_ptr() thus checks both that the refresh answered and that it succeeded; a
        // time-out returns the empty optional and fails the comparison.
        std::optional<std::exception_ptr> outcome;
        scheduler().refresh(tracked(id), userInitiated, queueIfBusy, &context,
                            [&](std::exception_ptr error) { outcome = error; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        return outcome;
    }
    // The log names an app by a reference, not by its plain identifier, so expected log lines are
    // built with the same function.
    QString ref(const QString& id) const { return orv::AppLog::reference("app", id); }
    // Moves time on across a timer's sweep (or the start-up pass) and waits until the sweep has
    // re-armed the timer: its refreshes finish partly off the main thread.
    void sweep(double seconds) {
        clock.advance(seconds);
        // Both conditions matter: the armed timer shows that the sweep has planned its successor,
        // and the empty list shows that no refresh is still running. An ASSERT in a helper leaves
        // the helper alone, so after a time-out the calling test records the failure and carries
        // on.
        ASSERT_TRUE(
            waitUntil([&] { return scheduler().isTimerArmed() && scheduler().syncingAppIDs().isEmpty(); }));
    }
    // syncStateDidChange posts, as "<appID>", since the last call.
    QStringList takeStatePosts() { return std::exchange(statePosts, {}); }
    // History already requested, so refreshes go straight to the sync.
    void historyRequested(const QString& id) {
        // Overwrites the whole state file, so the times and errors of earlier syncs go too. Call
        // it before the scheduler reads the app's state.
        write("sync-state/" + id + ".json",
              R"({"schemaVersion":1,"integrationErrors":{},"backfillRequestedAt":"2025-05-01T00:00:00Z"})");
    }

    RefreshSchedulerTest() {
        center.addObserver(
            orv::NotificationName::syncStateDidChange, &context,
            [this](const orv::NotificationCenter::Notification& n) { statePosts << n.appID().value_or(""); });
    }

    QStringList statePosts;
    QUuid accountID = QUuid::createUuid();
    ManualClock clock{kStart};
    FakeSyncRunner sync;
    RecordingFollowUps followUps;
    std::shared_ptr<FakeBackfillClient::Script> history = std::make_shared<FakeBackfillClient::Script>();
    // Declaration order matters here: members are destroyed in reverse, so the scheduler goes
    // first, while the store, clock and fakes it points to still exist.
    std::unique_ptr<orv::DataStore> store;
    std::unique_ptr<orv::RefreshScheduler> m_scheduler;
};

// The number of failed sweeps in a row picks the retry step (60, 300, 900, then 1800 seconds), and
// the timer waits for the step or the refresh interval, whichever is shorter. With the interval at
// 600 the third failure logs 900 but waits 600. The start-up pass counts as a sweep, so it
// supplies the first failure.
TEST_F(RefreshSchedulerTest, BackOffShortensTheWaitAfterFailedSweepsAndASuccessEndsIt) {
    track({"111"}, 600);
    historyRequested("111");
    sync.answer = FakeSyncRunner::fail(std::make_exception_ptr(qsw::Error("Server said no.")));
    scheduler().start();
    sweep(2);  // the start-up pass: the app has no metrics file, so it is stale
    EXPECT_EQ(sync.requests.size(), 1);
    EXPECT_EQ(scheduler().consecutiveFailedSweeps(), 1);

    // Waits of 60 and 300, then 600: the interval caps the 900 s step while the log names 900.
    for (double expected : {60.0, 300.0, 600.0}) {
        ASSERT_TRUE(scheduler().timerFireDate());
        EXPECT_EQ(scheduler().lastRefreshAt().msecsTo(*scheduler().timerFireDate()), qint64(expected * 1000));
        // Each round checks the wait planned by the sweep before it and then fails once more. With
        // the start-up pass that makes 1 + 3 = 4 requests, and the last failure logs 1800.
        sweep(expected);
    }
    EXPECT_EQ(sync.requests.size(), 4);
    const QString text = log();
    EXPECT_TRUE(text.contains("Refresh sweep: all 1 app(s) failed; retrying in 60s"));
    EXPECT_TRUE(text.contains("Refresh sweep: all 1 app(s) failed; retrying in 900s"));
    EXPECT_TRUE(text.contains("Refresh sweep: all 1 app(s) failed; retrying in 1800s"));
    EXPECT_TRUE(text.contains("Refresh: " + ref("111") + " analytics failed after 0.0s: Server said no."));
    EXPECT_EQ(state("111").lastError, "Server said no.");

    sync.answer = FakeSyncRunner::succeed(3);
    // The fourth failure's 1800-second step was capped as well, so 600 seconds are enough to reach
    // this sweep.
    sweep(600);
    EXPECT_EQ(scheduler().consecutiveFailedSweeps(), 0);
    EXPECT_TRUE(log().contains("Refresh sweep: 1/1 app(s) succeeded"));
    EXPECT_EQ(scheduler().lastRefreshAt().msecsTo(*scheduler().timerFireDate()), 600 * 1000);
    // The next planned attempt is stamped into the sync state.
    EXPECT_EQ(state("111").nextSyncAttemptAt, *scheduler().timerFireDate());
}

TEST_F(RefreshSchedulerTest, StartupPassRefreshesOnlyAppsOlderThanTheHorizon) {
    track({"111", "222"}, 14400, {"999"});
    historyRequested("111");
    historyRequested("222");
    // 111 published 30 minutes ago (fresh), 222 two hours ago (stale: the horizon is one hour).
    for (const auto& [id, age] : {std::pair{"111", 1800}, std::pair{"222", 7200}}) {
        orv::AppMetricsFile file;
        file.generatedAt = kStart.addSecs(-age);
        store->setMetrics(file, id);
    }
    // start() does not refresh at once: the pass runs two seconds later. Nothing has been
    // requested at 1.9 seconds, and the further 0.1 sets it off. The demo app 999 has no metrics
    // file and would look stale by age, yet it is not requested.
    scheduler().start();
    EXPECT_TRUE(scheduler().holdsActivity());
    clock.advance(1.9);
    EXPECT_TRUE(sync.requests.isEmpty());
    sweep(0.1);
    // The pass began at kStart + 2, so the next sweep falls at kStart + 14402. An app skipped as
    // fresh, like 111, waits for that sweep too.
    EXPECT_EQ(sync.requests, QStringList{"222"});
    // A full interval from the start of the pass.
    EXPECT_EQ(*scheduler().timerFireDate(), kStart.addSecs(2 + 14400));
}

TEST_F(RefreshSchedulerTest, NoIntervalMeansNoTimerNoActivityAndClearedAttemptTimes) {
    track({"111"}, 14400);
    historyRequested("111");
    scheduler().start();
    // The planned time is already recorded when start() returns, before any pass has run; the
    // check further down that it is cleared would otherwise prove nothing.
    EXPECT_TRUE(state("111").nextSyncAttemptAt.has_value());

    orv::SyncSettings settings = store->settings();
    settings.refreshIntervalSeconds = 0;
    store->mutableSettings() = settings;
    // The scheduler learns of the new interval through this notification. It has to undo
    // everything start() set up: the timer, the activity, the recorded attempt time and the
    // start-up pass, which was still two seconds away.
    center.post(orv::NotificationName::dataStoreSettingsDidChange);
    EXPECT_FALSE(scheduler().isTimerArmed());
    EXPECT_FALSE(scheduler().holdsActivity());
    EXPECT_FALSE(state("111").nextSyncAttemptAt.has_value());
    // A whole day covers both the pending start-up pass and several of the old four-hour
    // intervals. App 111 has no metrics file, so a pass that survived would have requested it.
    clock.advance(86400);
    EXPECT_TRUE(sync.requests.isEmpty());
}

TEST_F(RefreshSchedulerTest, ReArmingKeepsTheFireDateAndWritesNothing) {
    track({"111"}, 14400);
    write("sync-state/111.json",
          R"({"schemaVersion":1,"integrationErrors":{},"lastError":"Earlier failure."})");
    // Arms the timer without start(), so no start-up pass is pending and the single request at the
    // end can come from the sweep alone.
    scheduler().scheduleTimer();
    const QDateTime fireDate = *scheduler().timerFireDate();
    EXPECT_EQ(takeStatePosts(), QStringList{"111"});  // the error's retry time changed

    clock.advance(3600);
    // Arming again while a timer is pending has to keep its fire date. If it counted a new
    // interval from now, frequent calls could push the sweep back for ever. It must also leave an
    // unchanged attempt time unwritten, since a write would post syncStateDidChange to the
    // observers, and the test expects no post.
    scheduler().scheduleTimer();  // as checkSchedule or a wake would
    scheduler().wake();
    clock.advance(5);
    EXPECT_EQ(*scheduler().timerFireDate(), fireDate);
    EXPECT_TRUE(takeStatePosts().isEmpty());
    // Past the fire date the sweep runs.
    sweep(14400);
    EXPECT_EQ(sync.requests.size(), 1);
}

// The schedule's waits are counted on the boot clock: the wall clock set back or forward three hours
// while one is pending (the start-up pass, the sweep timer with a wake's re-arm, the network retry)
// moves none of them, and the next attempt the sync state shows follows the clock as it now reads.
TEST_F(RefreshSchedulerTest, AWallClockSetBackOrForwardMovesNoWait) {
    for (const double step : {-3.0 * 3600, 3.0 * 3600}) {
        SCOPED_TRACE(step);
        // The second round has to begin like the first. The old scheduler goes before track()
        // replaces its store, and removing the metrics file together with rewriting the sync state
        // makes the app stale again, so that the start-up pass picks it.
        m_scheduler.reset();
        QFile::remove(path("metrics/111.json"));
        track({"111"}, 14400);
        historyRequested("111");
        sync.requests.clear();
        sync.answer = FakeSyncRunner::succeed(3);

        scheduler().start();
        clock.stepWall(step);
        clock.advance(1.9);
        EXPECT_TRUE(sync.requests.isEmpty()) << "the start-up pass";
        sweep(0.1);
        ASSERT_EQ(sync.requests.size(), 1);

        clock.stepWall(step);
        // Right after the sweep the full interval is still ahead, so the recorded attempt is the
        // stepped wall clock plus 14400. Left as first written, it would be three hours off what
        // the clock now shows.
        EXPECT_EQ(state("111").nextSyncAttemptAt, clock.now().addSecs(14400));
        scheduler().wake();
        clock.advance(5);
        EXPECT_EQ(*scheduler().timerFireDate(), clock.now().addSecs(14400 - 5));
        // Counted from the sweep this is second 14399 (5 + 14394), one short of the interval. The
        // final second sets off the sweep, although the wall clock has been moved by three hours
        // twice since start().
        clock.advance(14400 - 5 - 1);
        EXPECT_EQ(sync.requests.size(), 1) << "the sweep timer";
        sweep(1);
        EXPECT_EQ(sync.requests.size(), 2);

        sync.answer = FakeSyncRunner::fail(offlineError());
        // Request number three, failing offline, which gives the network's return something to
        // retry. The success set afterwards answers the retry, number four, three seconds after
        // the path comes back.
        refreshNow("111", false, false);
        sync.answer = FakeSyncRunner::succeed(3);
        scheduler().pathChanged(false);
        scheduler().pathChanged(true);
        clock.stepWall(step);
        clock.advance(2.9);
        EXPECT_EQ(sync.requests.size(), 3) << "the network retry";
        clock.advance(0.1);
        ASSERT_TRUE(
            waitUntil([&] { return sync.requests.size() == 4 && scheduler().syncingAppIDs().isEmpty(); }));
    }
}

TEST_F(RefreshSchedulerTest, OneRefreshPublishesRecordsAndRunsTheFollowUpsInOrder) {
    track({"111"});
    historyRequested("111");
    // The refresh is user-initiated, which is why the follow-ups begin with "reportSync 111
    // manual" and the log says "(manual)". The manual clock stands still during the sync, so each
    // recorded time equals kStart and the duration reads 0.0s.
    ASSERT_EQ(refreshNow("111", true, false), std::exception_ptr());

    ASSERT_TRUE(exists("metrics/111.json"));
    EXPECT_EQ(store->metricsFile("111")->daily.size(), 3u);
    const orv::AppSyncState synced = state("111");
    EXPECT_EQ(synced.lastSyncSucceededAt, kStart);
    EXPECT_EQ(synced.lastSyncAttemptAt, kStart);
    EXPECT_EQ(synced.ongoingRequestID, "req-ongoing");
    EXPECT_EQ(synced.reportsRequestedAt, kStart);
    EXPECT_FALSE(synced.lastError.has_value());
    // The whole list is compared, so the order is part of the contract: the report of the sync
    // comes first and the reports last. Adding a follow-up or moving one has to be reflected here.
    EXPECT_EQ(followUps.calls, (QStringList{"reportSync 111 manual", "integrations 111", "versions 111",
                                            "insights 111", "reports 111"}));
    const QString text = log();
    EXPECT_TRUE(text.contains("Refresh: started " + ref("111") + " (manual)"));
    EXPECT_TRUE(text.contains("Refresh: completed " + ref("111") + " in 0.0s; 3 day(s) available"));
    EXPECT_TRUE(
        text.contains("Milestone: " + ref("111") + ": first data, 3 day(s) 2025-01-01\u20262025-01-03"));
    EXPECT_TRUE(QString::fromUtf8(read("milestones.txt")).contains(": first data, 3 day(s)"));
    EXPECT_TRUE(scheduler().syncingAppIDs().isEmpty());
}

// Years of days make megabytes of file: a sync that brings nothing writes none of it again, and its
// time goes to the sync state, from which the next launch's start-up pass reads it.
TEST_F(RefreshSchedulerTest, ASyncThatBringsNothingWritesNoMetricsFileAndKeepsItsTimeInTheSyncState) {
    track({"111"});
    historyRequested("111");
    ASSERT_EQ(refreshNow("111", false, false), std::exception_ptr());
    // Identifies the file as it was written, so the later comparison notices a rewrite even if the
    // contents came out the same.
    const auto written = orv::CompactCopy::Identity::ofFile(path("metrics/111.json"));
    ASSERT_TRUE(written);
    QStringList metricsPosts;
    center.addObserver(
        orv::NotificationName::dataStoreMetricsDidChange, &context,
        [&](const orv::NotificationCenter::Notification& n) { metricsPosts << n.appID().value_or(""); });

    clock.advance(7200);
    // The fake brings the same three days again. The file is untouched and no metrics post goes
    // out, so the time of this sync has one place to live, lastSyncSucceededAt. Re-reading the
    // file still gives kStart as generatedAt.
    ASSERT_EQ(refreshNow("111", false, false), std::exception_ptr());
    EXPECT_EQ(orv::CompactCopy::Identity::ofFile(path("metrics/111.json")), written);
    EXPECT_TRUE(metricsPosts.isEmpty());
    store->invalidateMetrics("111");
    EXPECT_EQ(store->metricsFile("111")->generatedAt, kStart);
    metricsPosts.clear();
    EXPECT_EQ(state("111").lastSyncSucceededAt, kStart.addSecs(7200));

    // Relaunched half an hour later: synced within the hour, so the start-up pass leaves it alone
    // although its file is two and a half hours old.
    clock.advance(1800);
    m_scheduler.reset();
    store = makeStore(orv::DataStore::Program::agent);
    sync.requests.clear();
    scheduler().start();
    sweep(2);
    EXPECT_TRUE(sync.requests.isEmpty());

    // A sync that brings a day writes the file again, with its time.
    sync.answer = FakeSyncRunner::succeed(4);
    ASSERT_EQ(refreshNow("111", false, false), std::exception_ptr());
    EXPECT_NE(orv::CompactCopy::Identity::ofFile(path("metrics/111.json")), written);
    // 7200 + 1800 + 2 seconds, the last two being the wait for the start-up pass.
    EXPECT_EQ(store->metricsFile("111")->generatedAt, kStart.addSecs(9002));
    EXPECT_EQ(metricsPosts, QStringList{"111"});
}

TEST_F(RefreshSchedulerTest, ASyncThatRefusedAReportSucceedsAndItsErrorNamesTheReport) {
    track({"111"});
    historyRequested("111");
    const FakeSyncRunner::Answer synced = FakeSyncRunner::succeed(3);
    // Wraps the ordinary success: the call's own callback is copied first, then replaced by one
    // that adds the refused report to the result and passes it on. Without the copy the
    // replacement would have nothing to forward to.
    sync.answer = [synced](FakeSyncRunner::Call& call) {
        auto done = call.done;
        call.done = [done](std::optional<orv::SyncEngine::Result> result, std::exception_ptr error) {
            if (result)
                result->refusedReports = {
                    QStringLiteral("App Crashes: Malformed ASC response: /v1/x: invalid next page")};
            done(result, error);
        };
        synced(call);
    };
    EXPECT_EQ(refreshNow("111", false, false), std::exception_ptr());
    EXPECT_EQ(store->metricsFile("111")->daily.size(), 3u);
    // A refused report does not undo the sync: the days are stored and the success time is
    // stamped, with the refusal kept beside them in lastError. So a lastError does not by itself
    // mean that the last sync failed.
    EXPECT_EQ(state("111").lastSyncSucceededAt, kStart);
    EXPECT_EQ(state("111").lastError, "App Crashes: Malformed ASC response: /v1/x: invalid next page");

    // A later sync that takes every report clears it.
    sync.answer = FakeSyncRunner::succeed(3);
    EXPECT_EQ(refreshNow("111", false, false), std::exception_ptr());
    EXPECT_FALSE(state("111").lastError.has_value());
}

TEST_F(RefreshSchedulerTest, ReportsNeedingSwitchingOnCountAsSuccessWithNoDays) {
    track({"111"});
    historyRequested("111");
    sync.answer =
        FakeSyncRunner::fail(std::make_exception_ptr(orv::SyncEngine::SyncError::reportsNeedSwitchingOn()));
    // The engine answers with an error, but the scheduler turns it into a success without days:
    // the caller gets a null exception, the flag is stored and lastError stays empty. The reports
    // follow-up still runs, unlike after a real failure.
    EXPECT_EQ(refreshNow("111", false, false), std::exception_ptr());
    EXPECT_EQ(state("111").reportsNeedSwitchingOn, true);
    EXPECT_FALSE(state("111").lastError.has_value());
    EXPECT_TRUE(log().contains("Refresh: completed " + ref("111") + " in 0.0s; 0 day(s) available"));
    EXPECT_TRUE(followUps.calls.contains("reports 111"));
}

TEST_F(RefreshSchedulerTest, AFailureRunsTheFollowUpsButNoReviewThenThrowsWithoutReports) {
    track({"111"});
    historyRequested("111");
    write("insights/111.json", "{}");  // reviewed before: a failed sync brings nothing to review
    sync.answer = FakeSyncRunner::fail(offlineError());
    const auto outcome = refreshNow("111", false, false);
    // First that the refresh answered, then that the answer carries an exception. The follow-ups
    // below ran before the caller got it, and "reports 111" is not among them.
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ(followUps.calls, (QStringList{"integrations 111", "versions 111"}));
    EXPECT_TRUE(scheduler().connectivityRetryAppIDs().contains("111"));
    EXPECT_FALSE(exists("metrics/111.json"));

    // A failure of another kind takes it out of the network retry set again.
    sync.answer = FakeSyncRunner::fail(std::make_exception_ptr(qsw::HTTPError(500)));
    refreshNow("111", false, false);
    EXPECT_FALSE(scheduler().connectivityRetryAppIDs().contains("111"));
}

// The review reads years of stored data: it follows only a sync whose publication changed it, or a
// refresh after which the app's stored listing or reviews read differently, so a sweep that fails (or
// finds nothing new) again and again reviews nothing. The agent's first refresh of an app with nothing
// recorded about it reviews it all the same.
TEST_F(RefreshSchedulerTest, OnlyASyncThatChangedTheDataIsFollowedByAReview) {
    track({"111"});
    historyRequested("111");
    const orv::DataPaths paths(root.path());
    // The listing and reviews as the application or the reviews poll would write them at `read`.
    const auto writeListing = [&](const QString& subtitle) {
        // The listing is stamped with the current time, so writing the same subtitle twice still
        // differs in its fetch time. The row "the same listing read again" relies on this to show
        // that a newer time alone brings no review.
        orv::ListingStore(paths).save(ListingBuilder("111", "en-US", QDateTime::currentDateTimeUtc())
                                          .appInfo("en-US", "App 111", subtitle)
                                          .snapshot,
                                      "111");
    };
    const auto writeReviews = [&](int count) {
        orv::ReviewsSnapshot reviews;
        reviews.appID = "111";
        reviews.fetchedAt = QDateTime::currentDateTimeUtc();
        reviews.fullReadAt = reviews.fetchedAt;
        for (int i = 0; i < count; ++i) {
            orv::CustomerReview review;
            review.id = QString::number(i);
            review.rating = 1;
            // Review i is dated January 1 + i with i as its id, so writeReviews(2) repeats the
            // review of writeReviews(1) exactly and adds one. The fetch times move on with each
            // write here too, without counting as a change.
            review.createdDate = QDateTime(QDate(2026, 1, 1 + i), QTime(9, 0), QTimeZone::utc());
            reviews.reviews.append(review);
        }
        orv::ReviewsStore(paths).save(reviews, "111");
    };
    const auto nothing = [] {};
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        FakeSyncRunner::Answer answer;
        bool reviewed;
    } cases[] = {
        {"a failed first sync, nothing recorded about the app", nothing, FakeSyncRunner::fail(offlineError()),
         true},
        {"failed again", nothing, FakeSyncRunner::fail(offlineError()), false},
        {"first data", nothing, FakeSyncRunner::succeed(3), true},
        {"the same days again", nothing, FakeSyncRunner::succeed(3), false},
        {"a new last day", nothing, FakeSyncRunner::succeed(4), true},
        {"a failed sync", nothing, FakeSyncRunner::fail(offlineError()), false},
        {"nothing new after the failure", nothing, FakeSyncRunner::succeed(4), false},
        {"reports to switch on", nothing,
         FakeSyncRunner::fail(std::make_exception_ptr(orv::SyncEngine::SyncError::reportsNeedSwitchingOn())),
         false},
        {"a listing stored, the sync failed", [&] { writeListing("Bright pictures"); },
         FakeSyncRunner::fail(offlineError()), true},
        {"the same listing read again", [&] { writeListing("Bright pictures"); }, FakeSyncRunner::succeed(4),
         false},
        {"a new subtitle", [&] { writeListing("Brighter pictures"); }, FakeSyncRunner::succeed(4), true},
        {"reviews stored", [&] { writeReviews(1); }, FakeSyncRunner::succeed(4), true},
        {"the same reviews read again", [&] { writeReviews(1); }, FakeSyncRunner::succeed(4), false},
        {"a new review", [&] { writeReviews(2); }, FakeSyncRunner::fail(offlineError()), true},
    };
    for (const auto& step : cases) {
        // The write comes before the refresh starts and still counts as a change, so the stored
        // listing and reviews are measured against what an earlier refresh left behind, not
        // against their state at the start of this one.
        step.meanwhile();
        followUps.calls.clear();
        sync.answer = step.answer;
        refreshNow("111", false, false);
        EXPECT_EQ(followUps.calls.contains("insights 111"), step.reviewed) << step.name;
        EXPECT_TRUE(followUps.calls.contains("versions 111")) << step.name;
    }
}

TEST_F(RefreshSchedulerTest, ManualRefreshesOfASyncingAppCollapseIntoOneMore) {
    track({"111"});
    historyRequested("111");
    // A held sync stays unanswered until release(), which keeps the app busy while the further
    // requests arrive.
    sync.hold = true;
    bool firstDone = false;
    scheduler().refresh(tracked("111"), true, true, &context, [&](std::exception_ptr) { firstDone = true; });
    ASSERT_TRUE(waitUntil([&] { return sync.held.size() == 1; }));
    EXPECT_EQ(scheduler().syncingAppIDs(), QStringList{"111"});
    // Queued requests answer success at once; an automatic one is simply skipped.
    EXPECT_EQ(refreshNow("111", true, true), std::exception_ptr());
    EXPECT_EQ(refreshNow("111", true, true), std::exception_ptr());
    EXPECT_EQ(refreshNow("111", false, false), std::exception_ptr());
    EXPECT_FALSE(firstDone);

    // Holding ends before the release, because the queued refresh starts once the first has
    // finished and would otherwise be held as well. Two manual requests were queued, yet the total
    // is 2: the first sync plus one for both.
    sync.hold = false;
    sync.release();
    ASSERT_TRUE(waitUntil(
        [&] { return firstDone && scheduler().syncingAppIDs().isEmpty() && sync.requests.size() == 2; }));
    // Gives a wrongly queued third refresh the chance to start before the count is checked again.
    ManualClock::settle();
    EXPECT_EQ(sync.requests.size(), 2);
    EXPECT_TRUE(log().contains("Refresh: started " + ref("111") + " (manual)"));
}

TEST_F(RefreshSchedulerTest, ProgressAfterTheEndChangesNothing) {
    track({"111"});
    historyRequested("111");
    sync.hold = true;
    scheduler().refresh(tracked("111"), false, false, &context, {});
    ASSERT_TRUE(waitUntil([&] { return sync.held.size() == 1; }));
    // Keeps the call beyond its release so that the test can report progress on it after the
    // refresh has ended. Such a late report must not put the app back into syncProgress(), where
    // no later end would remove it.
    const auto call = sync.held.front();
    call->progress(2, 5);
    ASSERT_TRUE(waitUntil([&] { return scheduler().syncProgress().contains("111"); }));
    EXPECT_EQ(scheduler().syncProgress().value("111"), (orv::SyncEngineProgress{2, 5}));
    sync.release();
    ASSERT_TRUE(waitUntil([&] { return scheduler().syncingAppIDs().isEmpty(); }));
    call->progress(5, 5);
    ManualClock::settle();
    EXPECT_TRUE(scheduler().syncProgress().isEmpty());
}

TEST_F(RefreshSchedulerTest, AnAppRemovedDuringItsSyncEndsQuietly) {
    track({"111", "222"});
    historyRequested("111");
    sync.hold = true;
    scheduler().refresh(tracked("111"), false, false, &context, {});
    ASSERT_TRUE(waitUntil([&] { return sync.held.size() == 1; }));
    // Takes out 111, the first app tracked, while its sync is held. The result then belongs to an
    // app that is no longer there, so it is dropped: no metrics file, no follow-ups and no
    // completion line, though the app still leaves the syncing list.
    store->mutableApps().removeFirst();
    sync.release();
    ASSERT_TRUE(waitUntil([&] { return scheduler().syncingAppIDs().isEmpty(); }));
    EXPECT_FALSE(exists("metrics/111.json"));
    EXPECT_TRUE(followUps.calls.isEmpty());
    EXPECT_FALSE(log().contains("Refresh: completed"));
}

TEST_F(RefreshSchedulerTest, AddedAppsKeepTheirFirstRequestDateAndRefreshAsManual) {
    track({"111"});
    historyRequested("111");
    scheduler().appsAdded({tracked("111")});
    // Read without waiting, so appsAdded() has to stamp the date before it returns. The second
    // call comes 60 seconds later and must leave that date as it is, or the time the user has been
    // waiting for reports would start anew.
    const QDateTime first = *state("111").reportsRequestedAt;
    clock.advance(60);
    scheduler().appsAdded({tracked("111")});
    // At least one request, not an exact number: whether the second call finds the first refresh
    // still running depends on timing, and the test leaves that open.
    ASSERT_TRUE(
        waitUntil([&] { return scheduler().syncingAppIDs().isEmpty() && sync.requests.size() >= 1; }));
    ManualClock::settle();
    EXPECT_EQ(state("111").reportsRequestedAt, first);
    EXPECT_TRUE(log().contains("Refresh: started " + ref("111") + " (manual)"));
}

// ---- network recovery ----

TEST_F(RefreshSchedulerTest, TheNetworksReturnRetriesOfflineAppsOnceAfterAPause) {
    track({"111"}, 14400);
    historyRequested("111");
    sync.answer = FakeSyncRunner::fail(offlineError());
    refreshNow("111", false, false);
    // One app tried and none succeeded, which sets the back-off to one failed sweep. The retry's
    // success has to bring it back to zero and the timer back to the full interval.
    scheduler().noteSweepOutcome(1, 0);
    ASSERT_TRUE(scheduler().connectivityRetryAppIDs().contains("111"));

    scheduler().pathChanged(true);  // no transition: nothing
    EXPECT_FALSE(scheduler().isRecoveryPending());
    sync.answer = FakeSyncRunner::succeed(2);
    scheduler().pathChanged(false);
    scheduler().pathChanged(true);
    clock.advance(1);
    scheduler().pathChanged(false);
    scheduler().pathChanged(true);  // replaces the first recovery
    // The second return came one second in and started the three-second pause afresh. At 3.5
    // seconds the first recovery would have fired at 3, yet nothing is requested; the retry comes
    // at 4.
    clock.advance(2.5);
    EXPECT_EQ(sync.requests.size(), 1);
    clock.advance(0.5);
    ASSERT_TRUE(
        waitUntil([&] { return sync.requests.size() == 2 && scheduler().syncingAppIDs().isEmpty(); }));
    // The retry happens once: ten more seconds bring no further request. The ratings and reports
    // retries are the last two follow-ups, after those of the app's own refresh.
    clock.advance(10);
    EXPECT_EQ(sync.requests.size(), 2);
    EXPECT_FALSE(scheduler().connectivityRetryAppIDs().contains("111"));
    EXPECT_EQ(scheduler().consecutiveFailedSweeps(), 0);
    EXPECT_EQ(*scheduler().timerFireDate(), scheduler().lastRefreshAt().addSecs(14400));
    EXPECT_EQ(followUps.calls.mid(followUps.calls.size() - 2), (QStringList{"retryRatings", "retryReports"}));
}

TEST_F(RefreshSchedulerTest, RecoveryStopsWhenTheNetworkDropsDuringThePause) {
    track({"111"});
    historyRequested("111");
    sync.answer = FakeSyncRunner::fail(offlineError());
    refreshNow("111", false, false);
    scheduler().pathChanged(false);
    scheduler().pathChanged(true);
    clock.advance(1);
    scheduler().pathChanged(false);
    // Six seconds after the network's return, well past the three-second pause, and the offline
    // failure is still the single request. The app stays due for the next return.
    clock.advance(5);
    EXPECT_EQ(sync.requests.size(), 1);
}

TEST_F(RefreshSchedulerTest, NothingToRecoverOnlyNotesTheNetwork) {
    track({"111"});
    // With no app waiting and no ratings error, a return of the network plans no recovery. The
    // ratings error alone is enough to plan one, even though no app has failed.
    followUps.ratingsError = false;
    scheduler().pathChanged(false);
    scheduler().pathChanged(true);
    EXPECT_TRUE(scheduler().pathSatisfied());
    EXPECT_FALSE(scheduler().isRecoveryPending());
    followUps.ratingsError = true;
    scheduler().pathChanged(false);
    scheduler().pathChanged(true);
    EXPECT_TRUE(scheduler().isRecoveryPending());
}

TEST_F(RefreshSchedulerTest, ARetryOfAnAppWhoseAccountIsGoneDropsItAndKeepsTheBackOff) {
    track({"111"});
    historyRequested("111");
    sync.answer = FakeSyncRunner::fail(offlineError());
    refreshNow("111", false, false);
    scheduler().noteSweepOutcome(1, 0);
    store->removeAccount(accountID);
    // The app goes with its account; keep it tracked to reach the account check.
    orv::TrackedApp orphan = makeApp("111", accountID);
    store->mutableApps().append(orphan);
    bool done = false;
    // The retry finds the app but no account to sync it with, so it drops the app from the set and
    // still calls back. No sync was made, so nothing has succeeded and the failed-sweep count
    // stays at 1.
    scheduler().retryAfterConnectivity("111", [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(scheduler().connectivityRetryAppIDs().contains("111"));
    EXPECT_EQ(scheduler().consecutiveFailedSweeps(), 1);
    EXPECT_EQ(sync.requests.size(), 1);
}

// ---- history requests ----

struct BackfillCase {
    const char* name;
    bool hasData;
    bool flagged;
    QList<orv::ASCReportRequest> existing;
    std::function<std::exception_ptr()> createFailure;
    int expectedCreates;
    const char* expectedLog;
    bool requested;
    std::optional<bool> historyNeedsSwitchingOn;
};

TEST_F(RefreshSchedulerTest, HistoryRequestDecisions) {
    const orv::ASCReportRequest snapshot{"snap-1", "ONE_TIME_SNAPSHOT", true};
    const orv::ASCReportRequest ongoing{"ongo-1", "ONGOING", false};
    // A listed snapshot is adopted without sending anything if the app has data and is not
    // flagged. Otherwise a request is sent: success or a 409 confirms it, and a refusal for the
    // key's role falls back to a usable listed snapshot. If there is none, the state says that
    // history needs switching on and no request time is recorded.
    const std::vector<BackfillCase> cases = {
        {"data and a stopped snapshot: adopted, nothing sent",
         true,
         false,
         {ongoing, snapshot},
         nullptr,
         0,
         "adopted an existing request",
         true,
         std::nullopt},
        {"no data yet: a request is sent even with one listed",
         false,
         false,
         {snapshot},
         nullptr,
         1,
         "request confirmed",
         true,
         std::nullopt},
        {"an existing request answers 409: confirmed",
         false,
         false,
         {},
         [] { return std::make_exception_ptr(qsw::HTTPError(409)); },
         1,
         "request confirmed",
         true,
         std::nullopt},
        {"flagged: sent first, and the flag goes",
         true,
         true,
         {snapshot},
         nullptr,
         1,
         "request confirmed",
         true,
         std::nullopt},
        {"key may not, no usable request: needs switching on",
         true,
         true,
         {},
         keyRoleRefusal,
         1,
         "needs switching on; this key can't request it",
         false,
         true},
        {"key may not, a request without instances yet: adopted",
         false,
         false,
         {snapshot},
         keyRoleRefusal,
         1,
         "adopted an existing request",
         true,
         std::nullopt},
    };
    for (const BackfillCase& c : cases) {
        SCOPED_TRACE(c.name);
        root = {};  // a fresh data folder per case
        track({"111"});
        // The next scheduler() call then builds on this case's store and script.
        m_scheduler.reset();
        history = std::make_shared<FakeBackfillClient::Script>();
        history->requests = c.existing;
        if (c.createFailure) history->createFailure = c.createFailure();
        // The listed snapshot has no reports yet. It still counts as usable, since a fresh request
        // may not have produced its data.
        history->reports.insert("snap-1", {});
        if (c.hasData) {
            orv::AppMetricsFile file;
            file.generatedAt = kStart;
            file.daily.emplace("2025-05-01", orv::DailyMetrics{});
            store->setMetrics(file, "111");
        }
        if (c.flagged)
            write("sync-state/111.json",
                  R"({"schemaVersion":1,"integrationErrors":{},"historyNeedsSwitchingOn":true})");
        bool done = false;
        scheduler().ensureBackfillRequested(tracked("111"), *store->account(accountID), [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(history->creates->loadRelaxed(), c.expectedCreates);
        // The line about switching on continues without " for <app>", so the app's reference is
        // expected after the other messages alone.
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.expectedLog) +
                                   (QString(c.expectedLog).startsWith("needs") ? "" : " for " + ref("111"))))
            << log().toStdString();
        const orv::AppSyncState s = state("111");
        EXPECT_EQ(s.backfillRequestedAt.has_value(), c.requested);
        EXPECT_EQ(s.historyNeedsSwitchingOn, c.historyNeedsSwitchingOn);
        // Neither the 409 nor the refusal for the key's role counts as an error to show; both lead
        // to a decision.
        EXPECT_FALSE(s.snapshotRequestError.has_value());
    }
}

TEST_F(RefreshSchedulerTest, UsabilityOfAnExistingRequestFollowsItsInstances) {
    // Key may not create; two listed requests: the first's data predates the window, the second
    // has one report whose listing fails and a later one inside the window.
    track({"111"});
    history->requests = {{"old", "ONE_TIME_SNAPSHOT", false}, {"new", "ONE_TIME_SNAPSHOT", false}};
    history->createFailure = keyRoleRefusal();
    history->reports.insert("old", {{"r1", "App Downloads Standard"}});
    history->instances.insert("r1", {"2020-01-01"});
    history->reports.insert(
        "new", {{"r2", "App Downloads Standard"}, {"r3", "App Crashes"}, {"r4", "Not In Catalogue"}});
    // The first day of the 52-week window itself, so the boundary counts as inside. The request is
    // usable thanks to this one report, even though r2's listing fails and r4 is not in the
    // catalogue.
    history->instances.insert("r3", {orv::SyncEngine::window(52, kStart).start});
    bool done = false;
    scheduler().ensureBackfillRequested(tracked("111"), *store->account(accountID), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(log().contains("Backfill: adopted an existing request for " + ref("111")));
}

TEST_F(RefreshSchedulerTest, AnOfflineHistoryFailureIsRetriedAndAnotherFailureIsNot) {
    track({"111"});
    history->createFailure = offlineError();
    bool done = false;
    scheduler().ensureBackfillRequested(tracked("111"), *store->account(accountID), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The offline failure is recorded for the user and also remembered for the network's return.
    // No request time is set, so the app still counts as not requested.
    EXPECT_TRUE(scheduler().connectivityBackfillRetryAppIDs().contains("111"));
    EXPECT_EQ(state("111").snapshotRequestError, "Historical data couldn’t be requested: Could not connect.");
    EXPECT_FALSE(state("111").backfillRequestedAt.has_value());

    history->createFailure = std::make_exception_ptr(qsw::HTTPError(500));
    done = false;
    // The retry sends the second create request, which now fails with a 500. That is no matter of
    // the network, so the app leaves the retry set and the next reconnection does not ask again.
    scheduler().retryBackfillsAfterReconnect([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(scheduler().connectivityBackfillRetryAppIDs().contains("111"));
    EXPECT_EQ(history->creates->loadRelaxed(), 2);
}

TEST_F(RefreshSchedulerTest, ARequestedAppIsLeftAloneAndTheSweepKeepsItsHour) {
    track({"111", "222"});
    historyRequested("111");
    scheduler().sweepBackfillsIfDue();
    ASSERT_TRUE(waitUntil([&] { return state("222").backfillRequestedAt.has_value(); }));
    ManualClock::settle();
    EXPECT_EQ(history->lists->loadRelaxed(), 1);  // 222 only
    history->createFailure = std::make_exception_ptr(qsw::HTTPError(500));
    // Makes 222 look unrequested again, so that the hour alone holds the second sweep back.
    // Without this the unchanged count would prove nothing, since a requested app is passed over
    // anyway.
    write("sync-state/222.json", R"({"schemaVersion":1,"integrationErrors":{}})");
    store->syncState().invalidate("222");
    // The hour is the boot clock's: a wall clock set three hours on shortens it by nothing.
    clock.stepWall(3 * 3600);
    clock.advance(3599);
    scheduler().sweepBackfillsIfDue();
    ManualClock::settle();
    EXPECT_EQ(history->lists->loadRelaxed(), 1);
    // Second 3600 since the first sweep: the hour is inclusive, and a sweep is due at exactly this
    // point.
    clock.advance(1);
    scheduler().sweepBackfillsIfDue();
    ASSERT_TRUE(waitUntil([&] { return history->lists->loadRelaxed() == 2; }));
}

TEST_F(RefreshSchedulerTest, ManualHistoryRequestOutcomes) {
    track({"111"}, 14400, {"999"});
    auto ask = [&](const QString& id) {
        std::optional<orv::BackfillOutcome> outcome;
        scheduler().requestBackfillOutcome(id, &context, [&](orv::BackfillOutcome o) { outcome = o; });
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        // The fallback serves a time-out, which the expectation above has already reported as a
        // failure.
        return outcome.value_or(orv::BackfillOutcome::Case::unknownApp);
    };
    // A demo app answers just like one that is not tracked at all.
    EXPECT_EQ(ask("999").kind(), orv::BackfillOutcome::Case::unknownApp);
    EXPECT_EQ(ask("555").kind(), orv::BackfillOutcome::Case::unknownApp);

    history->createFailure = keyRoleRefusal();
    EXPECT_EQ(ask("111").kind(), orv::BackfillOutcome::Case::forbidden);
    history->createFailure = std::make_exception_ptr(qsw::HTTPError(500));
    EXPECT_EQ(ask("111").kind(), orv::BackfillOutcome::Case::failed);
    EXPECT_FALSE(state("111").backfillRequestedAt.has_value());
    // Neither the refusal nor the server error leaves a state file behind: a manual request
    // reports its failure to the caller and records nothing.
    EXPECT_FALSE(exists("sync-state/111.json"));

    history->createFailure = std::make_exception_ptr(qsw::HTTPError(409));
    // An existing request is as good as a new one, so the time is recorded and the app counts as
    // requested from now on.
    EXPECT_EQ(ask("111").kind(), orv::BackfillOutcome::Case::alreadyExists);
    EXPECT_EQ(state("111").backfillRequestedAt, kStart);
    EXPECT_TRUE(log().contains("Backfill: manual request already existed for " + ref("111")));
}

}  // namespace
}  // namespace orvtest
