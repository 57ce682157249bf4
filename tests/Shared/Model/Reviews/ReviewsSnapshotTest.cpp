/*
 * Checks how a snapshot of customer reviews is written as JSON, read back and compared.
 * fullReview() and snapshotWith() supply filled-in values, and the tests change copies of them to
 * see which differences count. Round trips cover values that must survive, while hand-written JSON
 * covers optional keys and the error and path reported for input that cannot be read. The last
 * test turns a review's territory code into a name.
 */
#include <gtest/gtest.h>

#include "Model/Reviews/ReviewsSnapshot.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// Whole seconds on purpose: writing drops fractions, so a time with milliseconds would not equal
// itself after a round trip.
const QDateTime kFetched(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);

// Fills the optional fields too, so that one lost in writing or reading makes the round trip
// unequal.
CustomerReview fullReview() {
    CustomerReview r;
    r.id = "rev-1";
    r.rating = 4;
    r.title = "Nice";
    r.body = "Works well";
    r.reviewerNickname = "sam";
    r.createdDate = kFetched.addDays(-2);
    r.territory = "DE";
    r.versionID = "v-9";
    r.versionString = "2.1";
    r.platform = "IOS";
    r.response = CustomerReview::Response{"resp-1", "Thanks!", kFetched.addDays(-1), QString("PUBLISHED")};
    return r;
}

// The members are filled by position, so changing their order in ReviewsSnapshot changes what
// these values mean. The two lists are the reviews and then unplacedReviewIDs; the last date is
// fullReadAt.
ReviewsSnapshot snapshotWith(QList<CustomerReview> reviews) {
    return {"123456", kFetched, std::move(reviews), {"rev-2", "rev-3"}, kFetched.addDays(-30)};
}

TEST(ReviewsSnapshot, RoundTrips) {
    const ReviewsSnapshot full = snapshotWith({fullReview()});
    EXPECT_EQ(roundTrip(full), full);

    const ReviewsSnapshot empty{"1", kFetched, {}, {}, std::nullopt};
    const QJsonObject object = empty.toJson();
    // Empty lists must still be written as arrays, because the reader refuses a snapshot without
    // unplacedReviewIDs. A missing fullReadAt is different: its key is left out.
    EXPECT_EQ(object.value("reviews"), QJsonArray());
    EXPECT_EQ(object.value("unplacedReviewIDs"), QJsonArray());
    EXPECT_FALSE(object.contains("fullReadAt"));
    EXPECT_EQ(roundTrip(empty), empty);

    // Fractions of a second are dropped on writing.
    ReviewsSnapshot fraction = empty;
    fraction.fetchedAt = kFetched.addMSecs(250);
    EXPECT_EQ(fraction.toJson().value("fetchedAt"), QJsonValue("2025-03-07T13:05:09Z"));
}

TEST(ReviewsSnapshot, MinimalReviewAndResponse) {
    const auto snapshot = json::decodeDocument<ReviewsSnapshot>(
        R"({"appID":"1","fetchedAt":"2025-03-07T13:05:09Z","unplacedReviewIDs":[],"reviews":[
            {"id":"r","rating":5,"createdDate":"2025-03-01T00:00:00Z"},
            {"id":"s","rating":1,"createdDate":"2025-03-01T00:00:00Z","response":{"id":"p","body":"b","state":null}}]})");
    ASSERT_EQ(snapshot.reviews.size(), 2);
    const CustomerReview& minimal = snapshot.reviews[0];
    EXPECT_FALSE(minimal.title || minimal.body || minimal.territory || minimal.response);
    // QJsonObject::keys() is sorted, hence the alphabetical list. Absent values leave no key
    // behind, not even a null.
    EXPECT_EQ(minimal.toJson().keys(), (QStringList{"createdDate", "id", "rating"}));
    const auto& response = *snapshot.reviews[1].response;
    // A null state reads as absent and is then left out on writing, so null and a missing key end
    // up the same.
    EXPECT_FALSE(response.state.has_value());
    EXPECT_EQ(response.toJson().keys(), (QStringList{"body", "id"}));
}

