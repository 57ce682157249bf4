/*
 * Checks that a list of work items runs off the main thread, that run() blocks until the items are
 * done, and that the completion arrives later on the main thread. Items count themselves in
 * atomics, which are read straight after run() returns to prove the wait. The completion is only
 * delivered once the test processes events, hence the waitUntil() calls. The last two tests hand
 * in a thread pool and check its limit and its wait for foreign work.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <thread>

#include "support/TestSupport.h"
#include "utils/DispatchGroup.h"
#include "utils/ParallelAsync.h"

namespace {

bool onMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Counts the completion's calls and checks each arrives on the main thread.
struct CompletionProbe {
    int calls = 0;
    bool allOnMain = true;
    // The returned function keeps a pointer to the probe, so the probe must outlive the delivery.
    // The plain counters need no lock as long as calls arrive on the main thread, where the tests
    // read them.
    std::function<void()> completion() {
        return [this] {
            allOnMain = allOnMain && onMainThread();
            ++calls;
        };
    }
};

TEST(ParallelAsyncTest, EmptyListStillCompletesOnceOnTheMainThreadLater) {
    qsw::ParallelAsync parallel;
    CompletionProbe probe;
    parallel.run(nullptr, probe.completion());
    // Zero straight after run() shows the completion is posted, not called inline, even with
    // nothing to do.
    EXPECT_EQ(probe.calls, 0);
    ASSERT_TRUE(orvtest::waitUntil([&] { return probe.calls == 1; }));
    // Draining the events gives a second, unwanted completion the chance to show up before the
    // count is read again.
    orvtest::drainEvents();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(probe.allOnMain);
}

TEST(ParallelAsyncTest, RunWaitsForEveryItemAndRunningTwiceRunsEverythingTwice) {
    qsw::ParallelAsync parallel;
    std::atomic<int> runs{0};
    std::atomic<bool> offMain{true};
    for (int i = 0; i < 20; ++i)
        parallel.add([&] {
            if (onMainThread()) offMain = false;
            ++runs;
        });
    CompletionProbe probe;
    parallel.run(nullptr, probe.completion());
    EXPECT_EQ(runs.load(), 20);
    // Items stay in the list after a run, so the second run takes the count from 20 to 40 and
    // posts a completion of its own.
    parallel.run(nullptr, probe.completion());
    EXPECT_EQ(runs.load(), 40);
    EXPECT_TRUE(offMain.load());
    ASSERT_TRUE(orvtest::waitUntil([&] { return probe.calls == 2; }));
    EXPECT_TRUE(probe.allOnMain);
}

TEST(ParallelAsyncTest, RunOnACallerMadeGroup) {
    qsw::ParallelAsync parallel;
    std::atomic<int> runs{0};
    parallel.add([&] { ++runs; });
    parallel.add([&] { ++runs; });
    qsw::DispatchGroup group;
    CompletionProbe probe;
    parallel.runOnDispatchGroup(group, nullptr, probe.completion());
    EXPECT_EQ(runs.load(), 2);
    EXPECT_TRUE(orvtest::waitUntil([&] { return probe.calls == 1; }));
}

TEST(ParallelAsyncTest, OperationQueueCapsItemsInFlight) {
    QThreadPool queue;
    queue.setMaxThreadCount(2);
    qsw::ParallelAsync parallel(&queue);
    std::atomic<int> inFlight{0};
    std::atomic<int> most{0};
    std::atomic<int> runs{0};
    for (int i = 0; i < 12; ++i)
        parallel.add([&] {
            const int now = ++inFlight;
            int seen = most.load();
            // Raises the maximum without a lock. If now is 2 and another item stores 2 first, the
            // failed exchange reloads seen as 2 and the loop ends.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            QThread::yieldCurrentThread();
            --inFlight;
            ++runs;
        });
    CompletionProbe probe;
    parallel.run(nullptr, probe.completion());
    EXPECT_EQ(runs.load(), 12);
    // An upper bound, because scheduling may never let two items overlap.
    EXPECT_LE(most.load(), 2);
    EXPECT_TRUE(orvtest::waitUntil([&] { return probe.calls == 1; }));
}

TEST(ParallelAsyncTest, OperationQueueWaitsForOtherOwnersItems) {
    QThreadPool queue;
    queue.setMaxThreadCount(2);
    QSemaphore releaseForeign;
    std::atomic<bool> foreignFinished{false};
    // This item belongs to nobody's list and holds one of the two threads until released, leaving
    // the other thread for the three own items.
    queue.start([&] {
        releaseForeign.acquire();
        foreignFinished = true;
    });

    qsw::ParallelAsync parallel(&queue);
    std::atomic<int> ownRuns{0};
    for (int i = 0; i < 3; ++i) parallel.add([&] { ++ownRuns; });
    CompletionProbe probe;
    std::atomic<bool> returned{false};
    bool foreignFinishedAtReturn = false;
    // run() blocks here until the foreign item ends, so it needs its own thread; the main thread
    // has to stay free to release the semaphore.
    std::thread runner([&] {
        parallel.run(nullptr, probe.completion());
        foreignFinishedAtReturn = foreignFinished.load();
        returned = true;
    });
    ASSERT_TRUE(orvtest::waitUntil([&] { return ownRuns == 3; }));
    // The own items are done, yet run() must still be waiting, since it waits for the pool as a
    // whole.
    EXPECT_FALSE(returned.load());
    releaseForeign.release();
    runner.join();
    // The plain bool is written by the runner and read only after join(), which orders the two.
    EXPECT_TRUE(foreignFinishedAtReturn);
    EXPECT_TRUE(orvtest::waitUntil([&] { return probe.calls == 1; }));
}

}  // namespace
