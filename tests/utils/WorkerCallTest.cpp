// The one worker idiom: an answer comes back on the main thread, never inline, exactly once; a call
// whose owner cancelled (or went) is not applied; a call still queued behind busy pool threads is run
// by whoever waits for it, so an owner's destructor never waits behind other long work. Work without
// an answer ends its future alike and keeps what it throws to the log.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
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
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        Gate gate;
        std::atomic<bool> started = false;
        std::atomic<bool> ran = false;
        auto owner = std::make_unique<QObject>();
        const qsw::CancelToken cancel;
        Answers answers;
        if (stop == Stop::cancelBeforeItRuns)
            pool.start([open = gate.open] { open.wait(); });  // the call waits behind this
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
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    Gate gate;
    pool.start([open = gate.open] { open.wait(); });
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
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        Gate gate;
        pool.start([open = gate.open] { open.wait(); });  // the call waits behind this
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
