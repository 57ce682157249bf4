#include "utils/Dispatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>

namespace qsw {

// Work items cannot report failures, and an exception unwinding through the event loop or a pool
// thread ends the program; so one escaping an item stops here and leaves a line on stderr.
void runWorkItem(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "*** work item threw: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "*** work item threw an unknown exception\n");
    }
}

namespace {

int remainingMilliseconds(const QDeadlineTimer& deadline) {
    const qint64 left = deadline.remainingTime();
    return left < 0 ? 0 : static_cast<int>(qMin<qint64>(left, INT_MAX));
}

}  // namespace

void mainAsync(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        std::fprintf(stderr, "*** mainAsync: no application object, work item dropped\n");
        return;
    }
    QMetaObject::invokeMethod(
        app, [work = std::move(work)] { runWorkItem(work); }, Qt::QueuedConnection);
}

void mainAsync(double afterSeconds, std::function<void()> work) {
    if (!(afterSeconds > 0)) {
        mainAsync(std::move(work));
        return;
    }
    // The deadline is taken now; the timer is started on the main thread itself, because a timer
    // made on a pool or foreign thread has no event loop of its own to fire on.
    const QDeadlineTimer deadline(static_cast<qint64>(afterSeconds * 1000.0 + 0.5));
    mainAsync([deadline, work = std::move(work)]() mutable {
        QTimer::singleShot(remainingMilliseconds(deadline), QCoreApplication::instance(),
                           [work = std::move(work)] { runWorkItem(work); });
    });
}

void globalQueueAsync(std::function<void()> work) {
    QThreadPool::globalInstance()->start([work = std::move(work)] { runWorkItem(work); });
}

void globalQueueAsync(double afterSeconds, std::function<void()> work) {
    if (!(afterSeconds > 0)) {
        globalQueueAsync(std::move(work));
        return;
    }
    mainAsync(afterSeconds, [work = std::move(work)]() mutable { globalQueueAsync(std::move(work)); });
}

void globalAsync(std::function<void()> work) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;  // guarded by mutex
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->start([&] {
        runWorkItem(work);
        std::lock_guard<std::mutex> guard(mutex);
        done = true;
        finished.notify_all();
    });
    // A pool thread that blocks here gives its slot back so the item can still get a thread.
    const bool callerIsPoolThread = pool->contains(QThread::currentThread());
    if (callerIsPoolThread) pool->releaseThread();
    {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return done; });
    }
    if (callerIsPoolThread) pool->reserveThread();
}

}  // namespace qsw
