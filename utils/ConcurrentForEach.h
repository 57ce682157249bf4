#pragma once
// Runs an operation once for every element of a range, in parallel on the shared background pool,
// and blocks the caller until every operation has ended. The operation gets a copy of its element
// and may throw; it must be safe to run concurrently with itself.
//
// The operation is called as op(element) or, when it accepts one, op(element, cancelToken): the
// token is cancelled when the run gives up on the operation's result, and a long operation should
// check it and return early.
//
// When operations throw, the call rethrows the first failure in order of completion, and only after
// every started operation has ended; a failure cancels nothing in the uncapped form.
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "utils/CancelToken.h"
#include "utils/Dispatch.h"

namespace qsw {

namespace detail {

// The group of operations started by one for-each call: finished results are taken in order of
// completion, as many as were started.
class ForEachGroup {
public:
    ForEachGroup() = default;
    // With a thread count, the operations run on threads of the group's own: a cap of N means N
    // really can be in flight (network reads, mostly waiting), whatever the number of cores the
    // shared pool is sized by.
    explicit ForEachGroup(int threads) : m_ownPool(std::make_unique<QThreadPool>()) {
        m_ownPool->setMaxThreadCount(threads < 1 ? 1 : threads);
    }
    ForEachGroup(const ForEachGroup&) = delete;
    ForEachGroup& operator=(const ForEachGroup&) = delete;

    // Ends every operation still running before the group goes away (its state is on the stack of
    // the waiting call).
    ~ForEachGroup() { waitForAllIgnoringFailures(); }

    template <typename Element, typename Operation>
    void start(Element element, Operation& op) {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            ++m_pending;
        }
        QThreadPool* pool = m_ownPool ? m_ownPool.get() : QThreadPool::globalInstance();
        pool->start([this, element = std::move(element), &op]() mutable {
            std::exception_ptr failure;
            try {
                if constexpr (std::is_invocable_v<Operation&, Element&, const CancelToken&>) {
                    op(element, m_token);
                } else {
                    op(element);
                }
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> guard(m_mutex);
            m_finished.push_back(failure);
            m_changed.notify_all();
        });
    }

    // Takes the next finished operation, waiting for one when none has finished yet; answers false
    // at once when no operation is left to take. Rethrows the failure of the one taken.
    bool next() {
        std::exception_ptr failure;
        {
            WaitScope scope;
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_pending == 0) return false;
            m_changed.wait(lock, [this] { return !m_finished.empty(); });
            failure = m_finished.front();
            m_finished.pop_front();
            --m_pending;
        }
        if (failure) std::rethrow_exception(failure);
        return true;
    }

    // Takes every operation left; rethrows the first failure met once all have ended.
    void waitForAll() {
        std::exception_ptr first;
        for (;;) {
            try {
                if (!next()) break;
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
        if (first) std::rethrow_exception(first);
    }

    void waitForAllIgnoringFailures() {
        try {
            waitForAll();
        } catch (...) {
        }
    }

    void cancelAll() { m_token.cancel(); }

private:
    // A pool thread that blocks gives its slot back meanwhile, so a for-each started from pool work
    // can still get threads for its operations.
    class WaitScope {
    public:
        WaitScope() : m_inPool(QThreadPool::globalInstance()->contains(QThread::currentThread())) {
            if (m_inPool) QThreadPool::globalInstance()->releaseThread();
        }
        ~WaitScope() {
            if (m_inPool) QThreadPool::globalInstance()->reserveThread();
        }
        WaitScope(const WaitScope&) = delete;
        WaitScope& operator=(const WaitScope&) = delete;

    private:
        bool m_inPool;
    };

    CancelToken m_token;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    long m_pending = 0;                         // started, not yet taken; guarded by m_mutex
    std::deque<std::exception_ptr> m_finished;  // in order of completion; guarded by m_mutex
    // Last, so it is destroyed (its threads joined) first, after the destructor waited for the work.
    std::unique_ptr<QThreadPool> m_ownPool;
};

template <typename Range>
using RangeElement = std::decay_t<decltype(*std::begin(std::declval<Range&>()))>;

}  // namespace detail

// Starts every element's operation at once (the pool runs as many as it has threads for).
template <typename Range, typename Operation>
void concurrentForEach(Range&& elements, Operation op) {
    using Element = detail::RangeElement<Range>;
    detail::ForEachGroup group;
    for (auto&& element : elements) group.start(Element(element), op);
    group.waitForAll();
}

// Keeps at most `maxConcurrent` operations in flight, on threads of its own so that the limit is
// reached whatever the number of cores; with a limit of 0 or less they run one at a time, as with 1. Elements
// start in range order. The first failure seen while waiting for room cancels the operations still running,
// waits for them to end and is rethrown; elements not reached by then are never started.
template <typename Range, typename Operation>
void concurrentForEach(Range&& elements, std::int64_t maxConcurrent, Operation op) {
    using Element = detail::RangeElement<Range>;
    detail::ForEachGroup group(
        static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(maxConcurrent, 1), 64)));
    std::int64_t offset = 0;
    for (auto&& element : elements) {
        if (offset >= maxConcurrent) {
            try {
                group.next();
            } catch (...) {
                group.cancelAll();
                group.waitForAllIgnoringFailures();
                throw;
            }
        }
        group.start(Element(element), op);
        ++offset;
    }
    group.waitForAll();
}

}  // namespace qsw
