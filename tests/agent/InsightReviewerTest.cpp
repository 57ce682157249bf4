// The insight reviewer over a real data folder, with scripted App Store Connect reads and the public
// lookup answered by a loopback server: what a review reads, what it records, and when it writes,
// logs and notifies nothing.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <atomic>

#include "Services/Storage/ListingStore.h"
#include "Services/Storage/ReviewsStore.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "agent/AgentFixture.h"
#include "agent/InsightReviewer.h"
#include "platform/AppLog.h"
#include "support/InsightBuilders.h"
#include "support/ListingBuilders.h"
#include "support/LocalHTTPServer.h"
#include "utils/Dispatch.h"

namespace orvtest {
namespace {

using orv::InsightReviewer;

const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);

orv::ListingSnapshot exampleListing(const QString& appID = "111", const QDateTime& fetchedAt = kNow) {
    return listingWithFourFindings(appID, fetchedAt);
}

class InsightReviewerTest : public DataStoreFixture {
protected:
    void SetUp() override {
        write("config.json", configJSON(accountID, {"111", "222"}));
        store = makeStore(orv::DataStore::Program::agent);
        store->storedInsights().setWriter(true, &center);
        lookup.server().Get("/lookup",
                            lookup.recording([this](const httplib::Request&, httplib::Response& r) {
                                if (holdLookup) return lookup.holdUntilReleased();
                                r.status = lookupStatus;
                                r.set_content(lookupBody.toStdString(), "application/json");
                            }));
        lookup.start();
        make();
    }

    void make() {
        InsightReviewer::Environment environment;
        environment.now = [] { return kNow; };
        environment.readListing = [this](const orv::TrackedApp& app, QObject* context,
                                         InsightReviewer::ListingDone done) {
            calls << "readListing " + app.id + " " + app.name;
            const bool known = listingToRead && listingToRead->snapshot.appID == app.id;
            answerListing(context, std::move(done),
                          known ? std::optional(listingToRead->snapshot) : std::nullopt);
        };
        environment.readVersionTexts = [this](const orv::TrackedApp& app, const QString& versionID,
                                              QObject* context, InsightReviewer::ListingDone done) {
            calls << "readVersionTexts " + app.id + " " + versionID;
            answerListing(context, std::move(done), std::nullopt);
        };
        environment.refreshVersionList = [this](const orv::TrackedApp& app, QObject* context,
                                                InsightReviewer::ListingDone done) {
            calls << "refreshVersionList " + app.id;
            answerListing(context, std::move(done), std::nullopt);
        };
        environment.readReviews = [this](const orv::TrackedApp& app, double every, QObject* context,
                                         InsightReviewer::ReadDone done) {
            calls << QStringLiteral("readReviews %1 %2").arg(app.id).arg(every);
            later(context, [done] { done(std::make_exception_ptr(orv::Error("Reviews are offline."))); });
        };
        environment.reportInsights = [this](const orv::TrackedApp& app, const QList<orv::Insight>& added) {
            notified << app.name + ": " + QString::number(added.size());
        };
        environment.scheduleListingAIReview = [this](const orv::TrackedApp& app, bool force) {
            scheduled << app.id + (force ? " forced" : "");
        };
        reviewer = std::make_unique<InsightReviewer>(*store, std::move(environment));
    }

    // Completions run later, or when the test lets the held ones go.
    void later(QObject* context, std::function<void()> done) {
        if (holdReads)
            return held.append([context = QPointer<QObject>(context), done] {
                if (context) done();
            });
        qsw::mainAsync(context, std::move(done));
    }
    void answerListing(QObject* context, InsightReviewer::ListingDone done,
                       std::optional<orv::ListingSnapshot> listing) {
        later(context, [this, done, listing] {
            if (!listing) return done(std::nullopt, std::make_exception_ptr(orv::Error("No listing key.")));
            orv::ListingStore(store->paths()).save(*listing, listing->appID);
            done(listing, nullptr);
        });
    }
    void releaseReads() {
        holdReads = false;
        for (const auto& done : std::exchange(held, {})) done();
    }

