// The reviews tool over the saved reviews and ratings files.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "Model/Reviews/ReviewsSnapshot.h"
#include "mcp/MCPFixture.h"

namespace {

using orv::CustomerReview;

// A review with the least the tests need. Platform, version and reply stay unset, so a filter on
// one of them has to pass over such a review.
CustomerReview review(const char* id, qint64 rating, const QDateTime& created,
                      const char* territory = "USA") {
    CustomerReview r;
    r.id = id;
    r.rating = rating;
    r.title = "Title " + QString(id);
    r.createdDate = created;
    // An empty string leaves the territory unset, which is not the same as a territory with an
    // empty name.
    if (*territory) r.territory = QString(territory);
    return r;
}

class MCPReviewsToolTest : public orvtest::MCPFixture {
protected:
    void SetUp() override {
        MCPFixture::SetUp();
        // Half an hour before midnight UTC, so a filter ending on 1 March must take in the whole
        // day, and a day counted in a time zone ahead of UTC would show up as a failure.
        const QDateTime lateOnTheFirst(QDate(2025, 3, 1), QTime(23, 30), Qt::UTC);
        CustomerReview placed = review("r1", 5, lateOnTheFirst);
        placed.versionString = "4.1";
        placed.versionID = "v41";
        placed.platform = "IOS";
        placed.response = CustomerReview::Response{"p1", "Thanks!", std::nullopt, "PENDING_PUBLISH"};
        // Has "4.1" as its version id and no version string, while r1 has "4.1" as its string and
        // "v41" as its id. A version filter has to look at both fields to find the two.
        CustomerReview byID = review("r2", 2, QDateTime(QDate(2025, 3, 2), QTime(8, 0), Qt::UTC), "DEU");
        byID.versionID = "4.1";
        byID.platform = "MAC_OS";
        snapshot.appID = "123";
        snapshot.fetchedAt = QDateTime(QDate(2025, 3, 3), QTime(9, 0), Qt::UTC);
        // Deliberately not in date order, and r0 and r1 share one creation time, so both the
        // sorting and its handling of ties can be seen.
        snapshot.reviews = {review("r0", 3, lateOnTheFirst), placed, byID,
                            review("r3", 1, lateOnTheFirst.addDays(-5), "")};
        write("reviews/123.json", QJsonDocument(snapshot.toJson()).toJson());
        // Average and count are kept in separate files with their own dates, so each has its own
        // latest sample. The later count stands first, so taking the last entry in the text would
        // give 70.
        write("ratings/123-average.json", R"({"2025-03-01": 4.25, "2025-03-02": 4.5})");
        write("ratings/123.json", R"({"2025-03-02": 80, "2025-02-27": 70})");
    }
    QStringList ids(const QJsonObject& arguments) {
        QStringList out;
        for (const QJsonValue& r : call("reviews", arguments)["reviews"].toArray())
            out.append(r["id"].toString());
        return out;
    }

