/*
 * Counts the bytes held under one mutex; take() blocks on a condition variable until give(),
 * called as shares go, frees enough.
 */
#include "app/Services/Screenshots/DecodeBudget.h"

#include <algorithm>

namespace orv {

DecodeBudget::Share DecodeBudget::take(qint64 bytes) {
    bytes = std::max<qint64>(bytes, 0);
    // Such a need would otherwise wait forever: even with nothing in use, the condition below
    // stays false.
    if (bytes > m_limit) return {};
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [&] { return m_limit - m_inUse >= bytes; });
    m_inUse += bytes;
    m_peak = std::max(m_peak, m_inUse);
    return {this, bytes};
}

void DecodeBudget::give(qint64 bytes) {
    {
        std::lock_guard lock(m_mutex);
        m_inUse -= bytes;
    }
    // Waiters need different amounts, so waking just one could pick one that still does not fit.
    m_freed.notify_all();
}

qint64 DecodeBudget::inUse() const {
    std::lock_guard lock(m_mutex);
    return m_inUse;
}

qint64 DecodeBudget::peak() const {
    std::lock_guard lock(m_mutex);
    return m_peak;
}

}  // namespace orv
