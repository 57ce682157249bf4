#include "utils/Dispatch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "utils/Error.h"
#include "utils/Logger.h"

namespace qsw {

// An exception unwinding through the event loop or a pool thread ends the program, and the code
// that scheduled the callback is long gone; so it stops here and leaves a line in the log.
bool runCallback(const char* origin, const std::function<void()>& callback) {
    QString failure;
    try {
        if (callback) callback();
        return true;
    } catch (const Error& e) {
        failure = e.description();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("an unknown exception");
    }
    QSW_LOG(QStringLiteral("*** %1 threw: %2").arg(QString::fromUtf8(origin), failure));
    return false;
}

void runWorkItem(const std::function<void()>& work) {
    runCallback("work item", work);
}

namespace {

int remainingMilliseconds(const QDeadlineTimer& deadline) {
    const qint64 left = deadline.remainingTime();
    return left < 0 ? 0 : static_cast<int>(qMin<qint64>(left, INT_MAX));
}

QObject* mainContext(QObject* context) {
    if (context) return context;
    QObject* app = QCoreApplication::instance();
    if (!app) QSW_LOG(QStringLiteral("*** mainAsync: no application object, work item dropped"));
    return app;
}

}  // namespace

void mainAsync(QObject* context, std::function<void()> work) {
    QObject* target = mainContext(context);
    if (!target) return;
    // Queued to the context itself: Qt drops the call with the object, on the object's own thread,
    // so nothing here has to ask whether it is still alive.
    QMetaObject::invokeMethod(
        target, [work = std::move(work)] { runWorkItem(work); }, Qt::QueuedConnection);
}

void mainAsync(QObject* context, double afterSeconds, std::function<void()> work) {
    if (!(afterSeconds > 0)) {
        mainAsync(context, std::move(work));
        return;
    }
    QObject* target = mainContext(context);
    if (!target) return;
    // The deadline is taken now; the timer is started on the main thread itself, because a timer
    // made on a pool or foreign thread has no event loop of its own to fire on.
    const QDeadlineTimer deadline(static_cast<qint64>(afterSeconds * 1000.0 + 0.5));
    mainAsync(target, [target, deadline, work = std::move(work)]() mutable {
        // This runs on the context's thread while it is alive, and a timer with a context is
        // dropped with it.
        QTimer::singleShot(remainingMilliseconds(deadline), target,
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
    mainAsync(nullptr, afterSeconds,
              [work = std::move(work)]() mutable { globalQueueAsync(std::move(work)); });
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
