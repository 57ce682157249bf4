#pragma once
// The one way, in every program, to run blocking work (a network request, a keychain look-up, a file
// read or write, a decode) away from the main thread: nothing else starts a task on a pool or a thread
// (the folder check refuses QtConcurrent, a QThreadPool, the dispatch's pool calls and a thread of its
// own anywhere else).
//
// runOnWorker runs `work` on a pool (the shared one unless `pool` is given: an owner's own WorkerPool,
// one thread where an order must hold) and hands the outcome, the value or what `work` threw, to `done`
// on the main thread from the event loop; never inline. `done` runs exactly once, unless `context` (an
// object of the main thread, the call's owner) is gone by then, or `cancel` was cancelled by then: a
// cancelled call's outcome is never applied, and a call cancelled before its turn on the pool does not
// run `work` at all. `work` that can stop early checks the same token itself (capture it).
//
// The owner keeps the token, cancels it in its destructor (and wherever the answers it waits for
// stop mattering), and may keep the returned future to wait for `work` to end (an owner whose work
// reads something the owner destroys must). The future ends once `work` has run or was skipped, and
// never throws; a wait on it for a call still queued runs the call on the waiting thread instead of
// waiting for the pool (QtConcurrent's futures do), so a destructor never waits behind other long
// pool work.
//
// runPreparedOnWorker does the same for a call prepared on the main thread first.
//
// runOnWorkerWithoutAnswer is for work whose end only a wait on its future observes, from any
// thread: a second thread of a blocking computation that its caller joins, or work whose product the
// owner picks up itself. Nothing comes back to the main thread; what `work` throws passes the catch
// barrier (logged, no further). The token, the pool and the future are as above.
//
// runOnWorkerToCompletion is for the rare work that must end once started, whatever happens to the
// program (removing keys the user removed): no token, and the exit waits for it without a cancel.
//
// Every call registers with the program's WorkerSynchronizer while one lives (main() keeps it with its
// stores): at exit it cancels the calls' tokens and waits for them all in one place, before the stores go.
//
// mapOnWorkers is the blocking parallel form, for work already off the main thread: `op` over every
// element, at most `maxConcurrent` at once on threads of its own, the results in the elements' order.
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "utils/CancelToken.h"
#include "utils/ConcurrentForEach.h"
#include "utils/Dispatch.h"
#include "utils/WorkerPool.h"
#include "utils/WorkerSynchronizer.h"

namespace qsw {

template <typename T>
struct WorkerOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

namespace detail {

// The one place that starts work on a pool: the owner's own, or the shared one. Each call registers
// with the program's synchronizer, its token to be cancelled at exit unless it has none.
struct WorkerStart {
    template <typename Work>
    static QFuture<void> start(WorkerPool* pool, const std::optional<CancelToken>& cancel, Work&& work) {
        QFuture<void> call = QtConcurrent::run(pool ? &pool->m_threads : QThreadPool::globalInstance(),
                                               std::forward<Work>(work));
        WorkerSynchronizer::track(call, cancel);
        return call;
    }
};

}  // namespace detail

template <typename T>
QFuture<void> runOnWorker(QObject* context, const CancelToken& cancel, std::function<T()> work,
                          std::function<void(WorkerOutcome<T>)> done, WorkerPool* pool = nullptr) {
    QPointer<QObject> guard(context);
    return detail::WorkerStart::start(
        pool, cancel, [guard, cancel, work = std::move(work), done = std::move(done)]() mutable {
            if (cancel.isCancelled()) return;
            auto outcome = std::make_shared<WorkerOutcome<T>>();
            try {
                outcome->value.emplace(work());
            } catch (...) {
                outcome->error = std::current_exception();
            }
            // Queued to the application: the guard and the token are looked at
            // there, on the main thread, where the owner cancels.
            mainAsync(nullptr, [guard, cancel, outcome, done = std::move(done)] {
                if (guard && !cancel.isCancelled()) done(std::move(*outcome));
            });
        });
}

// runOnWorker for a call prepared on the main thread first: `prepare` runs now (it may throw, as the
// account and key checks do) and gives the blocking call for the worker. A throw of `prepare` is the
// outcome's error, answered from the event loop like any other (and dropped like any other when
// `context` is gone or `cancel` cancelled first); never inline.
template <typename T>
QFuture<void> runPreparedOnWorker(QObject* context, const CancelToken& cancel,
                                  const std::function<std::function<T()>()>& prepare,
                                  std::function<void(WorkerOutcome<T>)> done, WorkerPool* pool = nullptr) {
    std::function<T()> work;
    try {
        work = prepare();
    } catch (...) {
        QPointer<QObject> guard(context);
        mainAsync(context, [guard, cancel, done = std::move(done), error = std::current_exception()] {
            if (guard && !cancel.isCancelled()) done({std::nullopt, error});
        });
        return QtFuture::makeReadyFuture();
    }
    return runOnWorker<T>(context, cancel, std::move(work), std::move(done), pool);
}

inline QFuture<void> runOnWorkerWithoutAnswer(const CancelToken& cancel, std::function<void()> work,
                                              WorkerPool* pool = nullptr) {
    return detail::WorkerStart::start(pool, cancel, [cancel, work = std::move(work)] {
        if (!cancel.isCancelled()) runWorkItem(work);
    });
}

inline QFuture<void> runOnWorkerToCompletion(std::function<void()> work, WorkerPool* pool = nullptr) {
    return detail::WorkerStart::start(pool, std::nullopt, [work = std::move(work)] { runWorkItem(work); });
}

// Blocks until `op` has run for every element and answers the results in the elements' order. What
// an `op` throws is rethrown once the others have ended (the first one seen; elements not started by
// then are not), as concurrentForEach does.
template <typename Result, typename Element, typename Operation>
QList<Result> mapOnWorkers(const QList<Element>& elements, std::int64_t maxConcurrent, Operation op) {
    std::vector<std::optional<Result>> results(std::size_t(elements.size()));
    std::vector<qsizetype> places(results.size());
    for (std::size_t i = 0; i < places.size(); ++i) places[i] = qsizetype(i);
    concurrentForEach(places, maxConcurrent,
                      [&](qsizetype i) { results[std::size_t(i)].emplace(op(elements[i])); });
    QList<Result> answered;
    answered.reserve(elements.size());
    for (std::optional<Result>& result : results) answered.append(std::move(*result));
    return answered;
}

}  // namespace qsw