    orv::TrackedApp app(const QString& id = "111") { return *store->app(id); }
    void review(const orv::TrackedApp& which) {
        bool finished = false;
        reviewer->review(which, &context, [&] { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished; }));
    }
    void storeListing(const orv::ListingSnapshot& listing) {
        orv::ListingStore(store->paths()).save(listing, listing.appID);
    }
    // Only a first version on record, nothing launched yet: a review asks the public App Store.
    void storeUnlaunched() {
        orv::ListingSnapshot listing = exampleListing();
        listing.versions[0].versionString = "1.0";
        storeListing(listing);
        orv::InsightsFile file;
        file.eligibleReportOfferCadences = QStringList{"weekly"};
        store->storedInsights().save(file, "111");
    }
    orv::InsightsFile insightsFile(const QString& id = "111") {
        store->storedInsights().invalidate(id);
        return store->storedInsights().file(id).value_or(orv::InsightsFile());
    }
    QStringList kinds(const QString& id = "111") {
        QStringList out;
        for (const auto& i : insightsFile(id).insights) out << i.rawKind;
        out.sort();
        return out;
    }

    QUuid accountID = QUuid::createUuid();
    std::unique_ptr<orv::DataStore> store;
    std::unique_ptr<InsightReviewer> reviewer;
    LocalHTTPServer lookup;
    ScopedEnv lookupBase{"ORVENNA_APPSTORE_BASE_URL", lookup.url().toString().toUtf8()};
    int lookupStatus = 404;
    QByteArray lookupBody = "{}";
    // The App Store takes the lookup and never answers.
    std::atomic<bool> holdLookup = false;
    std::optional<ListingBuilder> listingToRead;
    bool holdReads = false;
    QList<std::function<void()>> held;
    QStringList calls;
    QStringList notified;
    QStringList scheduled;
};

