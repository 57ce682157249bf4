#pragma once
// A cooperative cancellation flag handed down to work that may run long. Copies share one flag:
// the owner keeps one copy to cancel, the work keeps another and checks it at points where it
// can stop cleanly. Cancelling is one-way and cannot be undone. Safe to use from any thread.
#include <atomic>
#include <chrono>
#include <memory>

namespace qsw {

class CancelToken {
public:
    CancelToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { m_flag->store(true, std::memory_order_release); }
    bool isCancelled() const { return m_flag->load(std::memory_order_acquire); }

    // Whether both copies share one flag.
    bool sharesStateWith(const CancelToken& other) const { return m_flag == other.m_flag; }

    // Sleeps `duration` on the monotonic clock in short slices, so a cancel ends the wait within
    // about 50 ms. Answers false when the token is (or becomes) cancelled, true when the time ran out.
    bool sleepUnlessCancelled(std::chrono::milliseconds duration) const;

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

}  // namespace qsw
