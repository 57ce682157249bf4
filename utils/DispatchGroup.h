#pragma once
// Counts outstanding work so that one thread can block until all of it has finished: enter() before
// handing work away, leave() when that work is done, wait() until every enter has been matched.
// Safe to use from any thread.
#include <condition_variable>
#include <mutex>

namespace qsw {

class DispatchGroup {
public:
    DispatchGroup() = default;
    DispatchGroup(const DispatchGroup&) = delete;
    DispatchGroup& operator=(const DispatchGroup&) = delete;

    void enter() {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_outstanding;
    }

    void leave() {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_outstanding > 0 && --m_outstanding == 0) m_allDone.notify_all();
    }

    // Blocks, with no time limit, until nothing is outstanding; answers at once when nothing is.
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_allDone.wait(lock, [this] { return m_outstanding == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_allDone;
    long m_outstanding = 0;  // guarded by m_mutex
};

}  // namespace qsw
