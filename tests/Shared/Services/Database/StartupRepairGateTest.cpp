// The startup repair gate with a manual clock: time moves only when the test advances it.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "Services/Database/StartupRepairGate.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using Duration = StartupRepairGate::Duration;

// A clock the test advances. Waiters block on the gate's own condition variable and re-check
// against this clock whenever it moves; the clock is read and moved only under the gate's lock.
class ManualClock {
public:
    StartupRepairGate::Wait wait() {
        return [this](std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Duration limit,
                      const std::function<bool()>& released) {
            const Duration deadline = m_now + limit;
            m_gateMutex = lock.mutex();
            m_gateChanged = &changed;
            {
                std::lock_guard entered(m_enteredMutex);
                ++m_waiting;
            }
            m_entered.notify_all();
            changed.wait(lock, [&] { return released() || m_now >= deadline; });
        };
    }
    // Blocks until `count` waiters have entered the gate's wait. A waiter still holds the gate's
    // lock until it is suspended, so a later advance() cannot slip in before it.
    void awaitWaiters(int count) {
        std::unique_lock lock(m_enteredMutex);
        m_entered.wait(lock, [&] { return m_waiting >= count; });
    }
    void advance(Duration by) {
        std::lock_guard lock(*m_gateMutex);
        m_now += by;
        m_gateChanged->notify_all();
    }

private:
    Duration m_now{0};  // guarded by the gate's mutex
    std::mutex* m_gateMutex = nullptr;
    std::condition_variable* m_gateChanged = nullptr;
    std::mutex m_enteredMutex;
    std::condition_variable m_entered;
    int m_waiting = 0;  // guarded by m_enteredMutex
};

TEST(StartupRepairGate, OpenGateReturnsAtOnce) {
    StartupRepairGate gate([](auto&, auto&, Duration, const auto&) { FAIL() << "no wait on an open gate"; });
    EXPECT_FALSE(gate.waitUntilFinished());
    gate.finish();  // with no waiters only opens
    EXPECT_TRUE(gate.isFinished());
}

TEST(StartupRepairGate, FinishReleasesEveryWaiter) {
    ManualClock clock;
    StartupRepairGate gate(clock.wait());
    gate.begin();
    std::vector<std::future<bool>> waits;
    for (int i = 0; i < 3; ++i)
        waits.push_back(std::async(std::launch::async, [&] { return gate.waitUntilFinished(); }));
    clock.awaitWaiters(3);
    clock.advance(2s);
    gate.finish();
    for (auto& wait : waits) EXPECT_TRUE(wait.get());
    EXPECT_FALSE(gate.waitUntilFinished());
}

TEST(StartupRepairGate, TimeoutReleasesOnlyTheWaiterWhoseLimitPassed) {
    ManualClock clock;
    StartupRepairGate gate(clock.wait());
    gate.begin();
    auto shortWait = std::async(std::launch::async, [&] { return gate.waitUntilFinished(10s); });
    clock.awaitWaiters(1);
    auto longWait = std::async(std::launch::async, [&] { return gate.waitUntilFinished(); });
    clock.awaitWaiters(2);

    clock.advance(10s);
    EXPECT_TRUE(shortWait.get());
    EXPECT_EQ(longWait.wait_for(0s), std::future_status::timeout);
    EXPECT_FALSE(gate.isFinished());

    clock.advance(50s);  // the default limit of 60 s, counted from when it started
    EXPECT_TRUE(longWait.get());
    EXPECT_FALSE(gate.isFinished());
}

}  // namespace
}  // namespace orv
