/*
 * Exercises posting by name to observers that are each tied to a context QObject, whose thread
 * decides where the handler runs. A post made on that thread calls the handler before it returns;
 * a post from another thread is queued and needs a running event loop, which the tests supply
 * through waitUntil or drainEvents. The remaining tests change the situation around a delivery: an
 * observer is removed, its context is destroyed, a handler alters the list of observers, or a
 * handler throws.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

using Notification = NotificationCenter::Notification;

// What one observer heard, and on which thread.
struct Heard {
    QList<Notification> notifications;
    QList<QThread*> threads;
    // The handler keeps a pointer to this object, so a Heard must stay in place for as long as its
    // observer can be called. The lists have no lock: the tests using it register contexts that
    // live on the main thread.
    NotificationCenter::Handler handler() {
        return [this](const Notification& n) {
            notifications.append(n);
            threads.append(QThread::currentThread());
        };
    }
};

// Joins before returning, so the post has been made and its delivery is pending, but not yet run,
// when the test goes on.
void postFromWorker(NotificationCenter& center, const QString& name, const QString& appID) {
    std::thread worker([&] { center.post(name, appID); });
    worker.join();
}

TEST(NotificationCenter, PostFromAWorkerIsDeliveredOnTheMainThreadWithItsAppID) {
    NotificationCenter center;
    QObject context;
    Heard heard;
    center.addObserver(NotificationName::syncStateDidChange, &context, heard.handler());

    postFromWorker(center, NotificationName::syncStateDidChange, "123");
    EXPECT_TRUE(heard.notifications.isEmpty());  // queued to the main thread, not run on the worker
    ASSERT_TRUE(orvtest::waitUntil([&] { return !heard.notifications.isEmpty(); }));

    // The context was created on the main thread, and that decides where the handler runs, not the
    // thread that posted.
    EXPECT_EQ(heard.threads.first(), QCoreApplication::instance()->thread());
    EXPECT_EQ(heard.notifications.first().name, "syncStateDidChange");
    EXPECT_EQ(heard.notifications.first().appID(), "123");
}

TEST(NotificationCenter, PostOnTheObserversThreadIsDeliveredBeforePostReturns) {
    NotificationCenter center;
    QObject context;
    Heard sync, report;
    center.addObserver(NotificationName::syncStateDidChange, &context, sync.handler());
    center.addObserver(NotificationName::reportStatusDidChange, &context, report.handler());

    center.post(NotificationName::reportStatusDidChange);
    // No events are processed between the post and this check, so it passes only if the handler
    // was called directly.
    ASSERT_EQ(report.notifications.size(), 1);
    EXPECT_TRUE(sync.notifications.isEmpty());  // only observers of the posted name
    // A post without an app ID gives an empty optional, not an empty string.
    EXPECT_EQ(report.notifications.first().appID(), std::nullopt);
    EXPECT_TRUE(report.notifications.first().userInfo.isEmpty());
}

TEST(NotificationCenter, NoDeliveryAfterRemovalEvenWhenAlreadyQueued) {
    NotificationCenter center;
    QObject context;
    Heard removed, kept;
    const auto token =
        center.addObserver(NotificationName::syncProgressDidChange, &context, removed.handler());
    center.addObserver(NotificationName::syncProgressDidChange, &context, kept.handler());

    postFromWorker(center, NotificationName::syncProgressDidChange, "1");  // queued for both
    // The delivery is already queued at this point, so removal has to be checked again when the
    // queued call runs, not just when posting.
    center.removeObserver(token);
    center.removeObserver(token);                        // twice is harmless
    center.removeObserver(NotificationCenter::Token());  // so is a default token
    // Waiting for the observer that stays shows that queued deliveries have run, so the silence of
    // the removed one is not just a matter of time.
    ASSERT_TRUE(orvtest::waitUntil([&] { return !kept.notifications.isEmpty(); }));
    center.post(NotificationName::syncProgressDidChange, "2");

    EXPECT_TRUE(removed.notifications.isEmpty());
    // One queued delivery from the worker and one direct delivery from the post above.
    EXPECT_EQ(kept.notifications.size(), 2);
}

TEST(NotificationCenter, ObserverWhoseContextIsGoneIsDropped) {
    NotificationCenter center;
    Heard heard;
    // Held by pointer so that the context can be destroyed in the middle of the test, with one
    // delivery pending, and then be posted to both directly and from a worker.
    auto context = std::make_unique<QObject>();
    center.addObserver(NotificationName::dataStoreEventsDidChange, context.get(), heard.handler());

    postFromWorker(center, NotificationName::dataStoreEventsDidChange, "1");  // pending when the context goes
    context.reset();
    center.post(NotificationName::dataStoreEventsDidChange, "2");
    postFromWorker(center, NotificationName::dataStoreEventsDidChange, "3");
    // There is no arrival to wait for, so pending events are run before the absence of calls is
    // checked.
    orvtest::drainEvents();

    EXPECT_TRUE(heard.notifications.isEmpty());
}

TEST(NotificationCenter, HandlersMayChangeTheObserversWhileBeingCalled) {
    NotificationCenter center;
    QObject context;
    auto doomed = std::make_unique<QObject>();
    Heard later, doomedHeard;
    int firstCalls = 0;
    // Declared ahead of the registration because the handler needs its own token; it is captured
    // by reference and assigned before the first post.
    NotificationCenter::Token first;
    first = center.addObserver(NotificationName::dataStoreAppsDidChange, &context, [&](const Notification&) {
        ++firstCalls;
        center.removeObserver(first);
        doomed.reset();  // ends the next observer before its turn
        center.addObserver(NotificationName::dataStoreAppsDidChange, &context, later.handler());
    });
    center.addObserver(NotificationName::dataStoreAppsDidChange, doomed.get(), doomedHeard.handler());

    // The first handler removes itself, destroys the context of the observer after it and adds a
    // new one, all while the post is going through the observers. This one post must therefore
    // reach just the first handler, and the next just `later`.
    center.post(NotificationName::dataStoreAppsDidChange);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_TRUE(doomedHeard.notifications.isEmpty());
    EXPECT_TRUE(later.notifications.isEmpty());  // registered during the post: hears the next one

    center.post(NotificationName::dataStoreAppsDidChange);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(later.notifications.size(), 1);
}

TEST(NotificationCenter, ObserverOnAWorkerThreadRunsThere) {
    NotificationCenter center;
    QThread thread;
    thread.start();
    QObject context;
    context.moveToThread(&thread);
    // Written on the worker thread and polled from the main thread, hence atomic.
    std::atomic<QThread*> ranOn{nullptr};
    center.addObserver(NotificationName::analyticsStoreAvailabilityDidChange, &context,
                       [&](const Notification&) { ranOn = QThread::currentThread(); });

    center.post(NotificationName::analyticsStoreAvailabilityDidChange);
    EXPECT_TRUE(orvtest::waitUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), &thread);
    // The thread must have finished before `context` and `thread` go out of scope: Qt aborts the
    // program when a running QThread is destroyed.
    thread.quit();
    thread.wait();
}

TEST(NotificationCenter, AThrowingObserverIsLoggedAndTheOthersStillHear) {
    // Direct delivery (posted on the observers' thread) and queued delivery (posted from a worker).
    for (const bool fromWorker : {false, true}) {
        SCOPED_TRACE(fromWorker ? "queued" : "direct");
        // Created anew for each mode, so a message logged by the direct round cannot satisfy the
        // check of the queued one.
        orvtest::LogCapture log;
        NotificationCenter center;
        QObject context;
        center.addObserver(NotificationName::syncStateDidChange, &context,
                           [](const Notification&) { throw std::runtime_error("observer failed"); });
        // Registered after the throwing observer, so it hears a post only if the exception does
        // not end the delivery loop.
        Heard after;
        center.addObserver(NotificationName::syncStateDidChange, &context, after.handler());

        for (int i = 0; i < 2; ++i) {
            if (fromWorker)
                postFromWorker(center, NotificationName::syncStateDidChange, "1");
            else
                center.post(NotificationName::syncStateDidChange, "1");
        }
        // Already true after direct posts; the queued ones arrive while this waits.
        ASSERT_TRUE(orvtest::waitUntil([&] { return after.notifications.size() == 2; }));
        EXPECT_TRUE(log.text().contains(QStringLiteral("*** notification observer threw: observer failed")));
    }
}

TEST(NotificationName, EachNameIsItsOwnIdentifier) {
    const QList<std::pair<QString, QString>> names = {
        {NotificationName::syncStateDidChange, "syncStateDidChange"},
        {NotificationName::syncProgressDidChange, "syncProgressDidChange"},
        {NotificationName::ratingsFetchStateDidChange, "ratingsFetchStateDidChange"},
        {NotificationName::ratingsFetchProgressDidChange, "ratingsFetchProgressDidChange"},
        {NotificationName::reportStatusDidChange, "reportStatusDidChange"},
        {NotificationName::dataStoreEventsDidChange, "dataStoreEventsDidChange"},
        {NotificationName::analyticsStoreAvailabilityDidChange, "analyticsStoreAvailabilityDidChange"},
    };
    for (const auto& [name, text] : names) EXPECT_EQ(name, text);
}

}  // namespace
