// The reviews reader over the App Store Connect source, against the fake server: a first full read
// placing reviews on versions, then an incremental read that stops at the first known review.
#include <QJsonArray>

#include "ASCClientFixture.h"
#include "Services/ASC/ASCReviewsSource.h"
#include "Services/ASC/ReviewsService.h"
#include "Services/Storage/ReviewsStore.h"
#include "support/TestSupport.h"

using namespace orv;
using orvtest::FakeASCServer;

namespace reviewssource {

// Runs ReviewsService::read twice for one app and checks what it returns, what it requests and
// what it leaves in the store. The JSON builders fill the fake server's queues, and the fixture's
// client reads them through ASCReviewsSource. Order matters: the second read counts r4 alone as
// new because the first read went into the same store, so the queued answers and the two calls
// have to stay in step.
QJsonObject reviewResource(const QString& id, const char* created) {
    return QJsonObject{
        {"type", "customerReviews"},
        {"id", id},
        {"attributes", QJsonObject{{"rating", 2}, {"createdDate", created}, {"territory", "FRA"}}}};
}

QJsonObject versionResource(const QString& id, const QString& number, const char* created) {
    return QJsonObject{
        {"id", id},
        {"attributes",
         QJsonObject{{"versionString", number}, {"platform", "IOS"}, {"createdDate", created}}}};
}

// Carries no attributes, so placing a review on a version has to work from its ID alone.
QJsonObject idOnly(const QString& id) {
    return QJsonObject{{"type", "customerReviews"}, {"id", id}};
}

using ASCReviewsSourceTest = orvtest::ASCClientFixture;

TEST_F(ASCReviewsSourceTest, ReadsAndPlacesReviewsThroughTheClient) {
    orvtest::TempDir root;
    const ReviewsStore store{DataPaths(root.path())};
    TrackedApp app;
    app.id = "9";
    app.accountID = account.id;
    const QDateTime at(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

    // Answers of both reads queued up front: each request takes the next one of its path.
    server.onJSON("GET", "/v1/apps/9/customerReviews", 200,
                  FakeASCServer::page({reviewResource("r3", "2024-05-03T00:00:00Z"),
                                       reviewResource("r2", "2024-05-02T00:00:00Z")},
                                      server.nextLink("/v1/apps/9/customerReviews/more?cursor=2")));
    // Answer for the second read: r4 is new and r3 is already stored. It still offers a next link,
    // so a reader that failed to stop at r3 would ask for the second page again and raise that
    // count.
    server.onJSON("GET", "/v1/apps/9/customerReviews", 200,
                  FakeASCServer::page({reviewResource("r4", "2024-05-04T00:00:00Z"),
                                       reviewResource("r3", "2024-05-03T00:00:00Z")},
                                      server.nextLink("/v1/apps/9/customerReviews/more?cursor=2")));
    server.onJSON("GET", "/v1/apps/9/customerReviews/more", 200,
                  FakeASCServer::page({reviewResource("r1", "2024-05-01T00:00:00Z")}));
    server.onJSON("GET", "/v1/apps/9/appStoreVersions", 200,
                  FakeASCServer::page({versionResource("v1", "1.0", "2024-01-01T00:00:00Z"),
                                       versionResource("v2", "2.0", "2024-05-02T12:00:00Z")}));
    // v2 lists r3 for the first read, and r4 with r3 for the second. No version lists r1, which is
    // what leaves it unplaced.
    server.onJSON("GET", "/v1/appStoreVersions/v2/customerReviews", 200, FakeASCServer::page({idOnly("r3")}));
    server.onJSON("GET", "/v1/appStoreVersions/v2/customerReviews", 200,
                  FakeASCServer::page({idOnly("r4"), idOnly("r3")}));
    server.onJSON("GET", "/v1/appStoreVersions/v1/customerReviews", 200, FakeASCServer::page({idOnly("r2")}));

    ASCReviewsSource source(makeClient(), app.id);
    ReviewsService::Result first = ReviewsService::read(app, at, ReviewsService::never, source, store);
    ASSERT_EQ(first.snapshot.reviews.size(), 3);
    EXPECT_TRUE(first.newReviews.isEmpty()) << "an app's first read has no new reviews";
    // Reviews stand newest first: index 0 is r3 on v2, index 1 is r2 on version 1.0, index 2 is r1
    // with no version.
    EXPECT_EQ(first.snapshot.reviews[0].versionID, "v2");
    EXPECT_EQ(first.snapshot.reviews[1].versionString, "1.0");
    EXPECT_FALSE(first.snapshot.reviews[2].versionID);
    EXPECT_EQ(first.snapshot.unplacedReviewIDs, std::set<QString>{"r1"});
    const auto listed = server.requests("GET", "/v1/apps/9/customerReviews");
    // Stops the test here if nothing was listed, since the query checks below index the first
    // request.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(server.requests("GET", "/v1/apps/9/customerReviews/more").size(), 1u);
    EXPECT_EQ(listed[0].query("limit"), "200");
    EXPECT_EQ(listed[0].query("sort"), "-createdDate");
    EXPECT_EQ(listed[0].query("include"), "response");
    EXPECT_EQ(
        server.requests("GET", "/v1/appStoreVersions/v2/customerReviews")[0].query("fields[customerReviews]"),
        "createdDate");

    // One new review on a first page that also holds a known one: one page read, one review new,
    // placed on the newest version.
    const size_t pagesBefore = server.requests("GET", "/v1/apps/9/customerReviews").size();
    ReviewsService::Result second =
        ReviewsService::read(app, at.addSecs(60), ReviewsService::never, source, store);
    EXPECT_EQ(server.requests("GET", "/v1/apps/9/customerReviews").size(), pagesBefore + 1);
    // Still the one request made by the first read: r3 on the first page ended the listing.
    EXPECT_EQ(server.requests("GET", "/v1/apps/9/customerReviews/more").size(), 1u);
    ASSERT_EQ(second.newReviews.size(), 1);
    EXPECT_EQ(second.newReviews[0].id, "r4");
    EXPECT_EQ(second.newReviews[0].versionID, "v2");
    // r4 plus the three stored reviews; r1 and r2 were not on the page just read.
    EXPECT_EQ(second.snapshot.reviews.size(), 4);
    EXPECT_EQ(store.snapshot("9"), second.snapshot);
}

}  // namespace reviewssource
