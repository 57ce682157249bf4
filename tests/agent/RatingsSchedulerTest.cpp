// The ratings scheduler on an injected clock and zone: where 08:00 falls across clock changes, the
// daily sweep, and a reading whose write fails.
#include <gtest/gtest.h>

#include "AgentFixture.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationName.h"
#include "agent/DataFolderDefaults.h"
#include "agent/RatingsScheduler.h"
#include "agent/RefreshSchedulerFakes.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

// Clocks turned forward at 08:00 (to 09:00) on the last Sunday of March and back at 09:00 (to
// 08:00) on the last Sunday of October, so 08:00 is skipped once and happens twice once.
const QTimeZone eightOClockChanges("XST-1XDT,M3.5.0/8,M10.5.0/9");

using orvtest::utc;

TEST(RatingsSchedulerRules, NextEightOClockAcrossClockChanges) {
    ASSERT_TRUE(eightOClockChanges.isValid());
    struct Case {
        const char* name;
        QDateTime now, expected;
    } cases[] = {
        {"ordinary morning", utc(2025, 3, 10, 5), utc(2025, 3, 10, 7)},
        {"just after eight", utc(2025, 3, 10, 7, 1), utc(2025, 3, 11, 7)},
        {"skipped eight: the end of the gap", utc(2025, 3, 30, 5), utc(2025, 3, 30, 7)},
        {"the day after the change", utc(2025, 3, 30, 7, 30), utc(2025, 3, 31, 6)},
        {"eight twice: the first", utc(2025, 10, 26, 4), utc(2025, 10, 26, 6)},
        {"after the first eight of a doubled hour", utc(2025, 10, 26, 6, 30), utc(2025, 10, 27, 7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orv::RatingsScheduler::nextEightOClock(c.now, eightOClockChanges), c.expected) << c.name;
    EXPECT_FALSE(
        orv::RatingsScheduler::ratingsSweepIsDue(utc(2025, 3, 10, 6, 59), eightOClockChanges, std::nullopt));
    EXPECT_TRUE(
        orv::RatingsScheduler::ratingsSweepIsDue(utc(2025, 3, 10, 7), eightOClockChanges, "2025-03-09"));
    EXPECT_FALSE(
        orv::RatingsScheduler::ratingsSweepIsDue(utc(2025, 3, 10, 7), eightOClockChanges, "2025-03-10"));
}

class RatingsSchedulerTest : public orvtest::AgentFixture {
protected:
    void SetUp() override {
        write("config.json", orvtest::configJSON(accountID, {"111", "222"}));
        QDir().mkpath(path("ratings"));
        // Today's sweep is done unless a test says otherwise: a due sweep arms the scheduler's real
        // timer at zero, and its run would start among a test's own runs whenever the event loop
        // gets to it first.
        defaults.setValue("ratingsLastSweepDay", "2025-03-10");
        store = makeStore(orv::DataStore::Program::agent);
        center.addObserver(QString(orv::NotificationName::syncStateDidChange), &context,
                           [this](const auto& n) { stateChanges << *n.appID(); });
    }
    orv::RatingsScheduler& scheduler() {
        if (!m_scheduler) {
            orv::RatingsScheduler::Environment env;
            env.clock = &clock;
            env.zone = eightOClockChanges;
            env.defaults = &defaults;
            env.collect = [this](const QString& appID, const orv::RatingsCollection::Progress& progress,
                                 const qsw::CancelToken&) {
                collected << appID;
                progress(1, 1);
                orv::RatingsCollection::StorefrontSweep sweep;
                if (storeUnreachable) {
                    sweep.unreachable = orv::RatingsCollection::ratingsStorefronts();
                    sweep.storeUnreachable = true;
                    return sweep;
                }
                sweep.answered = {{"us", appID == "111" ? 10.0 : 20.0}};
                sweep.averages = {{"us", 4.5}};
                return sweep;
            };
            m_scheduler = std::make_unique<orv::RatingsScheduler>(*store, center, env);
        }
        return *m_scheduler;
    }
    bool idle() { return !scheduler().isRunning(); }

    orvtest::ManualClock clock{utc(2025, 3, 10, 6, 30)};
    orvtest::TempDir defaultsDir;
    qsw::UserDefaults defaultsFile{defaultsDir.file("agent.json")};
    // This data folder's part of it (the user's own folder is another).
    orv::DataFolderDefaults defaults{defaultsFile, root.path(), defaultsDir.file("user-data")};
    QStringList stateChanges;
    QStringList collected;
    bool storeUnreachable = false;
    std::unique_ptr<orv::RatingsScheduler> m_scheduler;
};

TEST_F(RatingsSchedulerTest, BeforeEightTheTimerWaitsThenTheSweepRunsAndArmsForTomorrow) {
    defaults.setValue("ratingsLastSweepDay", "2025-03-09");
    scheduler().start();
    ASSERT_FALSE(scheduler().isRunning());
    EXPECT_EQ(scheduler().nextSweepAt(), utc(2025, 3, 10, 7));

    clock.advance(1799);
    EXPECT_TRUE(collected.isEmpty());
    clock.advance(1);
    ASSERT_TRUE(
        orvtest::waitUntil([&] { return idle() && defaults.string("ratingsLastSweepDay") == "2025-03-10"; }));
    EXPECT_EQ(store->ratings().counts("111").value("2025-03-10"), 10.0);
    EXPECT_EQ(store->ratings().averages("222").value("2025-03-10"), 4.5);
    EXPECT_EQ(scheduler().nextSweepAt(), utc(2025, 3, 11, 7));

    // Read already under today's storage day: a refresh replaces it; a second sweep is not due.
    scheduler().sweepIfDue(utc(2025, 3, 10, 9));
    EXPECT_FALSE(scheduler().isRunning());
}

// 08:00 is the wall clock's: set back, the timer waits for 08:00 as the clock now reads it; set on
// past the next 08:00, that day's sweep runs at once rather than when the old wait ends.
TEST_F(RatingsSchedulerTest, AWallClockSetBackOrForwardIsLookedAtAgain) {
    defaults.setValue("ratingsLastSweepDay", "2025-03-09");
    scheduler().start();
    ASSERT_EQ(scheduler().nextSweepAt(), utc(2025, 3, 10, 7));
    clock.stepWall(-3 * 3600);
    EXPECT_EQ(scheduler().nextSweepAt(), utc(2025, 3, 10, 7));
    clock.advance(3 * 3600 + 1799);
    EXPECT_TRUE(collected.isEmpty());
    clock.advance(1);
    ASSERT_TRUE(
        orvtest::waitUntil([&] { return idle() && defaults.string("ratingsLastSweepDay") == "2025-03-10"; }));
    EXPECT_EQ(scheduler().nextSweepAt(), utc(2025, 3, 11, 7));

    clock.stepWall(24 * 3600 + 60);
    ASSERT_TRUE(
        orvtest::waitUntil([&] { return idle() && defaults.string("ratingsLastSweepDay") == "2025-03-11"; }));
    EXPECT_EQ(store->ratings().counts("111").value("2025-03-11"), 10.0);
    EXPECT_EQ(scheduler().nextSweepAt(), utc(2025, 3, 12, 7));
}

TEST_F(RatingsSchedulerTest, AFailedWriteKeepsTheErrorAndTheAppIsReadAgain) {
    clock.setWall(utc(2025, 3, 10, 8));
    QFile::remove(path("ratings"));
    QDir(path("ratings")).removeRecursively();
    write("ratings", "not a folder");  // every ratings write fails
    scheduler().refreshRatings("111");
    ASSERT_TRUE(orvtest::waitUntil([&] { return idle(); }));
    EXPECT_TRUE(store->syncState().state("111").ratingsError.has_value());
    EXPECT_TRUE(store->ratings().counts("111").isEmpty());
    EXPECT_TRUE(scheduler().hasAppsWithRatingsError());
    EXPECT_EQ(stateChanges, QStringList{"111"});
    EXPECT_EQ(scheduler().nextSweepAt(), utc(2025, 3, 11, 7));

    QFile::remove(path("ratings"));
    QDir().mkpath(path("ratings"));
    scheduler().retryFailedApps();
    ASSERT_TRUE(orvtest::waitUntil([&] { return idle(); }));
    EXPECT_FALSE(store->syncState().state("111").ratingsError.has_value());
    EXPECT_EQ(store->ratings().counts("111").value("2025-03-10"), 10.0);
    EXPECT_EQ(stateChanges, (QStringList{"111", "111"}));
}

// The App Store cannot be reached: the run ends after the first app instead of asking the others the
// same way, its progress goes, and every app of it keeps the reason; the retry reads them again.
TEST_F(RatingsSchedulerTest, AnUnreachableAppStoreEndsTheRunWithTheReason) {
    defaults.setValue("ratingsLastSweepDay", "2025-03-09");
    clock.setWall(utc(2025, 3, 10, 8));
    storeUnreachable = true;
    int fetchStates = 0;
    center.addObserver(QString(orv::NotificationName::ratingsFetchStateDidChange), &context,
                       [&](const auto&) { ++fetchStates; });
    scheduler().sweepIfDue(clock.now());
    ASSERT_TRUE(scheduler().isRunning());
    ASSERT_TRUE(orvtest::waitUntil([&] { return idle(); }));
    EXPECT_EQ(collected, QStringList{"111"});
    EXPECT_FALSE(scheduler().fetchState());
    EXPECT_EQ(fetchStates, 2) << "started and ended";
    for (const char* app : {"111", "222"})
        EXPECT_EQ(store->syncState().state(app).ratingsError,
                  "Ratings couldn’t be updated: the App Store can’t be reached.");
    EXPECT_TRUE(log().contains("Ratings: the App Store can’t be reached; 2 app(s) left for the next try"));

    storeUnreachable = false;
    scheduler().retryFailedApps();
    ASSERT_TRUE(orvtest::waitUntil([&] { return idle(); }));
    EXPECT_EQ(collected, (QStringList{"111", "111", "222"}));
    EXPECT_FALSE(scheduler().hasAppsWithRatingsError());
}

TEST_F(RatingsSchedulerTest, NewAppsQueuedDuringARunAreReadRightAfterIt) {
    clock.setWall(utc(2025, 3, 10, 8));
    scheduler().refreshRatings("111");
    scheduler().enqueueNewApps({"222", "999"});
    EXPECT_FALSE(scheduler().fetchNewAppsIfIdle());
    ASSERT_TRUE(orvtest::waitUntil([&] { return idle() && !store->ratings().counts("222").isEmpty(); }));
    EXPECT_FALSE(orv::RatingsScheduler::ratingsDayKey(clock.now(), eightOClockChanges).isEmpty());
    EXPECT_TRUE(log().contains("Ratings: first reading for 1 new app(s)"));
}

}  // namespace
