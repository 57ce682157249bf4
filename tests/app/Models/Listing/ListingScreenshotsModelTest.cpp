/*
 * Checks the cache of App Store screenshots, keyed by app, version and locale. A load first reads
 * the localization ids of the version, then the screenshot sets for the id of the wanted locale,
 * and the entry moves from loading to loaded or failed. The environment's read functions are
 * replaced by scripted ones that count calls, throw or hang. Results arrive through the event
 * loop, so the tests wait for a state before they check it. The second test replaces the timer too
 * and fires the deadlines by hand.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <vector>

#include "Services/ASC/ListingService.h"
#include "app/Models/Listing/ListingScreenshotsModel.h"
#include "support/TestSupport.h"
#include "utils/TransportError.h"

using namespace orv;
using namespace orvtest;
using Entry = ListingScreenshotsModel::Entry;

TEST(ListingScreenshotsModel, CacheStatesAndInvalidate) {
    int idReads = 0;
    int setReads = 0;
    bool failSets = false;
    bool cancelSets = false;
    ListingScreenshotsModel::Environment environment;
    // This part runs when the read is prepared, and the closure it returns is the read itself. The
    // demo app is refused by throwing during preparation, before the read is counted.
    environment.readLocalizationIDs = [&](const TrackedApp& app, const QString&) {
        if (app.isDemo.value_or(false))
            throw ListingService::ListingError(ListingService::ListingError::Kind::demoApp);
        ++idReads;
        return [](const qsw::CancelToken&) { return QMap<QString, QString>{{"en-US", "loc1"}}; };
    };
    environment.readSets = [&](const TrackedApp&, const QString& id) {
        ++setReads;
        // The flags are copied when the read is prepared, so changing them later in the test
        // cannot alter a read already under way.
        const bool fail = failSets, cancel = cancelSets;
        return [id, fail, cancel](const qsw::CancelToken&) -> QList<ListingScreenshotSet> {
            if (cancel) throw qsw::TransportError(qsw::TransportError::cancelled, "Cancelled");
            if (fail) throw std::runtime_error("Server gone");
            return {ListingScreenshotSet{"set-" + id, "APP_IPHONE_67", {}}};
        };
    };
    ListingScreenshotsModel model(environment);
    TrackedApp app;
    app.id = "111";
    const ListingScreenshotsModel::Key english{"111", "v1", "en-US"};
    model.load(app, "v1", "en-US");
    EXPECT_EQ(model.entry(english)->kind, Entry::Kind::loading);
    // A second load while the first is running must join it; setReads is still 1 after the entry
    // has loaded.
    model.load(app, "v1", "en-US");
    ASSERT_TRUE(waitUntil([&] { return model.entry(english)->kind == Entry::Kind::loaded; }));
    EXPECT_EQ(model.entry(english)->sets->first().id, "set-loc1");
    EXPECT_EQ(setReads, 1);

    // The id map has no fr-FR entry. That is a valid answer and not an error: the entry ends as
    // loaded with no sets, as opposed to an empty list.
    model.load(app, "v1", "fr-FR");
    ASSERT_TRUE(waitUntil([&] { return model.entry({"111", "v1", "fr-FR"})->kind == Entry::Kind::loaded; }));
    EXPECT_EQ(model.entry({"111", "v1", "fr-FR"})->sets, std::nullopt);
    EXPECT_EQ(idReads, 2);

    // Invalidating raises the revision but keeps the old entries, so the next load reads again
    // while the known screenshots stay visible.
    model.invalidate();
    EXPECT_EQ(model.revision(), 1);
    failSets = true;
    model.load(app, "v1", "en-US");
    EXPECT_EQ(model.entry(english)->kind, Entry::Kind::loaded);
    ASSERT_TRUE(waitUntil([&] { return setReads == 2; }));
    // Gives the failed refresh a chance to arrive before the check. It must leave the earlier sets
    // in place.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.entry(english)->sets->first().id, "set-loc1");

    // The same failure for a key with nothing cached does show: the entry turns to failed and
    // carries the exception's text.
    model.load(app, "v2", "en-US");
    ASSERT_TRUE(waitUntil([&] { return model.entry({"111", "v2", "en-US"})->kind == Entry::Kind::failed; }));
    EXPECT_EQ(model.entry({"111", "v2", "en-US"})->message, "Server gone");

    cancelSets = true;
    failSets = false;
    model.load(app, "v3", "en-US");
    // A cancelled read is no failure. Its entry is removed, so a later load starts afresh instead
    // of meeting an error or an endless loading state.
    ASSERT_TRUE(waitUntil([&] { return !model.entry({"111", "v3", "en-US"}).has_value(); }));

    TrackedApp demo;
    demo.id = "demo";
    demo.isDemo = true;
    model.load(demo, "v9", "en-US");
    // An exception thrown during preparation ends up in the entry like one thrown by the read, so
    // load itself does not throw.
    ASSERT_TRUE(waitUntil([&] { return model.entry({"demo", "v9", "en-US"})->kind == Entry::Kind::failed; }));
    EXPECT_EQ(model.entry({"demo", "v9", "en-US"})->message,
              "Demo apps use sample data and have no App Store listing.");
}

// A read that does not answer in time (a network that drops what it sends) fails as timed out and
// is cancelled; its late answer changes nothing, and Try Again reads afresh.
TEST(ListingScreenshotsModel, AReadThatDoesNotAnswerInTimeFails) {
    // Atomic because the hanging read and the test's own thread both use these two values. They
    // are declared before the model and so are destroyed after it.
    std::atomic<int> waiting{0};
    std::atomic<bool> answer{false};
    std::vector<std::function<void()>> deadlines;
    std::vector<std::chrono::milliseconds> delays;
    ListingScreenshotsModel::Environment environment;
    environment.readLocalizationIDs = [](const TrackedApp&, const QString&) {
        return [](const qsw::CancelToken&) { return QMap<QString, QString>{{"en-US", "loc1"}}; };
    };
    environment.readSets = [&](const TrackedApp&, const QString& id) {
        return [&, id](const qsw::CancelToken& cancel) -> QList<ListingScreenshotSet> {
            ++waiting;
            // Hangs as an unanswered connection does, until cancelled or told to answer.
            while (!answer && !cancel.isCancelled())
                cancel.sleepUnlessCancelled(std::chrono::milliseconds(5));
            --waiting;
            return {ListingScreenshotSet{"set-" + id, "APP_IPHONE_67", {}}};
        };
    };
    // Stands in for the timer: the deadlines are kept and run when the test calls them, with no
    // real waiting. The returned handle is empty, so dropping it cannot stop a deadline, and the
    // test can fire old ones to see that they are harmless.
    environment.after = [&](std::chrono::milliseconds delay, std::function<void()> work) {
        delays.push_back(delay);
        deadlines.push_back(std::move(work));
        return std::shared_ptr<void>();
    };
    ListingScreenshotsModel model(environment);
    TrackedApp app;
    app.id = "111";
    const ListingScreenshotsModel::Key key{"111", "v1", "en-US"};
    model.load(app, "v1", "en-US");
    // By now the id read is done and the set read hangs. A single deadline has been registered, so
    // it covers the two reads together.
    ASSERT_TRUE(waitUntil([&] { return waiting == 1; }));
    EXPECT_EQ(model.entry(key)->kind, Entry::Kind::loading);
    ASSERT_EQ(deadlines.size(), 1u);
    EXPECT_EQ(delays[0], environment.readLimit);

    // The entry fails as soon as the deadline runs, without waiting for the read to return.
    deadlines[0]();
    EXPECT_EQ(model.entry(key)->kind, Entry::Kind::failed);
    EXPECT_EQ(model.entry(key)->message, "The request timed out.");
    // The hanging read is cancelled; what it returns then is dropped.
    ASSERT_TRUE(waitUntil([&] { return waiting == 0; }));
    // Lets the late result of the cancelled read be delivered, so the check that follows would
    // notice if it replaced the failure.
    drainEvents();
    EXPECT_EQ(model.entry(key)->kind, Entry::Kind::failed);

    // Try Again: a new read with its own deadline; the old deadline firing late changes nothing.
    answer = true;
    model.load(app, "v1", "en-US");
    EXPECT_EQ(model.entry(key)->kind, Entry::Kind::loading);
    ASSERT_EQ(deadlines.size(), 2u);
    // The first deadline belongs to the read that was given up. Firing it now must not fail the
    // new read for the same key, so a deadline has to be tied to its read and not just to the key.
    deadlines[0]();
    EXPECT_EQ(model.entry(key)->kind, Entry::Kind::loading);
    ASSERT_TRUE(waitUntil([&] { return model.entry(key)->kind == Entry::Kind::loaded; }));
    // The deadline of a read that answered does nothing.
    deadlines[1]();
    EXPECT_EQ(model.entry(key)->kind, Entry::Kind::loaded);
}