TEST_F(InsightReviewerTest, RecordsTheListingsFindingsOnceAndThenStaysQuiet) {
    storeListing(exampleListing());
    review(app());
    EXPECT_EQ(kinds(), (QStringList{"descriptionShort", "keywordFieldHasRoom", "keywordSpaces",
                                    "subtitleRepeatsTitle"}));
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();  // the stored listing is fresh and whole
    EXPECT_EQ(notified, QStringList{"App 111: 4"});
    EXPECT_EQ(scheduled, QStringList{"111"});
    EXPECT_EQ(log().count("Insight review: recorded 4 insight(s) for app-"), 1) << log().toStdString();
    EXPECT_TRUE(takePosted().contains("dataStoreInsightsDidChange:111"));
    const orv::InsightsFile file = insightsFile();
    EXPECT_EQ(file.eligibleReportOfferCadences, QStringList());
    EXPECT_EQ(file.reviewedListingVersionIDs, QStringList{"v2"});
    for (const orv::Insight& insight : file.insights) {
        if (insight.rawKind != "keywordFieldHasRoom") continue;
        EXPECT_EQ(insight.detail,
                  "- English (United States): 20 of 100 characters used.\n- German (Germany): 40 of "
                  "100 characters used.\n\nFill the rest of each with search terms your listing "
                  "doesn’t use yet.");
    }

    // The same findings again: the file is not written, nothing is logged or told.
    const QDateTime written = kNow.addDays(-3);
    {
        QFile file(path("insights/111.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const QByteArray bytes = read("insights/111.json");
    review(app());
    EXPECT_EQ(read("insights/111.json"), bytes);
    EXPECT_EQ(QFileInfo(path("insights/111.json")).lastModified(), written);
    EXPECT_EQ(notified.size(), 1);
    EXPECT_EQ(log().count("Insight review: recorded"), 1);
    EXPECT_FALSE(takePosted().contains("dataStoreInsightsDidChange:111"));
}

// A recording keeps the last 180 UTC days: the cut-off day itself stays, the day before goes (and is
// handed to the removal hook), help cards stay whatever their age.
TEST_F(InsightReviewerTest, RecordingDropsInsightsOlderThan180Days) {
    const auto card = [](const QString& kind, const QString& subject, const QString& day) -> orv::Insight {
        return orvtest::InsightCard(kind, day)
            .subject(subject)
            .texts(kind + " " + day, QString())
            .created(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    };
    orv::InsightsFile stored;
    stored.insights = {card("newTerritory", "FR", "2024-09-11"), card("newTerritory", "DE", "2024-09-10"),
                       card("helpDataTiming", "timing", "2022-01-01")};
    store->storedInsights().save(stored, "111");
    QStringList removed;
    store->storedInsights().setOnInsightsRemoved([&](const QString& appID, const QList<orv::Insight>& gone) {
        for (const orv::Insight& insight : gone) removed << appID + " " + insight.title;
    });
    storeListing(exampleListing());
    review(app());
    EXPECT_EQ(removed, QStringList{"111 newTerritory 2024-09-10"});
    QStringList kept;
    for (const orv::Insight& insight : insightsFile().insights)
        if (!insight.rawKind.startsWith("keyword") && !insight.rawKind.startsWith("description") &&
            !insight.rawKind.startsWith("subtitle"))
            kept << insight.title;
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"helpDataTiming 2022-01-01", "newTerritory 2024-09-11"}));
    // Only what the review found is told.
    EXPECT_EQ(notified, QStringList{"App 111: 4"});
}

TEST_F(InsightReviewerTest, RequestsDuringAReviewGiveOneMoreReviewOfTheAppAsItIsThen) {
    holdReads = true;  // the listing read of the first review waits
    bool firstDone = false;
    reviewer->review(app(), &context, [&] { firstDone = true; });
    ASSERT_TRUE(waitUntil([&] { return !held.isEmpty(); }));
    int atOnce = 0;
    for (int i = 0; i < 3; ++i) reviewer->review(app(), &context, [&] { ++atOnce; });
    ASSERT_TRUE(waitUntil([&] { return atOnce == 3; }));
    EXPECT_FALSE(firstDone);
    orv::TrackedApp renamed = app();
    renamed.name = "Renamed";
    store->updateApp(renamed);
    releaseReads();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(calls, (QStringList{"readListing 111 App 111", "readListing 111 Renamed"}));
    // Nothing to review (no listing, no metrics): the reviews ended without a file.
    EXPECT_FALSE(exists("insights/111.json"));
}

// Each full review holds years of one app's figures: a review asked for while another app's runs
// waits for it to end, whoever asked.
TEST_F(InsightReviewerTest, FullReviewsOfSeveralAppsRunOneAfterAnother) {
    holdReads = true;
    QStringList finished;
    reviewer->review(app("111"), &context, [&] { finished << "111"; });
    reviewer->review(app("222"), &context, [&] { finished << "222"; });
    reviewer->review(app("111"), &context, [&] { finished << "111 again"; });
    ASSERT_TRUE(waitUntil([&] { return !held.isEmpty() && finished == QStringList{"111 again"}; }));
    EXPECT_EQ(calls.filter("readListing"), QStringList{"readListing 111 App 111"});
    releaseReads();
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 3; }));
    // The second review of 111 went behind 222, which was waiting.
    EXPECT_EQ(calls.filter("readListing"),
              (QStringList{"readListing 111 App 111", "readListing 222 App 222", "readListing 111 App 111"}));
    EXPECT_EQ(finished, (QStringList{"111 again", "222", "111"}));
}

TEST_F(InsightReviewerTest, AppsThatCannotBeReviewedReadAndWriteNothing) {
    orv::TrackedApp demo = app();
    demo.isDemo = true;
    orv::TrackedApp outside = app();
    outside.id = "../x";
    storeListing(exampleListing());
    for (const orv::TrackedApp& which : {demo, outside}) {
        review(which);
        reviewer->reviewListing(which, exampleListing(which.id));
        reviewer->reviewReviews(which);
        reviewer->reviewInitialListings({which});
        reviewer->reviewInitialReviews({which});
    }
    drainEvents();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
    EXPECT_FALSE(exists("insights/111.json"));
    EXPECT_FALSE(exists("x.json"));
    EXPECT_TRUE(notified.isEmpty());
    // Another app's listing is not this app's.
    reviewer->reviewListing(app("222"), exampleListing("111"));
    EXPECT_FALSE(exists("insights/222.json"));
    EXPECT_TRUE(scheduled.isEmpty());
}

TEST_F(InsightReviewerTest, AnUnreadableInsightsFileIsLeftAlone) {
    storeListing(exampleListing());
    write("insights/111.json", "{ not an insights file");
    review(app());
    EXPECT_EQ(read("insights/111.json"), "{ not an insights file");
    EXPECT_TRUE(notified.isEmpty());
    EXPECT_FALSE(log().contains("Insight review: recorded"));
    // The AI wording check still gets its turn.
    EXPECT_EQ(scheduled, QStringList{"111"});
}

