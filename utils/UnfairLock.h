#pragma once
// A minimal non-recursive lock whose one operation runs a body while holding it. Taking it again
// on the thread that holds it deadlocks, as with any plain mutex. Safe to use from any thread; a
// waiting thread simply blocks. Not copyable: share it by reference or through a shared_ptr.
#include <mutex>
#include <type_traits>
#include <utility>

namespace qsw {

class UnfairLock {
public:
    UnfairLock() = default;
    UnfairLock(const UnfairLock&) = delete;
    UnfairLock& operator=(const UnfairLock&) = delete;

    // Runs `body` under the lock and answers its value. An exception thrown by `body` leaves the
    // lock released and reaches the caller unchanged.
    template <typename Body>
    auto withLock(Body&& body) -> std::invoke_result_t<Body&&> {
        std::lock_guard<std::mutex> guard(m_mutex);
        return std::forward<Body>(body)();
    }

private:
    std::mutex m_mutex;
};

}  // namespace qsw
