#include <gtest/gtest.h>

#include <QThread>
#include <mutex>
#include <vector>

#include "support/LogCapture.h"
#include "utils/SerialQueue.h"

namespace {

// Items run one at a time, in order, off the caller's thread; one that throws is logged and the
// next runs; the destructor runs what is still queued before it returns.
TEST(SerialQueue, RunsItemsInOrderPastAFailureAndDrainsOnDestruction) {
    orvtest::LogCapture log;
    std::mutex mutex;
    std::vector<int> ran;
    bool offCaller = true;
    QThread* const caller = QThread::currentThread();
    {
        qsw::SerialQueue queue("test item");
        for (int i = 0; i < 50; ++i) {
            queue.async([&, i] {
                std::lock_guard lock(mutex);
                if (QThread::currentThread() == caller) offCaller = false;
                ran.push_back(i);
                if (i == 10) throw std::runtime_error("item ten failed");
            });
        }
    }
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[size_t(i)] = i;
    EXPECT_EQ(ran, expected);
    EXPECT_TRUE(offCaller);
    EXPECT_TRUE(log.text().contains("item ten failed")) << log.text().toStdString();
}

}  // namespace
