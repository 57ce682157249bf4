#pragma once
// A cooperative cancellation flag handed down to work that may run long. Copies share one flag:
// the owner keeps one copy to cancel, the work keeps another and checks it at points where it
// can stop cleanly. Cancelling is one-way and cannot be undone. Safe to use from any thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace qsw {

class CancelToken {
public:
    CancelToken() : m_state(std::make_shared<State>()) {}

    // Sets the flag and wakes every sleepUnlessCancelled() of every copy.
    void cancel() const;
    bool isCancelled() const { return m_state->cancelled.load(std::memory_order_acquire); }

    // Whether both copies share one flag.
    bool sharesStateWith(const CancelToken& other) const { return m_state == other.m_state; }

    // Sleeps `duration` on the monotonic clock, or until the token is cancelled: the cancel wakes the
    // sleeper at once (the thread is not woken before either). Answers false when the token is (or
    // becomes) cancelled, true when the time ran out.
    bool sleepUnlessCancelled(std::chrono::milliseconds duration) const;

private:
    struct State {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;  // guards the wait on `woken` against a cancel between check and sleep
        std::condition_variable woken;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace qsw
