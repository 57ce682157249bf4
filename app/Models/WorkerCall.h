#pragma once
// One blocking call (a network request, a keychain look-up) run on the shared worker pool, whose
// outcome comes back to the main thread: the value, or what the call threw. The answer is dropped
// when `context` (an object of the main thread) is gone by then. Never runs anything inline.
// runPreparedOnWorker does the same for a call whose preparation may throw.
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <optional>

#include "utils/Dispatch.h"

namespace orv {

template <typename T>
struct WorkerOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T>
void runOnWorker(QObject* context, std::function<T()> work, std::function<void(WorkerOutcome<T>)> done) {
    QPointer<QObject> guard(context);
    qsw::globalQueueAsync([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto outcome = std::make_shared<WorkerOutcome<T>>();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        // Queued to the application: the guard is looked at there, on the main thread.
        qsw::mainAsync(nullptr, [guard, outcome, done = std::move(done)] {
            if (guard) done(std::move(*outcome));
        });
    });
}

// runOnWorker for a call prepared on the main thread first: `prepare` runs now (it may throw, as the
// account and key checks do) and gives the blocking call for the worker. A throw of `prepare` is the
// outcome's error, answered from the event loop like any other; never inline.
template <typename T>
void runPreparedOnWorker(QObject* context, const std::function<std::function<T()>()>& prepare,
                         std::function<void(WorkerOutcome<T>)> done) {
    std::function<T()> work;
    try {
        work = prepare();
    } catch (...) {
        QMetaObject::invokeMethod(
            context,
            [done = std::move(done), error = std::current_exception()] {
                done({std::nullopt, error});
            },
            Qt::QueuedConnection);
        return;
    }
    runOnWorker<T>(context, std::move(work), std::move(done));
}

}  // namespace orv
