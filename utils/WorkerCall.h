#pragma once
// The one way, in every program, to run blocking work (a network request, a keychain look-up, a file
// read or write, a decode) away from the main thread: nothing else starts a task on a pool (the folder
// check refuses QtConcurrent::run anywhere else).
//
// runOnWorker runs `work` on a pool (the shared one unless `pool` is given, e.g. a one-thread pool
// where an order must hold) and hands the outcome, the value or what `work` threw, to `done` on the
// main thread from the event loop; never inline. `done` runs exactly once, unless `context` (an
// object of the main thread) is gone by then, or `cancel` was cancelled by then: a cancelled call's
// outcome is never applied, and a call cancelled before its turn on the pool does not run `work` at
// all. `work` that can stop early checks the same token itself (capture it).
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
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "utils/CancelToken.h"
#include "utils/Dispatch.h"

namespace qsw {

template <typename T>
struct WorkerOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T>
QFuture<void> runOnWorker(QObject* context, const CancelToken& cancel, std::function<T()> work,
                          std::function<void(WorkerOutcome<T>)> done, QThreadPool* pool = nullptr) {
    QPointer<QObject> guard(context);
    return QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(),
                             [guard, cancel, work = std::move(work), done = std::move(done)]() mutable {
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
                                  std::function<void(WorkerOutcome<T>)> done, QThreadPool* pool = nullptr) {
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
                                              QThreadPool* pool = nullptr) {
    return QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(), [cancel, work = std::move(work)] {
        if (!cancel.isCancelled()) runWorkItem(work);
    });
}

}  // namespace qsw
