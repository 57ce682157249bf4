/*
 * Checks which thread runs work handed to qsw, in what order, and whether it still runs once its
 * owner is gone. The tests run on the main thread, so a posted main-thread item gets its turn
 * while waitUntil or drainEvents turns the event loop, not at the moment of posting. Items report
 * back through captured locals, so a test waits for the items before it reads the results. The
 * second group feeds throwing callbacks through the same entry points and then reads the captured
 * log.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "utils/Dispatch.h"
#include "utils/Error.h"
#include "utils/Once.h"
#include "utils/ParallelAsync.h"

namespace {

// The main thread is the one the application object lives in, so a QCoreApplication must exist
// before this is called.
bool onMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

TEST(DispatchTest, MainAsyncOnTheMainThreadRunsLaterInOrder) {
    std::vector<int> order;
    for (int i = 1; i <= 3; ++i)
        qsw::mainAsync(nullptr, [&order, i] {
            EXPECT_TRUE(onMainThread());
            order.push_back(i);
        });
    // Still empty although the caller is already on the main thread: mainAsync posts the item
    // instead of calling it directly.
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(orvtest::waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(DispatchTest, MainAsyncFromAnotherThreadArrivesOnTheMainThread) {
    std::atomic<bool> ranOnMain{false};
    // The worker posts and ends before the loop turns, so the item has to outlive the thread that
    // posted it. Run on the wrong thread, it would store false and the wait below would fail.
    std::thread worker([&] { qsw::mainAsync(nullptr, [&] { ranOnMain = onMainThread(); }); });
    worker.join();
    EXPECT_TRUE(orvtest::waitUntil([&] { return ranOnMain.load(); }));
}

TEST(DispatchTest, DelayedItemsRunOnTheirQueues) {
    std::atomic<int> mainRuns{0};
    std::atomic<int> poolRuns{0};
    std::atomic<bool> poolItemOffMain{true};
    qsw::mainAsync(nullptr, 0.02, [&] {
        EXPECT_TRUE(onMainThread());
        ++mainRuns;
    });
    // This thread runs no event loop and is joined right after posting, so the delay cannot depend
    // on a timer that lives in it.
    std::thread worker([&] {
        qsw::mainAsync(nullptr, 0.01, [&] {
            EXPECT_TRUE(onMainThread());
            ++mainRuns;
        });
    });
    worker.join();
    qsw::globalQueueAsync(0.01, [&] {
        // The flag is written before the count goes up: whoever sees poolRuns reach 1 also sees
        // the final flag.
        if (onMainThread()) poolItemOffMain = false;
        ++poolRuns;
    });
    EXPECT_EQ(mainRuns.load() + poolRuns.load(), 0);
    ASSERT_TRUE(orvtest::waitUntil([&] { return mainRuns == 2 && poolRuns == 1; }));
    EXPECT_TRUE(poolItemOffMain.load());
}

TEST(DispatchTest, GlobalQueueAsyncRunsOffTheMainThread) {
    std::atomic<int> runs{0};
    std::atomic<bool> offMain{true};
    for (int i = 0; i < 8; ++i)
        qsw::globalQueueAsync([&] {
            if (onMainThread()) offMain = false;
            ++runs;
        });
    ASSERT_TRUE(orvtest::waitUntil([&] { return runs == 8; }));
    EXPECT_TRUE(offMain.load());
}

TEST(DispatchTest, GlobalAsyncReturnsAfterTheItemRanOnThePool) {
    // Plain bools are enough here, because globalAsync returns after the item has finished and its
    // writes are then visible to the caller.
    bool ran = false;
    bool ranOffMain = false;
    qsw::globalAsync([&] {
        ranOffMain = !onMainThread();
        ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ranOffMain);
}

TEST(DispatchTest, GlobalAsyncFromEveryPoolThreadAtOnceDoesNotDeadlock) {
    // Each pool thread blocks in globalAsync while the pool is full: the inner items still need
    // threads to run on.
    const int width = QThreadPool::globalInstance()->maxThreadCount();
    std::atomic<int> inner{0};
    std::atomic<int> outer{0};
    for (int i = 0; i < width; ++i)
        qsw::globalQueueAsync([&] {
            qsw::globalAsync([&] { ++inner; });
            // Counted after the inner call has returned, so outer reaching width means that the
            // inner items have run too. With 4 pool threads, 4 blocked outer items still have to
            // get 4 inner ones done.
            ++outer;
        });
    ASSERT_TRUE(orvtest::waitUntil([&] { return outer == width; }));
    EXPECT_EQ(inner.load(), width);
}

TEST(DispatchTest, WorkIsDroppedWithItsOwner) {
    // Owners deleted before the loop runs: neither the plain nor the delayed item may run.
    bool ran = false;
    auto owner = std::make_unique<QObject>();
    qsw::mainAsync(owner.get(), [&] { ran = true; });
    qsw::mainAsync(owner.get(), 0.01, [&] { ran = true; });
    owner.reset();
    bool later = false;
    QObject keeper;
    // A marker with a longer delay than the dropped item (0.02 against 0.01): once it has run, the
    // item under test has had its chance.
    qsw::mainAsync(&keeper, 0.02, [&] { later = true; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return later; }));
    EXPECT_FALSE(ran);

    // Deleted after the item was posted but before its delay ran out.
    auto delayed = std::make_unique<QObject>();
    qsw::mainAsync(delayed.get(), 0.01, [&] { ran = true; });
    orvtest::drainEvents();  // the timer is now armed on the owner
    delayed.reset();
    later = false;
    qsw::mainAsync(&keeper, 0.03, [&] { later = true; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return later; }));
    EXPECT_FALSE(ran);

    // ParallelAsync's completion is bound the same way.
    qsw::ParallelAsync parallel;
    auto completionOwner = std::make_unique<QObject>();
    // Nothing was added, so the completion has no work to wait for and the owner's deletion is
    // what stops it.
    parallel.run(completionOwner.get(), [&] { ran = true; });
    completionOwner.reset();
    orvtest::drainEvents();
    EXPECT_FALSE(ran);
}

// Every way the library runs a callback from an event loop or a pool thread: a callback that
// throws is logged, and the same path still runs the work that comes after it.
TEST(CallbackBarrierTest, AThrowingCallbackIsLoggedAndLaterWorkStillRuns) {
    using Schedule = std::function<void(std::function<void()>)>;
    struct Path {
        const char* name;
        Schedule schedule;
    };
    QObject context;
    const Path paths[] = {
        {"mainAsync", [&](auto work) { qsw::mainAsync(&context, std::move(work)); }},
        {"mainAsync after a delay", [&](auto work) { qsw::mainAsync(&context, 0.001, std::move(work)); }},
        {"globalQueueAsync", [](auto work) { qsw::globalQueueAsync(std::move(work)); }},
        {"globalQueueAsync after a delay", [](auto work) { qsw::globalQueueAsync(0.001, std::move(work)); }},
        {"globalAsync", [](auto work) { qsw::globalAsync(std::move(work)); }},
        {"ParallelAsync item",
         [](auto work) {
             // This object goes out of scope as soon as run returns, so the item must not depend
             // on the caller keeping it.
             qsw::ParallelAsync parallel;
             parallel.add(std::move(work));
             parallel.run(nullptr, [] {});
         }},
        {"ParallelAsync completion",
         [&](auto work) {
             qsw::ParallelAsync parallel;
             parallel.run(&context, std::move(work));
         }},
        {"ParallelAsync on an operation queue",
         [](auto work) {
             // Declared before parallel and so destroyed after it; the QThreadPool destructor
             // waits for its running items.
             QThreadPool queue;
             qsw::ParallelAsync parallel(&queue);
             parallel.add(std::move(work));
             parallel.run(nullptr, [] {});
         }},
        {"once",
         [](auto work) {
             // A fresh token for each call, barrier-1 and then barrier-2: with a repeated one the
             // second callback would count as already done.
             static int token = 0;
             qsw::once(QStringLiteral("barrier-%1").arg(++token), work);
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        orvtest::LogCapture log;
        const std::string message = std::string("boom from ") + path.name;
        path.schedule([message] { throw std::runtime_error(message); });
        std::atomic<bool> later{false};
        path.schedule([&] { later = true; });
        ASSERT_TRUE(orvtest::waitUntil([&] { return later.load(); }));
        // On the pool the two items run side by side, so the failing one may end last.
        const QString line = QString::fromStdString("threw: " + message);
        EXPECT_TRUE(orvtest::waitUntil([&] { return log.text().contains(line); }))
            << log.text().toStdString();
    }
}

TEST(CallbackBarrierTest, ErrorsOfTheRootAreLoggedByTheirDescription) {
    orvtest::LogCapture log;
    EXPECT_FALSE(
        qsw::runCallback("test callback", [] { throw qsw::Error(QStringLiteral("Disk is full.")); }));
    // An int is no std::exception and has no text to show, so the log names an unknown exception.
    // The result is false whenever the callback threw.
    EXPECT_FALSE(qsw::runCallback("test callback", [] { throw 42; }));
    EXPECT_TRUE(qsw::runCallback("test callback", [] {}));
    const QString text = log.text();
    EXPECT_TRUE(text.contains(QStringLiteral("*** test callback threw: Disk is full.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("*** test callback threw: an unknown exception")));
}

}  // namespace
