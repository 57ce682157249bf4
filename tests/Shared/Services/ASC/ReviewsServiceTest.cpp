/*
 * Runs ReviewsService::read against an in-memory source and a ReviewsStore in a temporary folder.
 * A read takes the reviews from the source, assigns them to versions, and saves a snapshot that
 * the next read builds on, so most tests call read several times in a set order. The time and the
 * full-read period are passed in, and they decide whether a read is full or incremental. The
 * source counts pages and records the versions asked for, which shows how much a read fetched as
 * well as what it returned.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Services/ASC/ReviewsService.h"
#include "Services/Storage/ReviewsStore.h"
#include "platform/Error.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// Fixed, so ages and expected times follow from it alone; a review 10 minutes old is dated 11:50.
const QDateTime t0(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

CustomerReview review(const char* id, int minutesAgo) {
    CustomerReview r;
    r.id = id;
    r.rating = 4;
    r.createdDate = t0.addSecs(-60 * minutesAgo);
    return r;
}

// App Store Connect as the reader sees it: reviews newest first in pages of two, versions with the
// ids of their reviews; every call recorded.
class FakeSource : public ReviewsService::Source {
public:
    QList<CustomerReview> all;
    QList<ListingVersion> versionList;
    QHash<QString, QStringList> byVersion;
    bool failPlacement = false;
    int pagesRead = 0;
    QStringList versionsAsked;

    // Stops after the page that holds a known id, but hands over that page whole, so known reviews
    // come along with new ones. With r5 to r1 in the source and r4 known, the first page r5, r4 is
    // also the last. An empty stop set reads everything.
    QList<CustomerReview> reviews(const QSet<QString>& stopAt) override {
        QList<CustomerReview> out;
        for (qsizetype i = 0; i < all.size(); i += 2) {
            ++pagesRead;
            bool stop = false;
            // The bound lets the last page hold a single review when the count is odd.
            for (qsizetype j = i; j < std::min(all.size(), i + 2); ++j) {
                out << all[j];
                stop = stop || stopAt.contains(all[j].id);
            }
            if (stop) break;
        }
        return out;
    }
    QList<ListingVersion> versions() override {
        if (failPlacement) throw Error("versions failed");
        return versionList;
    }
    // Ignores the stop set and records the order of the questions, which the tests compare with
    // the expected newest-first order.
    QStringList reviewIDs(const QString& versionID, const QSet<QString>&) override {
        versionsAsked << versionID;
        return byVersion.value(versionID);
    }
};

// Without daysAgo the version has no creation date. The upper-case version string keeps id and
// string apart, so mixing them up would show.
ListingVersion version(const char* id, std::optional<int> daysAgo) {
    ListingVersion v;
    v.id = id;
    v.versionString = QString(id).toUpper();
    v.platform = "IOS";
    if (daysAgo) v.createdDate = t0.addDays(-*daysAgo);
    return v;
}

class ReviewsServiceTest : public ::testing::Test {
protected:
    // The versions are listed out of date order on purpose, so the reader has to sort them itself.
    // r1 belongs to no version and must end up unplaced.
    ReviewsServiceTest() {
        app.id = "123";
        source.all = {review("r4", 10), review("r3", 20), review("r2", 30), review("r1", 40)};
        source.versionList = {version("v1", 30), version("v0", std::nullopt), version("v2", 1)};
        source.byVersion = {{"v2", {"r4", "r3"}}, {"v1", {"r2"}}};
    }
    ReviewsService::Result read(const QDateTime& at, double every) {
        return ReviewsService::read(app, at, every, source, store);
    }

    orvtest::TempDir root;
    orvtest::LogCapture logs;
    // Declared after `root`, whose path it needs when it is constructed.
    ReviewsStore store{DataPaths(root.path())};
    TrackedApp app;
    FakeSource source;
};

TEST_F(ReviewsServiceTest, FirstReadIsFullPlacesReviewsAndReportsNothingNew) {
    const auto result = read(t0, 900);
    // Four reviews were read, but with no earlier snapshot to compare with none of them counts as
    // new.
    EXPECT_TRUE(result.newReviews.isEmpty());
    EXPECT_EQ(source.pagesRead, 2);
    EXPECT_EQ(result.snapshot.fullReadAt, t0);
    ASSERT_EQ(result.snapshot.reviews.size(), 4);
    EXPECT_EQ(result.snapshot.reviews[0].versionID, "v2");
    EXPECT_EQ(result.snapshot.reviews[2].versionString, "V1");
    EXPECT_EQ(result.snapshot.unplacedReviewIDs, (std::set<QString>{"r1"}));
    EXPECT_EQ(source.versionsAsked, (QStringList{"v2", "v1", "v0"})) << "newest first, undated last";
    EXPECT_EQ(store.snapshot("123")->reviews.size(), 4);

    // Next read, incremental: one page, the new review reported; the unplaced one is not asked for.
    source.all.prepend(review("r5", 5));
    source.byVersion["v2"].prepend("r5");
    source.pagesRead = 0;
    source.versionsAsked.clear();
    const auto next = read(t0.addSecs(600), 900);
    // The first page is r5, r4; r4 is already stored, so reading ends there.
    EXPECT_EQ(source.pagesRead, 1);
    ASSERT_EQ(next.newReviews.size(), 1);
    EXPECT_EQ(next.newReviews[0].id, "r5");
    EXPECT_EQ(next.snapshot.reviews.size(), 5);
    EXPECT_EQ(next.snapshot.reviews[0].versionID, "v2");
    EXPECT_EQ(next.snapshot.fullReadAt, t0);
    // r5 is found in v2, so the older versions need not be asked, and r1 stays unplaced without
    // another search.
    EXPECT_EQ(source.versionsAsked, QStringList{"v2"});
}

TEST_F(ReviewsServiceTest, ReadModeFollowsTheFullReadPeriod) {
    read(t0, 900);
    const struct {
        const char* name;
        qint64 after;
        double every;
        bool full;
    } cases[] = {{"10 minutes", 600, 900, false},
                 {"15 minutes", 900, 900, true},
                 {"full read in the future", -60, 900, true},
                 {"never", 100000, ReviewsService::never, false}};
    for (const auto& c : cases) {
        const auto result = read(t0.addSecs(c.after), c.every);
        // A full read sets fullReadAt to its own time, while an incremental one leaves it at t0.
        // With a period of 900, 600 seconds is too soon and exactly 900 is enough.
        EXPECT_EQ(result.snapshot.fullReadAt == t0.addSecs(c.after), c.full) << c.name;
        // Without this reset a full read in one case would shift the starting point of the next. A
        // period of 0 is always due.
        read(t0, 0);  // back to a full read at t0
    }
}

TEST_F(ReviewsServiceTest, IncrementalReadDropsDeletedReviewsNewerThanTheCutOff) {
    read(t0, 900);
    // r3 deleted and newer than the oldest review read (r2): gone. r1 is older than the pages read,
    // so a deletion of it would only show at the next full read.
    source.all = {review("r6", 1), review("r5", 5), review("r4", 10), review("r2", 30)};
    // Pages r6, r5 and r4, r2 are read; r4 is known, so reading ends with r2, 30 minutes old. r3
    // at 20 minutes lies within that span and is missing, so it goes. r1 at 40 minutes lies beyond
    // it and stays, although the source no longer has it.
    const auto result = read(t0.addSecs(60), ReviewsService::never);
    QStringList ids;
    for (const auto& r : result.snapshot.reviews) ids << r.id;
    EXPECT_EQ(ids, (QStringList{"r6", "r5", "r4", "r2", "r1"}));
    EXPECT_EQ(result.newReviews.size(), 2);
}

TEST_F(ReviewsServiceTest, PlacementFailureIsLoggedAndRetriedNextTime) {
    source.failPlacement = true;
    const auto result = read(t0, 900);
    // Marking the reviews unplaced would keep later incremental reads from trying them again, so a
    // failure must leave this set empty.
    EXPECT_TRUE(result.snapshot.unplacedReviewIDs.empty());
    EXPECT_FALSE(result.snapshot.reviews[0].versionID);
    EXPECT_TRUE(logs.text().contains("Reviews: couldn\u2019t place 4 review(s) for app-"));
    source.failPlacement = false;
    // No new review has arrived by then, so the version comes from the retry of stored reviews.
    EXPECT_EQ(read(t0.addSecs(60), 900).snapshot.reviews[0].versionID, "v2");
}

TEST_F(ReviewsServiceTest, StoreListsAndRemovesSnapshots) {
    read(t0, 900);
    QDir().mkpath(root.file("reviews"));
    QFile(root.file("reviews/notes.txt")).open(QIODevice::WriteOnly);
    EXPECT_EQ(store.storedAppIDs(), QStringList{"123"});
    store.remove("123");
    // Removing a snapshot that does not exist is an error in this store.
    EXPECT_THROW(store.remove("123"), Error);
    EXPECT_TRUE(store.storedAppIDs().isEmpty());
}

}  // namespace