    orv::ReviewsSnapshot snapshot;
};

TEST_F(MCPReviewsToolTest, AnswerNewestFirstWithRatingsAndReplies) {
    const QJsonObject answer = call("reviews", {{"appId", "My App"}});
    EXPECT_EQ(answer["read"], true);
    EXPECT_EQ(answer["fetchedAt"], "2025-03-03T09:00:00Z");
    // The snapshot sets no time for a full read, and an unset time is null.
    EXPECT_EQ(answer["fullReadAt"], QJsonValue::Null);
    EXPECT_EQ(answer["totalReviews"], 4);
    EXPECT_EQ(answer["ratings"].toObject(), (QJsonObject{{"average", 4.5},
                                                         {"averageSampledOn", "2025-03-02"},
                                                         {"count", 80},
                                                         {"countSampledOn", "2025-03-02"}}));
    // Equal creation dates keep the file's order.
    EXPECT_EQ(ids({{"appId", "123"}}), (QStringList{"r2", "r0", "r1", "r3"}));
    // Third in the answer, after r2 and r0: the review with the reply.
    const QJsonObject placed = answer["reviews"].toArray()[2].toObject();
    EXPECT_EQ(placed["reply"].toObject(),
              (QJsonObject{
                  {"body", "Thanks!"}, {"state", "PENDING_PUBLISH"}, {"lastModifiedAt", QJsonValue::Null}}));
    EXPECT_EQ(placed["platformName"], "iPhone & iPad");
    EXPECT_EQ(placed["countryName"], "United States");
    EXPECT_EQ(placed["createdAt"], "2025-03-01T23:30:00Z");
    // r3 has no territory, so there is no country to name.
    EXPECT_EQ(answer["reviews"].toArray()[3].toObject()["countryName"], QJsonValue::Null);

    const QJsonObject limited = call("reviews", {{"appId", "123"}, {"limit", 1}});
    // "matched" counts before the limit cuts the list, so a caller can see that more reviews
    // exist.
    EXPECT_EQ(limited["matched"], 4);
    EXPECT_EQ(limited["returned"], 1);
}

TEST_F(MCPReviewsToolTest, Filters) {
    // The expected ids are in answer order, newest first. Rating bounds and dates include both
    // ends, and either one may be given alone. Text filters ignore case, the version is trimmed,
    // and a territory may be a code or a country's name. A limit above the number of reviews is
    // accepted.
    struct Case {
        QJsonObject arguments;
        QStringList expected;
    } cases[] = {
        {{{"minRating", 2}, {"maxRating", 3}}, {"r2", "r0"}},
        {{{"end", "2025-03-01"}}, {"r0", "r1", "r3"}},
        {{{"start", "2025-03-02"}}, {"r2"}},
        {{{"version", "4.1"}}, {"r2", "r1"}},
        {{{"version", " v41 "}}, {"r1"}},
        {{{"platform", "ios"}}, {"r1"}},
        {{{"territory", "usa"}}, {"r0", "r1"}},
        {{{"territory", "united states"}}, {"r0", "r1"}},
        {{{"territory", "Germany"}}, {"r2"}},
        {{{"replied", true}}, {"r1"}},
        {{{"replied", false}, {"limit", 500}}, {"r2", "r0", "r3"}},
    };
    // Not const, because the app's id is added to each case here.
    for (Case& c : cases) {
        c.arguments.insert("appId", "123");
        EXPECT_EQ(ids(c.arguments), c.expected) << QJsonDocument(c.arguments).toJson().constData();
    }
}

TEST_F(MCPReviewsToolTest, BadFiltersAndMissingFiles) {
    // Values of the wrong type are refused and never converted: "3" is not a rating, "true" is not
    // a boolean, and 2.5 is not rounded. The other cases lie just outside a range or put its ends
    // in the wrong order.
    const std::pair<QJsonObject, QString> cases[] = {
        {{{"minRating", 0}}, "\u201CminRating\u201D must be a whole number from 1 to 5."},
        {{{"minRating", "3"}}, "\u201CminRating\u201D must be a whole number from 1 to 5."},
        {{{"maxRating", 6}}, "\u201CmaxRating\u201D must be a whole number from 1 to 5."},
        {{{"minRating", 4}, {"maxRating", 2}},
         "\u201CminRating\u201D (4) is above \u201CmaxRating\u201D (2)."},
        {{{"start", "2025-03-02"}, {"end", "2025-03-01"}},
         "\u201Cstart\u201D (2025-03-02) is after \u201Cend\u201D (2025-03-01)."},
        {{{"start", "2025-02-30"}},
         "\u201Cstart\u201D must be a real date as yyyy-MM-dd (UTC); got \u201C2025-02-30\u201D."},
        {{{"platform", "android"}},
         "Unknown platform \u201Candroid\u201D. Available: IOS, MAC_OS, TV_OS, VISION_OS"},
        {{{"replied", "true"}}, "\u201Creplied\u201D must be true or false."},
        {{{"limit", 0}}, "\u201Climit\u201D must be a whole number of at least 1."},
        {{{"limit", 2.5}}, "\u201Climit\u201D must be a whole number of at least 1."},
    };
    // Each pair is copied, since the cases are const and the app's id has to be added.
    for (auto [arguments, message] : cases) {
        arguments.insert("appId", "123");
        EXPECT_EQ(refusal("reviews", arguments), message);
    }

    // An app with no saved files gets a full answer with "read" false. That sets it apart from an
    // app whose reviews were read and turned out to be none.
    const QJsonObject none = call("reviews", {{"appId", "456"}});
    EXPECT_EQ(none["read"], false);
    EXPECT_EQ(none["totalReviews"], 0);
    EXPECT_EQ(none["fetchedAt"], QJsonValue::Null);
    EXPECT_EQ(none["reviews"].toArray(), QJsonArray());
    EXPECT_EQ(none["ratings"].toObject()["average"], QJsonValue::Null);

    orv::TrackedApp demo = orvtest::makeApp("999", account.id);
    demo.name = "Demo";
    // The flag is what brings the refusal: the app above has no files either, and it is answered.
    demo.isDemo = true;
    app().addApp(demo);
    EXPECT_EQ(refusal("reviews", {{"appId", "Demo"}}),
              "\u201CDemo\u201D is a demo app: its reviews are canned data inside the app, and there are no "
              "App Store "
              "reviews behind it to read.");
}

}  // namespace