// Years of an app's sales decode to a hundred megabytes: a review reads the days it needs on its
// worker, and nothing of them stays in the agent's store once it has ended, only the metrics file it
// read there.
TEST_F(InsightReviewerTest, NothingOfTheAppsFilesStaysOnceAReviewHasEnded) {
    orv::AppMetricsFile metrics;
    metrics.generatedAt = kNow;
    orv::SalesMetricsFile sales;
    sales.generatedAt = kNow;
    for (int d = 1; d <= 60; ++d) {
        const QString day = kNow.date().addDays(-d).toString(Qt::ISODate);
        orv::SalesReportDay figures;
        for (const QString& territory : {QStringLiteral("US"), QStringLiteral("FR")})
            figures.add(orv::DailyMetric::firstTimeDownloads, 3, territory, QStringLiteral("iPhone"));
        sales.days.emplace(day, figures);
        if (d < 3) continue;  // the sales reports alone reach the last two days
        orv::DailyMetrics m;
        m.hasReportData = true;
        m.firstTimeDownloads = 6;
        metrics.daily.emplace(day, m);
    }
    store->setMetrics(metrics, "111");
    orv::SalesMetricsStore(store->paths()).write(sales, "111");

    review(app());
    EXPECT_TRUE(log().contains("Insight review: reviewed " + orv::AppLog::reference("app", "111") + " in "));
    // Neither the sales days nor the files the review read through the store stay while the agent idles.
    EXPECT_EQ(store->cacheBudget().entries(), 0);
    EXPECT_EQ(store->cacheBudget().used(), 0);
}

TEST_F(InsightReviewerTest, AnAppRemovedDuringItsReviewEndsIt) {
    storeListing(exampleListing("111", kNow.addDays(-8)));  // old: read again first
    listingToRead = ListingBuilder();
    listingToRead->snapshot = exampleListing();
    holdReads = true;
    bool finished = false;
    reviewer->review(app(), &context, [&] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return !held.isEmpty(); }));
    store->removeApp("111");
    releaseReads();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(exists("insights/111.json"));
    EXPECT_TRUE(scheduled.isEmpty());
    EXPECT_TRUE(notified.isEmpty());
}

