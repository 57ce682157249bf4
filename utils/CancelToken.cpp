/*
 * Pairs an atomic flag, readable without the lock, with a condition variable for sleepers.
 */
#include "utils/CancelToken.h"

namespace qsw {

void CancelToken::cancel() const {
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->cancelled.store(true, std::memory_order_release);
    }
    m_state->woken.notify_all();
}

bool CancelToken::sleepUnlessCancelled(std::chrono::milliseconds duration) const {
    const auto end = std::chrono::steady_clock::now() + duration;
    std::unique_lock lock(m_state->mutex);
    // The predicate is tested before the first wait, so a token already cancelled answers false
    // without sleeping.
    return !m_state->woken.wait_until(lock, end, [this] { return isCancelled(); });
}

}  // namespace qsw
