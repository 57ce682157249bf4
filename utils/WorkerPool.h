#pragma once
// An owner's own threads for the calls of the worker helper (utils/WorkerCall.h), where the shared pool
// will not do: one thread where an order must hold (a serial executor: its calls run one at a time, in
// the order they were started; a thread whose priority the work lowers keeps it away from the shared
// pool), or a few where the owner bounds how many of its calls run at once. Work reaches it only through
// the helper's calls, which take it as their `pool`; nothing else starts work on it.
//
// The owner keeps it as a member, after what its calls touch, and cancels their tokens before it goes:
// the destructor waits for every call started on it. Made and destroyed on one thread; the calls may be
// started from any thread.
#include <QThreadPool>

namespace qsw {

namespace detail {
struct WorkerStart;
}

class WorkerPool {
public:
    // At most `threads` calls at once (1 when less is asked).
    explicit WorkerPool(int threads = 1) { m_threads.setMaxThreadCount(threads < 1 ? 1 : threads); }
    ~WorkerPool() { m_threads.waitForDone(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Waits until every call started on it has ended, at most `msecs` (-1: without a limit); answers
    // whether they all had.
    bool waitForDone(int msecs = -1) { return m_threads.waitForDone(msecs); }

private:
    friend struct detail::WorkerStart;
    QThreadPool m_threads;
};

}  // namespace qsw
