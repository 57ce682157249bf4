#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "utils/UnfairLock.h"

namespace {

TEST(UnfairLockTest, AnswersTheBodysValue) {
    qsw::UnfairLock lock;
    EXPECT_EQ(lock.withLock([] { return 42; }), 42);
    int touched = 0;
    lock.withLock([&] { ++touched; });
    EXPECT_EQ(touched, 1);
}

TEST(UnfairLockTest, BodyFailurePassesThroughAndReleasesTheLock) {
    qsw::UnfairLock lock;
    EXPECT_THROW(lock.withLock([]() -> int { throw std::runtime_error("body failed"); }), std::runtime_error);
    // Taking it from another thread would block forever if the failure had left it locked.
    int value = 0;
    std::thread other([&] { value = lock.withLock([] { return 7; }); });
    other.join();
    EXPECT_EQ(value, 7);
}

TEST(UnfairLockTest, SerialisesBodiesAcrossThreads) {
    qsw::UnfairLock lock;
    long counter = 0;  // deliberately plain: only the lock keeps the increments whole
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) lock.withLock([&] { ++counter; });
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, 80000);
}

}  // namespace