TEST(ReviewsSnapshot, ReadingRules) {
    // Each row gives a name, the JSON, the outcome and, for a failure, the path of the value at
    // fault. A missing key, a null, a wrong JSON type and a text that is not a valid date are told
    // apart. Fractional seconds are refused on reading, which fits the writer that drops them. The
    // closing check suits the one row that decodes.
    expectDecoding<ReviewsSnapshot>(
        {
            {"without fullReadAt, unknown keys ignored",
             R"({"appID":"1","fetchedAt":"2025-03-07T13:05:09Z","reviews":[],"unplacedReviewIDs":[],"x":{}})",
             decodes},
            {"without unplacedReviewIDs", R"({"appID":"1","fetchedAt":"2025-03-07T13:05:09Z","reviews":[]})",
             keyNotFound, "unplacedReviewIDs"},
            {"null reviews",
             R"({"appID":"1","fetchedAt":"2025-03-07T13:05:09Z","reviews":null,"unplacedReviewIDs":[]})",
             valueNotFound, "reviews"},
            {"rating as text",
             R"({"appID":"1","fetchedAt":"2025-03-07T13:05:09Z","unplacedReviewIDs":[],
             "reviews":[{"id":"r","rating":"5","createdDate":"2025-03-01T00:00:00Z"}]})",
             typeMismatch, "reviews[0].rating"},
            {"fractional seconds",
             R"({"appID":"1","fetchedAt":"2025-03-07T13:05:09Z","unplacedReviewIDs":[],
             "reviews":[{"id":"r","rating":5,"createdDate":"2025-03-01T00:00:00.120Z"}]})",
             dataCorrupted, "reviews[0].createdDate"},
            {"not a date-time",
             R"({"appID":"1","fetchedAt":"2025-03-07 13:05:09","reviews":[],"unplacedReviewIDs":[]})",
             dataCorrupted, "fetchedAt"},
            {"date as number", R"({"appID":"1","fetchedAt":763045509,"reviews":[],"unplacedReviewIDs":[]})",
             typeMismatch, "fetchedAt"},
            {"response without body",
             R"({"appID":"1","fetchedAt":"2025-03-07T13:05:09Z","unplacedReviewIDs":[],
             "reviews":[{"id":"r","rating":5,"createdDate":"2025-03-01T00:00:00Z","response":{"id":"p"}}]})",
             keyNotFound, "reviews[0].response.body"},
            {"missing review id",
             R"({"appID":"1","fetchedAt":"2025-03-07T13:05:09Z","unplacedReviewIDs":[],
             "reviews":[{"rating":5,"createdDate":"2025-03-01T00:00:00Z"}]})",
             keyNotFound, "reviews[0].id"},
        },
        [](const ReviewsSnapshot& s) { EXPECT_FALSE(s.fullReadAt.has_value()); });
}

TEST(ReviewsSnapshot, Equality) {
    CustomerReview a = fullReview();
    CustomerReview b = fullReview();
    // Only the id differs, so the two snapshots compared below differ in nothing but the order of
    // their reviews.
    b.id = "rev-2";
    const ReviewsSnapshot ab = snapshotWith({a, b});
    EXPECT_NE(ab, snapshotWith({b, a}));  // review order counts

    ReviewsSnapshot otherOrder = ab;
    otherOrder.unplacedReviewIDs = {"rev-3", "rev-2"};
    // The ids were written in reverse, yet the value read back equals the first one: for
    // unplacedReviewIDs order carries no meaning, unlike for reviews.
    EXPECT_EQ(json::decodeDocument<ReviewsSnapshot>(json::encodeDocument(otherOrder)), ab);

    ReviewsSnapshot noFullRead = ab;
    noFullRead.fullReadAt.reset();
    EXPECT_NE(ab, noFullRead);

    // Canonically equivalent texts are equal: "é" precomposed and decomposed.
    CustomerReview composed = a;
    // The first text holds the single character U+00E9, the second "e" followed by the combining
    // accent U+0301. QString's own == compares code units and would call them different, so the
    // review's comparison has to treat them as equivalent. Plain "cafe" below shows that the
    // accent itself still counts.
    composed.body = QString::fromUtf8("caf\xC3\xA9");
    CustomerReview decomposed = a;
    decomposed.body = QString::fromUtf8("cafe\xCC\x81");
    EXPECT_EQ(composed, decomposed);
    decomposed.body = "cafe";
    EXPECT_NE(composed, decomposed);

    CustomerReview noResponse = a;
    noResponse.response.reset();
    EXPECT_NE(a, noResponse);
    CustomerReview otherState = a;
    // The comparison reaches into the response: a changed state alone makes two reviews unequal.
    otherState.response->state = "PENDING_PUBLISH";
    EXPECT_NE(a, otherState);
}

TEST(CustomerReview, TerritoryName) {
    CustomerReview r = fullReview();
    r.territory = "US";
    EXPECT_EQ(r.territoryName(), "United States");
    r.territory = "DE";
    EXPECT_EQ(r.territoryName(), "Germany");
    r.territory = "XQ";  // no region the locale knows
    // An unknown code is returned as it stands, so there is still something to show. An empty
    // code, like a missing one, gives no name at all.
    EXPECT_EQ(r.territoryName(), "XQ");
    r.territory = "";
    EXPECT_EQ(r.territoryName(), std::nullopt);
    r.territory.reset();
    EXPECT_EQ(r.territoryName(), std::nullopt);
}

}  // namespace
