#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "utils/Dispatch.h"
#include "support/TestSupport.h"

namespace {

bool onMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

TEST(DispatchTest, MainAsyncOnTheMainThreadRunsLaterInOrder) {
    std::vector<int> order;
    for (int i = 1; i <= 3; ++i)
        qsw::mainAsync([&order, i] {
            EXPECT_TRUE(onMainThread());
            order.push_back(i);
        });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(orvtest::waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(DispatchTest, MainAsyncFromAnotherThreadArrivesOnTheMainThread) {
    std::atomic<bool> ranOnMain{false};
    std::thread worker([&] { qsw::mainAsync([&] { ranOnMain = onMainThread(); }); });
    worker.join();
    EXPECT_TRUE(orvtest::waitUntil([&] { return ranOnMain.load(); }));
}

TEST(DispatchTest, DelayedItemsRunOnTheirQueues) {
    std::atomic<int> mainRuns{0};
    std::atomic<int> poolRuns{0};
    std::atomic<bool> poolItemOffMain{true};
    qsw::mainAsync(0.02, [&] {
        EXPECT_TRUE(onMainThread());
        ++mainRuns;
    });
    std::thread worker([&] {
        qsw::mainAsync(0.01, [&] {
            EXPECT_TRUE(onMainThread());
            ++mainRuns;
        });
    });
    worker.join();
    qsw::globalQueueAsync(0.01, [&] {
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
            ++outer;
        });
    ASSERT_TRUE(orvtest::waitUntil([&] { return outer == width; }));
    EXPECT_EQ(inner.load(), width);
}

TEST(DispatchTest, AThrowingItemDoesNotStopLaterItems) {
    bool later = false;
    qsw::mainAsync([] { throw std::runtime_error("item failed"); });
    qsw::mainAsync([&] { later = true; });
    EXPECT_TRUE(orvtest::waitUntil([&] { return later; }));
}

}  // namespace
