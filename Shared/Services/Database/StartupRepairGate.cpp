/*
 * Lets threads block until a repair ends, each with its own time limit. Waiters register a flag
 * under the mutex; finish() sets every flag, empties the list and only then wakes the threads.
 */
#include "Services/Database/StartupRepairGate.h"

#include <algorithm>

namespace orv {

StartupRepairGate::StartupRepairGate(Wait wait, Duration limit) : m_wait(std::move(wait)), m_limit(limit) {}

StartupRepairGate::Wait StartupRepairGate::monotonicWait() {
    // condition_variable::wait_for measures on the steady clock.
    return [](std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Duration limit,
              const std::function<bool()>& released) { changed.wait_for(lock, limit, released); };
}

void StartupRepairGate::begin() {
    std::lock_guard lock(m_mutex);
    m_finished = false;
}

void StartupRepairGate::finish() {
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        // A waiter watches its own flag, not `m_finished`, so it still leaves if begin() closes
        // the gate again before it wakes.
        for (const auto& waiter : m_waiters) waiter->released = true;
        m_waiters.clear();
    }
    m_changed.notify_all();
}

bool StartupRepairGate::isFinished() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool StartupRepairGate::waitUntilFinished(std::optional<Duration> limit) {
    std::unique_lock lock(m_mutex);
    if (m_finished) return false;
    auto waiter = std::make_shared<Waiter>();
    m_waiters.push_back(waiter);
    // The wait gives up the mutex while blocked, which lets finish() take it and set the flag.
    m_wait(lock, m_changed, limit.value_or(m_limit), [&] { return waiter->released; });
    // Timed out: only this waiter leaves; the others keep waiting for finish() or their own limit.
    if (!waiter->released) std::erase(m_waiters, waiter);
    return true;
}

}  // namespace orv
