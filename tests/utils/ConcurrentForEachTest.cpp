/*
 * Drives concurrentForEach with operations that count, block or throw, to pin down its visits, its
 * cap, its order and what a failure does to the rest. The call returns only when its operations
 * have ended, so tests that must watch a run in progress start it on a separate thread and steer
 * it with semaphores and atomics. A last test covers CancelToken on its own.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QList>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "utils/CancelToken.h"
#include "utils/ConcurrentForEach.h"

namespace {

// A type of its own shows that the exception thrown by an operation reaches the caller with its
// type kept.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Keeps the highest number of operations seen in flight at once.
struct FlightRecorder {
    std::atomic<int> inFlight{0};
    std::atomic<int> most{0};
    // Raises the maximum without a lock. A failed exchange reloads seen: with now at 3 and another
    // thread having just stored 4, the loop ends and the 4 stays. Each enter() needs a matching
    // leave().
    void enter() {
        const int now = ++inFlight;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --inFlight; }
};

class ConcurrentForEachTest : public ::testing::Test {
protected:
    // Several tests hold operations blocked at once; a small machine's pool must still have room.
    void SetUp() override {
        QThreadPool* pool = QThreadPool::globalInstance();
        // Only raises the size, so a larger pool keeps its own; the change lasts for the rest of
        // the process.
        if (pool->maxThreadCount() < 8) pool->setMaxThreadCount(8);
    }
};

TEST_F(ConcurrentForEachTest, EmptyRangeReturnsWithoutCallingTheOperation) {
    std::atomic<int> calls{0};
    qsw::concurrentForEach(std::vector<int>{}, [&](int) { ++calls; });
    qsw::concurrentForEach(QList<int>{}, 3, [&](int) { ++calls; });
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(ConcurrentForEachTest, EveryElementIsVisitedOnce) {
    // The values 1 to 200 add up to 200 * 201 / 2 = 20100. The call count alone would miss one
    // element run twice in place of another.
    std::vector<int> elements(200);
    std::iota(elements.begin(), elements.end(), 1);
    std::atomic<long> sum{0};
    std::atomic<int> calls{0};
    qsw::concurrentForEach(elements, [&](int value) {
        sum += value;
        ++calls;
    });
    EXPECT_EQ(calls.load(), 200);
    EXPECT_EQ(sum.load(), 20100);

    sum = 0;
    qsw::concurrentForEach(elements, 4, [&](int value) { sum += value; });
    EXPECT_EQ(sum.load(), 20100);
}

TEST_F(ConcurrentForEachTest, FailsWithTheFirstFailureToFinishOnceAllHaveEnded) {
    QSemaphore releaseSlow;
    std::atomic<int> ended{0};
    std::optional<std::string> caught;
    // Stays at -1 until the call has returned or thrown.
    int endedAtReturn = -1;
    std::thread runner([&] {
        try {
            qsw::concurrentForEach(std::vector<int>{0, 1, 2}, [&](int element) {
                if (element == 0) {
                    // Holds element 0 back until the other two have ended, so a failure already
                    // exists while one operation is still running.
                    releaseSlow.acquire();
                    ++ended;
                    throw Failure("slow");
                }
                ++ended;
                if (element == 1) throw Failure("fast");
            });
        } catch (const Failure& failure) {
            caught = failure.what();
        }
        // Read straight after the call ends: 2 here would mean it came back without waiting for
        // the slow operation.
        endedAtReturn = ended.load();
    });
    ASSERT_TRUE(orvtest::waitUntil([&] { return ended == 2; }));
    releaseSlow.release();
    // The join also orders the runner's writes to caught and endedAtReturn, which are not atomic,
    // before the reads below.
    runner.join();
    // The fast failure is usually recorded first, but the slow one may still win the race to be
    // recorded once released; what must hold is that one failure comes back and only after every
    // operation has ended.
    ASSERT_TRUE(caught.has_value());
    EXPECT_TRUE(*caught == "fast" || *caught == "slow") << *caught;
    EXPECT_EQ(endedAtReturn, 3);
}

TEST_F(ConcurrentForEachTest, CapIsNeverExceeded) {
    // Each operation holds a slot until the test hands out one ticket, so the run moves one
    // element at a time and the number started can be checked at every step.
    QSemaphore tickets;
    FlightRecorder flights;
    std::atomic<int> started{0};
    std::atomic<bool> ticketTimedOut{false};
    std::thread runner([&] {
        qsw::concurrentForEach(QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, [&](int) {
            ++started;
            flights.enter();
            // The 10-second bound turns a missing ticket into a failed expectation rather than a
            // hang.
            if (!tickets.tryAcquire(1, 10000)) ticketTimedOut = true;
            flights.leave();
        });
    });
    for (int released = 0; released < 10; ++released) {
        // Each ticket frees one slot, so with a cap of 3 the count is 3 before any release, 8
        // after five, and stays at 10 from the seventh on.
        const int expected = std::min(released + 3, 10);
        ASSERT_TRUE(orvtest::waitUntil([&] { return started == expected; })) << "after " << released;
        EXPECT_EQ(started.load(), expected);
        EXPECT_LE(flights.inFlight.load(), 3);
        tickets.release();
    }
    runner.join();
    EXPECT_FALSE(ticketTimedOut.load());
    // Equality also shows that the cap is reached; a run that went one at a time would pass the
    // upper bound above.
    EXPECT_EQ(flights.most.load(), 3);
}

// An empty failingElement means that no operation throws. expectedStarts includes the failing
// element, since it is recorded before the throw.
struct SequentialCase {
    const char* name;
    std::int64_t limit;
    std::optional<int> failingElement;
    std::vector<int> expectedStarts;
};

class ConcurrentForEachSequentialTest : public ConcurrentForEachTest,
                                        public ::testing::WithParamInterface<SequentialCase> {};

TEST_P(ConcurrentForEachSequentialTest, RunsOneAtATimeInOrderAndStopsAtAFailure) {
    const SequentialCase& c = GetParam();
    std::mutex mutex;
    std::vector<int> starts;
    FlightRecorder flights;
    auto run = [&] {
        qsw::concurrentForEach(std::vector<int>{0, 1, 2, 3, 4, 5}, c.limit, [&](int element) {
            flights.enter();
            {
                std::lock_guard<std::mutex> guard(mutex);
                starts.push_back(element);
            }
            // Gives other threads a chance to run while this operation counts as in flight, so an
            // overlap would push the maximum to 2.
            QThread::yieldCurrentThread();
            // Comes before the throw, so a failing operation does not stay counted as in flight.
            flights.leave();
            if (c.failingElement && element == *c.failingElement) throw Failure("element failed");
        });
    };
    if (c.failingElement)
        EXPECT_THROW(run(), Failure);
    else
        EXPECT_NO_THROW(run());
    EXPECT_EQ(starts, c.expectedStarts);
    EXPECT_EQ(flights.most.load(), 1);
}

// Limits of 1, 0 and -4 must all behave alike. The case name becomes part of the test name, so it
// has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Limits, ConcurrentForEachSequentialTest,
    ::testing::Values(SequentialCase{"limitOne", 1, std::nullopt, {0, 1, 2, 3, 4, 5}},
                      SequentialCase{"limitZero", 0, std::nullopt, {0, 1, 2, 3, 4, 5}},
                      SequentialCase{"negativeLimit", -4, std::nullopt, {0, 1, 2, 3, 4, 5}},
                      SequentialCase{"limitOneSecondFails", 1, 1, {0, 1}},
                      SequentialCase{"limitZeroSecondFails", 0, 1, {0, 1}}),
    [](const ::testing::TestParamInfo<SequentialCase>& info) { return std::string(info.param.name); });

TEST_F(ConcurrentForEachTest, FailureWhileWaitingForRoomCancelsTheOthersAndStartsNoMore) {
    std::mutex mutex;
    std::vector<int> starts;
    std::atomic<bool> firstSawCancel{false};
    // An operation may take a token as its second parameter; the other tests pass operations
    // without one.
    auto op = [&](int element, const qsw::CancelToken& token) {
        {
            std::lock_guard<std::mutex> guard(mutex);
            starts.push_back(element);
        }
        if (element == 1) throw Failure("second failed");
        if (element == 0) {
            // Runs until the failure of its neighbour cancels it (bounded so a fault cannot hang).
            const QDeadlineTimer limit(10000);
            while (!token.isCancelled() && !limit.hasExpired()) QThread::yieldCurrentThread();
            firstSawCancel = token.isCancelled();
        }
    };
    // With a limit of 2, elements 0 and 1 fill both slots and element 2 has to wait. The throw
    // from 1 must cancel 0 and keep 2, 3 and 4 from starting.
    EXPECT_THROW(qsw::concurrentForEach(std::vector<int>{0, 1, 2, 3, 4}, 2, op), Failure);
    // The first two may start in either order.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<int>{0, 1}));
    EXPECT_TRUE(firstSawCancel.load());
}

}  // namespace

TEST(CancelToken, SleepEndsAtTheTimeOrAtACancelFromAnotherThread) {
    const qsw::CancelToken token;
    EXPECT_TRUE(token.sleepUnlessCancelled(std::chrono::milliseconds(0)));
    // The lambda holds a copy of the token, so this also shows that copies share one cancelled
    // state. The cancel may come before or during the sleep below; the result is false either way.
    std::thread canceller([token] { token.cancel(); });
    // An hour: only the cancel can end it.
    EXPECT_FALSE(token.sleepUnlessCancelled(std::chrono::hours(1)));
    canceller.join();
    // A cancel lasts: the same zero-length sleep returned true before it.
    EXPECT_FALSE(token.sleepUnlessCancelled(std::chrono::milliseconds(0)));
}
