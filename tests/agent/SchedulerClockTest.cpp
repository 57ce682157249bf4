// The process's scheduler clock: its waits on the boot clock end once their time has passed, and a
// wait or a watch that goes first never runs.
#include <gtest/gtest.h>
#include <time.h>

#include "agent/SchedulerClock.h"
#include "support/TestSupport.h"

namespace {

using orv::SchedulerClock;

TEST(SystemSchedulerClock, WaitsOnTheBootClockAndAWaitDestroyedFirstNeverRuns) {
    SchedulerClock& clock = SchedulerClock::system();
    timespec boot{};
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    const SchedulerClock::Instant start = clock.bootTime();
    EXPECT_LE(
        std::abs(start.time_since_epoch().count() - (qint64(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000)),
        1000);

    QStringList ran;
    auto dropped = clock.after(0.02, [&] { ran << "dropped"; });
    const auto zero = clock.after(0, [&] { ran << "zero"; });
    EXPECT_TRUE(ran.isEmpty()) << "never inside the call";
    const auto later = clock.after(0.05, [&] { ran << "later"; });
    dropped.reset();
    ASSERT_TRUE(orvtest::waitUntil([&] { return ran.contains("later"); }));
    EXPECT_EQ(ran, (QStringList{"zero", "later"}));
    EXPECT_GE(clock.secondsSince(start), 0.05);

    // A watch of the wall clock is made and ended; nothing sets the clock here, so it never runs.
    bool set = false;
    auto watch = clock.whenWallClockSet([&] { set = true; });
    ASSERT_TRUE(watch);
    orvtest::drainEvents();
    watch.reset();
    EXPECT_FALSE(set);
}

}  // namespace
