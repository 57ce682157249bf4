/*
 * Drives ReviewsModel with the snapshot file, the agent, the clock and the delays all played by
 * ModelFixture. Loading an app reads `stored`, starts a rating read and puts a refresh in
 * `pending`; answering that refresh with success makes the model read `stored` again. A test
 * therefore changes `stored` first and answers second. Results of file and rating reads arrive
 * later, so tests wait for the model's state before they check it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>

#include "Model/Insights/Insight.h"
#include "app/Models/Reviews/ReviewsFixture.h"
#include "app/Models/Reviews/ReviewsModel.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

TrackedApp appNamed(const QString& id, bool demo = false) {
    TrackedApp app;
    app.id = id;
    app.name = QStringLiteral("App ") + id;
    // Left unset otherwise, so ordinary apps also exercise the case where isDemo has no value.
    if (demo) app.isDemo = true;
    return app;
}

// A model over files and an agent the test controls: `stored` is what the snapshot file holds, every
// refresh waits in `pending` until the test answers it.
struct ModelFixture {
    QHash<QString, ReviewsSnapshot> stored;
    QList<std::pair<QString, std::function<void(std::optional<QString>)>>> pending;
    QList<std::pair<QString, QString>> failures;
    ManualDelays delays;
    ReviewTranslations translations{{"en"}};
    // Each app's rating count (12 unless named), and the reads of it made on the main thread.
    QHash<QString, double> counts;
    // Atomic because the rating reads run on worker threads while the test looks at it from the
    // main thread.
    std::atomic<int> ratingReadsOnMain{0};
    // Declared last, so it is destroyed first, while the delays, translations and maps that its
    // hooks point to still exist.
    std::unique_ptr<ReviewsModel> model;

    ModelFixture() {
        ReviewsModel::Environment environment;
        environment.refreshReviews = [this](const QString& appID, QObject*,
                                            std::function<void(std::optional<QString>)> done) {
            // The context object is ignored, so an answer reaches the model even after it has
            // moved to another app. Dropping such a late answer is then the model's own job, which
            // the late refresh test relies on.
            pending.append({appID, std::move(done)});
        };
        // Despite its name, `copy` is a pointer to the live map. What a test puts into `stored`
        // after a load is what the next read finds.
        environment.cachedSnapshot = [copy =
                                          &stored](const QString& appID) -> std::optional<ReviewsSnapshot> {
            if (!copy->contains(appID)) return std::nullopt;
            return copy->value(appID);
        };
        environment.demoSnapshot = [](const QString& appID) -> std::optional<ReviewsSnapshot> {
            if (appID != QLatin1String("demo")) return std::nullopt;
            return snapshotOf(appID, {ReviewBuilder("d1", 5)});
        };
        // Works in two steps: the outer function looks up the figures and captures them by value,
        // the inner one is the read that the model runs elsewhere. The worker thus never touches
        // `counts`, which the test may change meanwhile.
        environment.ratingSummary = [this](const TrackedApp& app) {
            return [this, count = counts.value(app.id, 12), demo = app.isDemo.value_or(false)] {
                if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++ratingReadsOnMain;
                return ReviewsModel::RatingSummary{count, demo ? std::optional<double>(4.7) : std::nullopt};
            };
        };
        environment.now = [] { return kClock; };
        environment.after = delays.after();
        model = std::make_unique<ReviewsModel>(environment, &translations);
        QObject::connect(model.get(), &ReviewsModel::refreshFailed,
                         [this](const QString& m, const QString& id) {
                             failures.append({m, id});
                         });
    }
    void load(const TrackedApp& app) {
        model->load(app);
        // An app without an entry in `stored` has no snapshot to wait for, so the second condition
        // ends the wait at once for it.
        waitUntil([&] { return model->snapshot().has_value() || !stored.contains(app.id); });
    }
    // Answers the oldest refresh and waits for the file read behind a success.
    void answer(std::optional<QString> failure = std::nullopt) {
        // Needs at least one waiting refresh. They are taken in the order they were asked for,
        // whichever app is shown now.
        auto [appID, done] = pending.takeFirst();
        done(failure);
        // The result isn't checked: after a late answer the model goes on refreshing for a newer
        // request, and this wait simply runs out.
        waitUntil([&] { return !model->isRefreshing(); }, 500);
    }
};

QStringList ids(const QList<CustomerReview>& reviews) {
    QStringList list;
    for (const CustomerReview& review : reviews) list << review.id;
    return list;
}

}  // namespace

// The ages sit on the edges of the date filters. a is 604800 seconds old, exactly 7 × 86400, and
// stays within seven days; b is one second older and drops out. f and g do the same at thirty
// days. c and e share an age of 100 seconds, which shows that the sort is stable.
TEST(ReviewsModel, FiltersAndSorts) {
    ModelFixture f;
    f.stored["1"] = snapshotOf(
        "1", {
                 ReviewBuilder("a", 5, 604800).platform("IOS").version("v1", "1.0"),
                 ReviewBuilder("b", 1, 604801).platform("MAC_OS").version("v2", "2.0").response("Thanks"),
                 ReviewBuilder("c", 2, 100).version("v1", "1.0"),
                 ReviewBuilder("d", 5, 50),
                 ReviewBuilder("e", 1, 100),
                 ReviewBuilder("f", 3, 30 * 86400),
                 ReviewBuilder("g", 3, 30 * 86400 + 1),
             });
    f.load(appNamed("1"));
    // Equal ratings fall back to the newest first. Among the one-star reviews, most critical puts
    // e (100 seconds) before b (604801 seconds), and at five stars d (50) comes before a (604800);
    // the two-star c and the three-star f and g lie between.
    struct Case {
        const char* name;
        std::function<void(ReviewsModel&)> set;
        QStringList expected;
    } cases[] = {
        {"most recent, equal dates keep order", [](ReviewsModel&) {}, {"d", "c", "e", "a", "b", "f", "g"}},
        {"exactly seven days stays",
         [](ReviewsModel& m) { m.setDateFilter(ReviewDateFilter::last7Days); },
         {"d", "c", "e", "a"}},
        {"exactly thirty days stays",
         [](ReviewsModel& m) { m.setDateFilter(ReviewDateFilter::last30Days); },
         {"d", "c", "e", "a", "b", "f"}},
        {"platform hides reviews without one", [](ReviewsModel& m) { m.setPlatformFilter("IOS"); }, {"a"}},
        {"version hides reviews without one", [](ReviewsModel& m) { m.setVersionFilter("v1"); }, {"c", "a"}},
        {"ratings",
         [](ReviewsModel& m) {
             m.setRatingFilter({1, 2});
         },
         {"c", "e", "b"}},
        {"responded", [](ReviewsModel& m) { m.setResponseFilter(ReviewResponseFilter::responded); }, {"b"}},
        {"most favorable",
         [](ReviewsModel& m) { m.setSort(ReviewSort::mostFavorable); },
         {"d", "a", "f", "g", "c", "e", "b"}},
        {"most critical",
         [](ReviewsModel& m) { m.setSort(ReviewSort::mostCritical); },
         {"e", "b", "c", "f", "g", "d", "a"}},
    };
    for (const Case& c : cases) {
        // All cases share one model, so what the case before has set must go first. The sort is
        // put back separately, since it doesn't count as a filter.
        f.model->clearFilters();
        f.model->setSort(ReviewSort::mostRecent);
        c.set(*f.model);
        EXPECT_EQ(ids(f.model->filteredReviews()), c.expected) << c.name;
    }
    // A changed sort alone leaves hasActiveFilters() false. Toggling the same rating twice empties
    // the set again, and an empty set means no rating filter.
    f.model->setSort(ReviewSort::mostCritical);
    EXPECT_FALSE(f.model->hasActiveFilters());
    f.model->toggleRating(3);
    EXPECT_TRUE(f.model->hasActiveFilters());
    f.model->toggleRating(3);
    EXPECT_FALSE(f.model->hasActiveFilters());
}

// Version v1 appears under two names, and the newest review's wins: 1.0.1 from 100 seconds ago
// over 1.0 from 300. The choices follow their newest review, v1 at 100, m1 at 200 and x at 400
// seconds. Review e has no version and adds no choice, yet its platform is still listed.
TEST(ReviewsModel, VersionChoicesAndPlatforms) {
    ModelFixture f;
    f.stored["1"] = snapshotOf("1", {
                                        ReviewBuilder("a", 5, 300).platform("IOS").version("v1", "1.0"),
                                        ReviewBuilder("b", 5, 100).platform("IOS").version("v1", "1.0.1"),
                                        ReviewBuilder("c", 5, 200).platform("MAC_OS").version("m1", "4.2"),
                                        ReviewBuilder("d", 5, 400).platform("XR").version("x", ""),
                                        ReviewBuilder("e", 5, 500).platform("VISION_OS"),
                                    });
    // The builder always sets a string, so the missing one is made here. It gives the label
    // "Unknown version".
    f.stored["1"].reviews[3].versionString.reset();
    f.load(appNamed("1"));
    EXPECT_EQ(f.model->availablePlatforms(), (QStringList{"IOS", "MAC_OS", "VISION_OS", "XR"}));
    using Choice = ReviewsModel::VersionChoice;
    EXPECT_EQ(
        f.model->versionChoices(),
        (QList<Choice>{{"v1", "1.0.1 (iPhone & iPad)"}, {"m1", "4.2 (Mac)"}, {"x", "Unknown version (XR)"}}));
    f.model->setVersionFilter("m1");
    f.model->setPlatformFilter("IOS");  // the Mac version is no choice any more
    EXPECT_EQ(f.model->versionFilter(), std::nullopt);
    // With one platform chosen, the label no longer carries the platform's name.
    EXPECT_EQ(f.model->versionChoices(), (QList<Choice>{{"v1", "1.0.1"}}));
}

// An insight turns into a filter request by its kind, and only the version drop passes its subject
// on as the version. A kind without a filter and an unknown kind both give no request.
TEST(ReviewsModel, InsightFilterRequestsAndReleaseKeys) {
    struct Case {
        const char* kind;
        std::optional<QString> subject;
        std::optional<ReviewFilterRequest> expected;
    } cases[] = {
        {"lowStarReviewsUnanswered", std::nullopt,
         ReviewFilterRequest{{1, 2}, ReviewResponseFilter::notResponded, ReviewDateFilter::last30Days, {}}},
        {"ratingsDroppedAfterVersion", "MAC_OS 4.2",
         ReviewFilterRequest{{1, 2}, ReviewResponseFilter::all, ReviewDateFilter::all, "MAC_OS 4.2"}},
        {"lowStarReviewWave", std::nullopt,
         ReviewFilterRequest{{1, 2}, ReviewResponseFilter::all, ReviewDateFilter::all, {}}},
        {"downloadsRecord", std::nullopt, std::nullopt},
        {"noSuchKind", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Insight insight;
        insight.rawKind = c.kind;
        insight.subject = c.subject;
        EXPECT_EQ(insight.reviewFilter(), c.expected) << c.kind;
    }
    const QList<CustomerReview> reviews{
        ReviewBuilder("mac", 1, 10).platform("MAC_OS").version("m42", "4.2"),
        ReviewBuilder("ios", 1, 20).platform("IOS").version("i42", "v4.2"),
        ReviewBuilder("none", 1, 5).version("n42", "4.2 (build 7)"),
    };
    // A key may name the platform before the version, and then the review must match both: "MAC_OS
    // 4.2" finds m42, not the iOS review. The bare "4.2" finds n42, whose string is "4.2 (build
    // 7)", so a build suffix doesn't prevent a match.
    EXPECT_EQ(ReviewsModel::versionID("MAC_OS 4.2", reviews), "m42");
    EXPECT_EQ(ReviewsModel::versionID("4.2", reviews), "n42");
    EXPECT_EQ(ReviewsModel::versionID("4.3", reviews), std::nullopt);

    ModelFixture f;
    f.stored["1"] = snapshotOf("1", reviews);
    f.load(appNamed("1"));
    // Set beforehand to show that a request replaces the filters in place. Had IOS stayed, it
    // would have ruled out the Mac version asked for.
    f.model->setPlatformFilter("IOS");
    f.model->showReviews({{1}, ReviewResponseFilter::all, ReviewDateFilter::all, "MAC_OS 4.2"});
    EXPECT_EQ(f.model->platformFilter(), std::nullopt);
    EXPECT_EQ(f.model->versionFilter(), "m42");
    EXPECT_EQ(f.model->appliedFilterSerial(), 1);
    // No review has version 9.9. The version filter is left empty while the rating still applies,
    // so the list isn't narrowed to a version that doesn't exist.
    f.model->showReviews({{1}, ReviewResponseFilter::all, ReviewDateFilter::all, "9.9"});
    EXPECT_EQ(f.model->versionFilter(), std::nullopt);
    EXPECT_EQ(f.model->ratingFilter(), std::set<int>{1});
}

// Filters belong to the app and return with it, while the sort is shared: mostCritical, chosen
// while B is shown, still holds back on A.
TEST(ReviewsModel, FiltersAreRememberedPerAppAndStaleVersionsDrop) {
    ModelFixture f;
    f.stored["A"] = snapshotOf("A", {ReviewBuilder("a1", 1).platform("IOS").version("va", "1.0")});
    f.stored["B"] = snapshotOf("B", {ReviewBuilder("b1", 1)});
    f.load(appNamed("A"));
    f.model->setPlatformFilter("IOS");
    f.model->setVersionFilter("va");
    f.model->setRatingFilter({1});
    f.model->setDateFilter(ReviewDateFilter::last90Days);
    f.load(appNamed("B"));
    EXPECT_FALSE(f.model->hasActiveFilters());
    f.model->setSort(ReviewSort::mostCritical);
    f.load(appNamed("A"));
    EXPECT_EQ(f.model->versionFilter(), "va");
    EXPECT_EQ(f.model->ratingFilter(), std::set<int>{1});
    EXPECT_EQ(f.model->sort(), ReviewSort::mostCritical);

    // A refresh whose snapshot no longer has the version drops the filter.
    f.stored["A"] = snapshotOf("A", {ReviewBuilder("a2", 1).platform("IOS").version("vb", "2.0")});
    while (!f.pending.isEmpty()) f.answer();
    EXPECT_EQ(f.model->versionFilter(), std::nullopt);
    EXPECT_EQ(f.model->platformFilter(), "IOS");
}

TEST(ReviewsModel, LateRefreshesAreDroppedAndFailuresReported) {
    ModelFixture f;
    f.stored["1"] = snapshotOf("1", {ReviewBuilder("old")});
    f.load(appNamed("1"));
    EXPECT_TRUE(f.model->isRefreshing());
    f.model->refresh();  // running: nothing new
    ASSERT_EQ(f.pending.size(), 1);

    f.load(appNamed("2"));
    // Leaves `pending` holding refreshes for 1, 2 and 1, in that order.
    f.load(appNamed("1"));  // back: a third refresh
    // Changed before the late answer, so "new" would show up if the model wrongly accepted it.
    f.stored["1"] = snapshotOf("1", {ReviewBuilder("new")});
    f.answer();  // the first one, from before the switch
    EXPECT_EQ(ids(f.model->reviews()), QStringList{"old"});
    EXPECT_TRUE(f.model->isRefreshing());
    // Throws away app 2's refresh unanswered, so that the next answer() reaches the third one, the
    // one the model is waiting for.
    f.pending.removeFirst();
    f.answer(QStringLiteral("That app is no longer being tracked."));
    EXPECT_EQ(f.model->failure(), "That app is no longer being tracked.");
    EXPECT_EQ(f.failures,
              (QList<std::pair<QString, QString>>{{"That app is no longer being tracked.", "1"}}));
    // A failed refresh doesn't read the file again, so the old review stays although `stored`
    // already holds the new one.
    EXPECT_EQ(ids(f.model->reviews()), QStringList{"old"});
    EXPECT_FALSE(f.model->isRefreshing());

    // Starting another refresh clears the last failure at once, before any answer has come.
    f.model->refresh();
    EXPECT_EQ(f.model->failure(), std::nullopt);
    f.answer();
    EXPECT_EQ(ids(f.model->reviews()), QStringList{"new"});

    // Showing no app drops the snapshot and the rating figures, and asks the agent for nothing.
    f.model->load(std::nullopt);
    EXPECT_EQ(f.model->snapshot(), std::nullopt);
    EXPECT_EQ(f.model->ratingCount(), std::nullopt);
    EXPECT_TRUE(f.pending.isEmpty());
}

// A refresh that fails at once leaves the stored snapshot still being read: the model is loading
// until the read is in, so its texts are settled only then.
TEST(ReviewsModel, LoadingLastsUntilTheStoredSnapshotIsRead) {
    ModelFixture f;
    f.stored["1"] = snapshotOf("1", {ReviewBuilder("old")});
    // Calls the model itself, because the fixture's load() would wait for the very read that has
    // to be outstanding here.
    f.model->load(appNamed("1"));
    EXPECT_TRUE(f.model->isLoading());
    f.answer(QStringLiteral("Orvenna Agent isn\u2019t running."));
    EXPECT_FALSE(f.model->isRefreshing());
    EXPECT_TRUE(f.model->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !f.model->isLoading(); }));
    EXPECT_EQ(ids(f.model->reviews()), QStringList{"old"});
}

// The rating figures are read on a worker, for the app shown: another app has none until its own
// are read, never the last app's.
TEST(ReviewsModel, RatingFiguresAreReadOffTheMainThreadForTheShownApp) {
    ModelFixture f;
    f.counts = {{"1", 40}, {"2", 7}};
    f.model->load(appNamed("1"));
    EXPECT_TRUE(f.model->isRatingSummaryPending());
    ASSERT_TRUE(waitUntil([&] { return !f.model->isRatingSummaryPending(); }));
    EXPECT_EQ(f.model->ratingCount(), 40);
    f.model->load(appNamed("2"));
    EXPECT_TRUE(f.model->isRatingSummaryPending());
    EXPECT_EQ(f.model->ratingCount(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !f.model->isRatingSummaryPending(); }));
    EXPECT_EQ(f.model->ratingCount(), 7);
    // The same app again keeps its figures while they are read again.
    f.model->load(appNamed("2"));
    EXPECT_FALSE(f.model->isRatingSummaryPending());
    EXPECT_EQ(f.model->ratingCount(), 7);
    f.model->load(std::nullopt);
    EXPECT_EQ(f.model->ratingCount(), std::nullopt);
    // The counter is raised inside the read itself, so a single read made on the main thread would
    // show here.
    EXPECT_EQ(f.ratingReadsOnMain, 0);
}

// The demo's refresh is a delay of 900 milliseconds and not a request: at 899 it still runs, one
// more ends it, as ManualDelays fires an entry whose time equals the present. `pending` stays
// empty throughout.
TEST(ReviewsModel, DemoRefreshTakesItsPauseAndNeverAsksTheAgent) {
    ModelFixture f;
    f.model->load(appNamed("demo", true));
    ASSERT_TRUE(waitUntil([&] { return !f.model->isRatingSummaryPending(); }));
    EXPECT_EQ(f.model->averageRating(), 4.7);
    EXPECT_EQ(ids(f.model->reviews()), QStringList{"d1"});
    EXPECT_TRUE(f.model->isRefreshing());
    f.delays.advance(899);
    EXPECT_TRUE(f.model->isRefreshing());
    f.delays.advance(1);
    EXPECT_FALSE(f.model->isRefreshing());
    EXPECT_TRUE(f.pending.isEmpty());

    CustomerReview::Response sent{"demo-response-d1", "Thanks!", kClock, "PENDING_PUBLISH"};
    // For the demo app a reply appears in the reviews directly and starts no refresh, since there
    // is no agent behind it to confirm the reply.
    f.model->applyReplyResult(sent, "d1", appNamed("demo", true));
    EXPECT_FALSE(f.model->isRefreshing());
    EXPECT_EQ(f.model->reviews().first().response, sent);
}

// A reply just sent is laid over the snapshot until the agent's data has caught up. Each one
// starts a refresh, and the answers in between read a file that doesn't have the reply yet, so the
// overrides must survive them.
TEST(ReviewsModel, ReplyOverridesLastUntilTheSnapshotShowsThem) {
    ModelFixture f;
    const QDateTime sentAt = kClock;
    f.stored["1"] = snapshotOf("1", {ReviewBuilder("crlf", 1), ReviewBuilder("elsewhere", 1),
                                     ReviewBuilder("later", 1), ReviewBuilder("gone", 1).response("Old")});
    f.load(appNamed("1"));
    // Ends the refresh that load() started, so that the first reply below can start its own.
    f.answer();
    const TrackedApp app = appNamed("1");
    f.model->applyReplyResult(CustomerReview::Response{"r1", "Line one\nLine two", sentAt, "PENDING_PUBLISH"},
                              "crlf", app);
    f.answer();
    f.model->applyReplyResult(CustomerReview::Response{"r2", "Ours", sentAt, "PENDING_PUBLISH"}, "elsewhere",
                              app);
    f.answer();
    f.model->applyReplyResult(CustomerReview::Response{"r3", "Ours", sentAt, "PENDING_PUBLISH"}, "later",
                              app);
    f.answer();
    // No response means the reply was deleted. The override hides the stored "Old", which is why
    // "gone" is missing from the responded reviews.
    f.model->applyReplyResult(std::nullopt, "gone", app);
    f.model->setResponseFilter(ReviewResponseFilter::responded);
    EXPECT_EQ(ids(f.model->filteredReviews()), (QStringList{"crlf", "elsewhere", "later"}));
    ASSERT_EQ(f.pending.size(), 1);

    // Now the file has caught up in part. crlf has the same text apart from line endings and outer
    // spaces, so its override goes. elsewhere differs but was modified 60 seconds before ours was
    // sent, so ours stays. later differs and is 5 seconds newer, so the server's text wins. gone
    // still shows the deleted reply, so its override stays. Two are left.
    f.stored["1"] = snapshotOf(
        "1", {
                 ReviewBuilder("crlf", 1).response(" Line one\r\nLine two \n", "r1", sentAt),
                 ReviewBuilder("elsewhere", 1).response("Edited elsewhere", "r2", sentAt.addSecs(-60)),
                 ReviewBuilder("later", 1).response("Changed by the server", "r3", sentAt.addSecs(5)),
                 ReviewBuilder("gone", 1).response("Old"),
             });
    f.answer();
    EXPECT_EQ(f.model->replyOverrides().keys().size(), 2);
    EXPECT_TRUE(f.model->replyOverrides().contains("elsewhere"));
    EXPECT_TRUE(f.model->replyOverrides().contains("gone"));
    EXPECT_EQ(f.model->reviews()[1].response->body, "Ours");
    EXPECT_EQ(f.model->reviews()[3].response, std::nullopt);

    // A result for an app no longer shown asks the agent to read that app instead.
    f.model->applyReplyResult(std::nullopt, "x", appNamed("other"));
    ASSERT_EQ(f.pending.size(), 1);
    EXPECT_EQ(f.pending[0].first, "other");
    EXPECT_FALSE(f.model->replyOverrides().contains("x"));
}