TEST_F(InsightReviewerTest, WhenTheListingIsReadAgain) {
    struct Case {
        const char* name;
        qint64 ageDays;
        QStringList reviewed;
        QStringList calls;
    };
    const Case cases[] = {
        {"6 days old, every version reviewed", 6, {"v2", "mac"}, {}},
        {"7 days old", 7, {"v2", "mac"}, {"readListing 111 App 111"}},
        {"6 days old, the Mac version's texts never read", 6, {"v2"}, {"readVersionTexts 111 mac"}},
    };
    for (const Case& c : cases) {
        orv::ListingSnapshot listing = exampleListing("111", kNow.addDays(-c.ageDays));
        listing.versionListFetchedAt = kNow;
        orv::ListingVersion mac;
        mac.id = "mac";
        mac.versionString = "1.5";
        mac.platform = "MAC_OS";
        mac.state = "READY_FOR_SALE";
        listing.versions.append(mac);
        storeListing(listing);
        orv::InsightsFile file;
        file.reviewedListingVersionIDs = c.reviewed;
        store->storedInsights().save(file, "111");
        calls.clear();
        review(app());
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST_F(InsightReviewerTest, WaitingReviewsAreReadFirstWhenTheirLastFullReadIsOld) {
    storeListing(exampleListing());
    struct Case {
        const char* name;
        std::optional<qint64> fullReadAgo;  // seconds before now; negative: in the future
        int rating;
        bool read;
    };
    const Case cases[] = {
        {"read 11 hours ago", 11 * 3600, 1, false},
        {"read 12 hours ago", 12 * 3600, 1, true},
        {"read in the future", -60, 2, true},
        {"never read in full", std::nullopt, 1, true},
        {"nothing waits for a reply", 13 * 3600, 5, false},
    };
    for (const Case& c : cases) {
        orv::ReviewsSnapshot reviews;
        reviews.appID = "111";
        reviews.fetchedAt = kNow;
        if (c.fullReadAgo) reviews.fullReadAt = kNow.addSecs(-*c.fullReadAgo);
        orv::CustomerReview waiting;
        waiting.id = "r1";
        waiting.rating = c.rating;
        waiting.createdDate = kNow.addDays(-2);
        reviews.reviews = {waiting};
        orv::ReviewsStore(store->paths()).save(reviews, "111");
        calls.clear();
        review(app());
        EXPECT_EQ(calls, c.read ? QStringList{"readReviews 111 43200"} : QStringList{}) << c.name;
    }
    EXPECT_EQ(log().count("Insight review: reviews read for app-"), 3) << log().toStdString();
    EXPECT_TRUE(log().contains("failed: Reviews are offline."));
}

TEST_F(InsightReviewerTest, ThePublicLookupWhenTheLaunchIsOpen) {
    storeUnlaunched();
    review(app());
    ASSERT_EQ(lookup.requests().size(), 1u);
    EXPECT_EQ(lookup.requests()[0].target, "/lookup?id=111");
    EXPECT_TRUE(log().contains("Insight review: public launch lookup unavailable for app-"))
        << log().toStdString();
    // The review went on; and with no offer made the stored cadences are cleared.
    EXPECT_EQ(insightsFile().eligibleReportOfferCadences, QStringList());
    EXPECT_FALSE(kinds().isEmpty());
    EXPECT_EQ(InsightReviewer::lookupURL("1&x=2")->query(QUrl::FullyEncoded), "id=1%26x%3D2");
}

// The agent's stop does not wait for a stalled App Store: the reviewer's end ends the lookup in
// flight, long before its 10 s idle limit would.
TEST_F(InsightReviewerTest, ItsEndEndsALookupTheAppStoreHolds) {
    storeUnlaunched();
    holdLookup = true;
    reviewer->review(app(), &context, [] {});
    ASSERT_TRUE(waitUntil([&] { return lookup.holding() == 1; }));
    QElapsedTimer ending;
    ending.start();
    reviewer.reset();
    EXPECT_LT(ending.elapsed(), 5000);
}

TEST_F(InsightReviewerTest, ListingAndReviewsReviews) {
    // As a listing read hands it over: read at a time finer than the file's whole seconds.
    const orv::ListingSnapshot listing = exampleListing("111", kNow.addMSecs(250));
    reviewer->reviewListing(app(), listing);
    EXPECT_EQ(kinds(), (QStringList{"descriptionShort", "keywordFieldHasRoom", "keywordSpaces",
                                    "subtitleRepeatsTitle"}));
    EXPECT_TRUE(log().contains("Insight review: recorded 4 listing insight(s) for app-"));
    EXPECT_EQ(notified, QStringList{"App 111: 4"});
    // Everything already reviewed: nothing recorded or written, but the AI wording check is asked again.
    takePosted();
    store->storedInsights().invalidate("111");
    reviewer->reviewListing(app(), listing);
    EXPECT_EQ(notified.size(), 1);
    EXPECT_TRUE(takePosted().isEmpty());
    EXPECT_EQ(scheduled, (QStringList{"111 forced", "111 forced"}));

    // No review findings and no judged reviews: the file is not even loaded.
    reviewer->reviewReviews(app("222"));
    EXPECT_FALSE(exists("insights/222.json"));
}

TEST_F(InsightReviewerTest, NewAppsHaveTheirListingsAndReviewsReadInTurn) {
    listingToRead = ListingBuilder("222");
    listingToRead->snapshot = exampleListing("222");
    // The first app's listing read fails: logged, and the next app goes on.
    reviewer->reviewInitialListings({app("111"), app("222")});
    reviewer->reviewInitialReviews({app("111"), app("222")});
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 4 && exists("insights/222.json"); }));
    EXPECT_EQ(calls.filter("readListing").size(), 2);
    EXPECT_EQ(calls.filter("readReviews").size(), 2);
    EXPECT_TRUE(calls.contains("readReviews 111 inf"));
    EXPECT_FALSE(kinds("222").isEmpty());
    ASSERT_TRUE(waitUntil([&] { return log().count("Insight review: initial reviews read for app-") == 2; }));
    EXPECT_EQ(log().count("Insight review: initial listing read for app-"), 1) << log().toStdString();
}

}  // namespace
}  // namespace orvtest
