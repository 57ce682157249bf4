// The one worker idiom: an answer comes back on the main thread, never inline, exactly once; a call
// whose owner cancelled (or went) is not applied; a call still queued behind busy pool threads is run
// by whoever waits for it, so an owner's destructor never waits behind other long work. Work without
// an answer ends its future alike and keeps what it throws to the log.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "utils/WorkerCall.h"

namespace {

// What reached `done`, and where.
struct Answers {
    int count = 0;
    std::optional<int> value;
    std::exception_ptr error;
    bool onMainThread = true;

    std::function<void(qsw::WorkerOutcome<int>)> done() {
        return [this](qsw::WorkerOutcome<int> outcome) {
            ++count;
            value = outcome.value;
            error = outcome.error;
            onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    }
};

// A pool thread held until the test lets it go.
struct Gate {
    std::promise<void> opened;
    std::shared_future<void> open = opened.get_future().share();
    void release() { opened.set_value(); }
};

// Holds the one thread of `pool` until `gate` opens.
void hold(qsw::WorkerPool& pool, const Gate& gate) {
    std::promise<void> holding;
    qsw::runOnWorkerToCompletion(
        [open = gate.open, &holding] {
            holding.set_value();
            open.wait();
        },
        &pool);
    holding.get_future().wait();
}

}  // namespace

TEST(WorkerCall, AnswersOnceOnTheMainThreadNeverInline) {
    const std::vector<std::pair<const char*, std::function<int()>>> cases = {
        {"a value", [] { return 7; }},
        {"a throw", []() -> int { throw std::runtime_error("refused"); }},
    };
    for (const auto& [name, work] : cases) {
        SCOPED_TRACE(name);
        QObject owner;
        Answers answers;
        qsw::runOnWorker<int>(&owner, qsw::CancelToken(), work, answers.done());
        EXPECT_EQ(answers.count, 0) << "answered inline";
        ASSERT_TRUE(orvtest::waitUntil([&] { return answers.count > 0; }));
        orvtest::drainEvents();
        EXPECT_EQ(answers.count, 1);
        EXPECT_TRUE(answers.onMainThread);
        EXPECT_EQ(answers.value.has_value(), !answers.error);
    }
}

TEST(WorkerCall, ACancelledOrOrphanedCallIsNotApplied) {
    enum class Stop { cancelBeforeItRuns, cancelWhileItRuns, ownerGoesWhileItRuns };
    for (const Stop stop : {Stop::cancelBeforeItRuns, Stop::cancelWhileItRuns, Stop::ownerGoesWhileItRuns}) {
        SCOPED_TRACE(int(stop));
        qsw::WorkerPool pool;
        Gate gate;
        std::atomic<bool> started = false;
        std::atomic<bool> ran = false;
        auto owner = std::make_unique<QObject>();
        const qsw::CancelToken cancel;
        Answers answers;
        if (stop == Stop::cancelBeforeItRuns) hold(pool, gate);  // the call waits behind this
        QFuture<void> call = qsw::runOnWorker<int>(
            owner.get(), cancel,
            [&, open = gate.open] {
                started = true;
                if (stop != Stop::cancelBeforeItRuns) open.wait();
                ran = true;
                return 1;
            },
            answers.done(), &pool);
        if (stop != Stop::cancelBeforeItRuns) {
            ASSERT_TRUE(orvtest::waitUntil([&] { return started.load(); }));
        }
        if (stop == Stop::ownerGoesWhileItRuns)
            owner.reset();
        else
            cancel.cancel();
        gate.release();
        call.waitForFinished();
        pool.waitForDone();
        orvtest::drainEvents();
        EXPECT_EQ(answers.count, 0);
        EXPECT_EQ(ran.load(), stop != Stop::cancelBeforeItRuns)
            << "a call cancelled before its turn runs nothing";
    }
}

TEST(WorkerCall, WaitingForAQueuedCallDoesNotWaitForThePool) {
    qsw::WorkerPool pool;
    Gate gate;
    hold(pool, gate);
    QObject owner;
    const qsw::CancelToken cancel;
    Answers answers;
    QFuture<void> call = qsw::runOnWorker<int>(
        &owner, cancel, [] { return 1; }, answers.done(), &pool);
    // As an owner's destructor does: cancel, then wait; the one pool thread is still held.
    cancel.cancel();
    call.waitForFinished();
    EXPECT_TRUE(call.isFinished());
    gate.release();
    pool.waitForDone();
    orvtest::drainEvents();
    EXPECT_EQ(answers.count, 0);
}

TEST(WorkerCall, APreparationThatThrowsIsTheAnswerFromTheEventLoop) {
    QObject owner;
    Answers answers;
    qsw::runPreparedOnWorker<int>(
        &owner, qsw::CancelToken(), []() -> std::function<int()> { throw std::runtime_error("no key"); },
        answers.done());
    EXPECT_EQ(answers.count, 0) << "answered inline";
    ASSERT_TRUE(orvtest::waitUntil([&] { return answers.count > 0; }));
    EXPECT_TRUE(answers.error);

    // Cancelled before the event loop gets to it: not applied either.
    const qsw::CancelToken cancel;
    Answers dropped;
    qsw::runPreparedOnWorker<int>(
        &owner, cancel, []() -> std::function<int()> { throw std::runtime_error("no key"); }, dropped.done());
    cancel.cancel();
    orvtest::drainEvents();
    EXPECT_EQ(dropped.count, 0);
}

TEST(WorkerCall, WorkWithoutAnAnswerEndsItsFutureAndLogsItsThrow) {
    orvtest::LogCapture log;
    enum class Case { runs, throws, cancelledBeforeItsTurn };
    for (const Case c : {Case::runs, Case::throws, Case::cancelledBeforeItsTurn}) {
        SCOPED_TRACE(int(c));
        qsw::WorkerPool pool;
        Gate gate;
        hold(pool, gate);  // the call waits behind this
        const qsw::CancelToken cancel;
        std::atomic<bool> ran = false;
        QFuture<void> call = qsw::runOnWorkerWithoutAnswer(
            cancel,
            [&] {
                ran = true;
                if (c == Case::throws) throw std::runtime_error("scaler failed");
            },
            &pool);
        if (c == Case::cancelledBeforeItsTurn) cancel.cancel();
        // The one pool thread is still held: the wait runs the call here.
        EXPECT_NO_THROW(call.waitForFinished());
        EXPECT_EQ(ran.load(), c != Case::cancelledBeforeItsTurn);
        gate.release();
        pool.waitForDone();
    }
    EXPECT_TRUE(log.text().contains("work item threw: scaler failed")) << log.text().toStdString();
}

namespace {

// How long a call of the tests below waits for the exit to cancel it: a bound for the fault (an exit
// that never cancels), which then fails the test in seconds instead of hanging it.
constexpr std::chrono::seconds kCancelBound(10);

}  // namespace

// The program's exit waits in one place: the synchronizer cancels every call's token and waits until
// each has ended, a running call stopping at its check, a queued one running nothing, one started while
// the others end waited for too (it runs until the exit cancels it as well); only the work that must end
// runs to its end.
TEST(WorkerSynchronizer, TheExitCancelsEveryCallAndWaitsForItsEnd) {
    qsw::WorkerPool serial;
    std::atomic<bool> running = false, stopped = false, queuedRan = false, completed = false;
    std::atomic<bool> cancelled = false, laterRunning = false, laterCancelled = false;
    const qsw::CancelToken laterToken;
    QFuture<void> later;
    Answers answers;
    QObject owner;
    {
        qsw::WorkerSynchronizer workers;
        const qsw::CancelToken ownersToken;
        qsw::runOnWorker<int>(
            &owner, ownersToken,
            [&] {
                running = true;
                cancelled = !ownersToken.sleepUnlessCancelled(kCancelBound);
                // A call started while the exit waits, running before this one ends: it is waited for
                // as well, and cancelled.
                later = qsw::runOnWorkerWithoutAnswer(laterToken, [&] {
                    laterRunning = true;
                    laterCancelled = !laterToken.sleepUnlessCancelled(kCancelBound);
                });
                const QDeadlineTimer bound(kCancelBound);
                while (!laterRunning && !bound.hasExpired()) QThread::yieldCurrentThread();
                stopped = true;
                return 1;
            },
            answers.done(), &serial);
        qsw::runOnWorker<int>(
            &owner, qsw::CancelToken(),
            [&] {
                queuedRan = true;
                return 2;
            },
            answers.done(), &serial);
        qsw::runOnWorkerToCompletion([&] { completed = true; }, &serial);
        ASSERT_TRUE(orvtest::waitUntil([&] { return running.load(); }));
        EXPECT_EQ(workers.outstanding(), 3);
    }
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(cancelled) << "the exit did not cancel a running call";
    EXPECT_FALSE(queuedRan) << "a call queued at the exit ran";
    EXPECT_TRUE(completed);
    EXPECT_TRUE(later.isFinished()) << "a call started during the exit was not waited for";
    laterToken.cancel();
    later.waitForFinished();
    EXPECT_TRUE(laterRunning);
    EXPECT_TRUE(laterCancelled) << "the exit did not cancel a call started while it waited";
    orvtest::drainEvents();
    EXPECT_EQ(answers.count, 0) << "an answer was applied after the exit";
}

// As main() keeps it: the stores wait for the program's work before they go, so no work that reads
// them runs once they are gone; without the wait, the work below would still be reading.
TEST(WorkerSynchronizer, NoWorkRunsOnceTheStoresAreGone) {
    struct Store {
        std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);
        ~Store() { *gone = true; }
    };
    struct Stores {
        ~Stores() { workers.cancelAndWait(); }
        qsw::WorkerSynchronizer& workers;
        Store store;
    };
    auto readAfterGone = std::make_shared<std::atomic<int>>(0);
    auto reads = std::make_shared<std::atomic<int>>(0);
    auto uncancelled = std::make_shared<std::atomic<int>>(0);
    qsw::WorkerSynchronizer workers;
    {
        Stores stores{workers, {}};
        for (int i = 0; i < 4; ++i) {
            const qsw::CancelToken cancel;
            qsw::runOnWorkerWithoutAnswer(cancel, [cancel, gone = stores.store.gone, readAfterGone, reads,
                                                   uncancelled] {
                // Reads until told to stop, and once more as it stops.
                const QDeadlineTimer bound(kCancelBound);
                do {
                    ++*reads;
                    if (*gone) ++*readAfterGone;
                } while (cancel.sleepUnlessCancelled(std::chrono::milliseconds(2)) && !bound.hasExpired());
                if (*gone) ++*readAfterGone;
                if (!cancel.isCancelled()) ++*uncancelled;
            });
        }
        ASSERT_TRUE(orvtest::waitUntil([&] { return reads->load() >= 4; }));
    }
    EXPECT_EQ(workers.outstanding(), 0);
    EXPECT_EQ(uncancelled->load(), 0) << "the stores' wait did not cancel the work";
    EXPECT_EQ(readAfterGone->load(), 0);
}

TEST(WorkerCall, AParallelMapAnswersInOrderWithinItsBound) {
    QList<int> elements;
    for (int i = 0; i < 24; ++i) elements.append(i);
    std::atomic<int> inFlight = 0, most = 0;
    const QList<QString> answered = qsw::mapOnWorkers<QString>(elements, 3, [&](int element) {
        const int now = ++inFlight;
        for (int seen = most; seen < now && !most.compare_exchange_weak(seen, now);) {
        }
        QThread::yieldCurrentThread();
        --inFlight;
        return QString::number(element * 2);
    });
    ASSERT_EQ(answered.size(), elements.size());
    for (int i = 0; i < elements.size(); ++i) EXPECT_EQ(answered[i], QString::number(i * 2));
    EXPECT_LE(most.load(), 3);
    EXPECT_TRUE(qsw::mapOnWorkers<int>(QList<int>(), 3, [](int element) { return element; }).isEmpty());
    EXPECT_THROW(qsw::mapOnWorkers<int>(elements, 3,
                                        [](int element) {
                                            if (element == 5) throw std::runtime_error("unreadable");
                                            return element;
                                        }),
                 std::runtime_error);
}
