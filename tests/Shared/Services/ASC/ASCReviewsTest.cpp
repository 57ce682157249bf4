// Customer review reads against the fake App Store Connect server: paging with a stop set, the
// page checks, the decoding of reviews and responses; and the error details line.
#include <QJsonArray>
#include <QJsonDocument>

#include "ASCClientFixture.h"
#include "Model/ASC/ASCDocument.h"
#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ASCServerError.h"

using namespace orv;
using orvtest::FakeASCServer;

namespace {

// Checks how review pages become CustomerReview values, how the client walks from page to page,
// and how server errors turn into one line of text. The builders make well-formed JSON in which a
// test spoils one field at a time. Client tests queue answers on a fake server and, where a case
// needs a fresh queue, point the same client at another server through setBaseURL before calling
// it.
QJsonObject review(const QString& id, const QJsonValue& rating = 5,
                   const QJsonValue& created = "2024-05-01T10:00:00Z",
                   const QJsonValue& responseID = QJsonValue::Undefined) {
    // Inserting an undefined value leaves the key out of a QJsonObject, so passing Undefined for
    // created gives a review with no createdDate at all.
    QJsonObject attributes{
        {"rating", rating}, {"createdDate", created}, {"title", "T"}, {"territory", "DEU"}};
    QJsonObject made{{"type", "customerReviews"}, {"id", id}, {"attributes", attributes}};
    // Three cases: Undefined omits relationships, null gives a response relationship whose data is
    // null, and an ID gives data holding that ID.
    if (!responseID.isUndefined())
        made.insert("relationships",
                    QJsonObject{{"response",
                                 QJsonObject{{"data", responseID.isNull()
                                                          ? QJsonValue::Null
                                                          : QJsonValue(QJsonObject{{"id", responseID}})}}}});
    return made;
}

QJsonObject response(const QString& id, const QString& body,
                     const QJsonValue& modified = "2024-05-02T10:00:00Z") {
    return QJsonObject{
        {"type", "customerReviewResponses"},
        {"id", id},
        {"attributes",
         QJsonObject{{"responseBody", body}, {"lastModifiedDate", modified}, {"state", "PUBLISHED"}}}};
}

QStringList ids(const QList<CustomerReview>& reviews) {
    QStringList result;
    for (const auto& r : reviews) result << r.id;
    return result;
}

// Without a query, because the fake server matches on the path: pages that differ in their cursor
// alone take answers from this one queue.
const std::string reviewsPath = "/v1/apps/9/customerReviews";

}  // namespace

using ASCReviewsTest = orvtest::ASCClientFixture;

TEST(ASCReviewDocument, ReviewsThatCannotBeReadAreLeftOut) {
    QJsonObject noAttributes{{"id", "na"}};
    const QJsonObject page{
        {"data", QJsonArray{review("ok", 4.7, "2024-05-01T10:00:00+02:00", "r1"), review("r0", 0),
                            review("r6", 6), review("neg", -1), review("str", "5"),
                            review("nodate", 5, QJsonValue::Undefined), review("baddate", 5, "yesterday"),
                            noAttributes, QJsonObject{{"attributes", QJsonObject{}}},
                            review("unknown", 1, "2024-05-01T10:00:00Z", "zz"),
                            review("nullrel", 2, "2024-05-01T10:00:00Z", QJsonValue::Null)}},
        {"included",
         QJsonArray{
             response("r1", "first"), response("r1", "later", "not a date"),
             QJsonObject{{"type", "customerReviews"}, {"id", "r1"}},
             QJsonObject{{"type", "customerReviewResponses"}, {"id", "r2"}, {"attributes", QJsonObject{}}}}}};
    // Dropped are ratings 0, 6 and -1, the rating given as a string, the missing and the
    // unreadable date, and the entries lacking attributes or an ID. The others keep their order.
    const QList<CustomerReview> reviews = ASCDocument::reviewPage(page);
    EXPECT_EQ(ids(reviews), (QStringList{"ok", "unknown", "nullrel"}));
    // 4.7 is cut to 4, not rounded to 5.
    EXPECT_EQ(reviews[0].rating, 4);
    // 10:00 at +02:00 is 08:00 UTC.
    EXPECT_EQ(reviews[0].createdDate, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
    ASSERT_TRUE(reviews[0].response);
    // Two included responses share the ID r1 and the later one wins; the customerReviews entry
    // with that ID comes after both but is ignored for its type.
    EXPECT_EQ(reviews[0].response->body, QStringLiteral("later"));
    // An unreadable date costs a response just that field, whereas it costs a review its place in
    // the list.
    EXPECT_EQ(reviews[0].response->lastModifiedDate, std::nullopt);
    EXPECT_EQ(reviews[0].territory, QStringLiteral("DEU"));
    EXPECT_EQ(reviews[0].versionID, std::nullopt);
    EXPECT_FALSE(reviews[1].response);
    EXPECT_FALSE(reviews[2].response);
}

TEST_F(ASCReviewsTest, PagesAreReadUntilAStopIDIsMet) {
    const QString second = server.nextLink("/v1/apps/9/customerReviews?cursor=2");
    const QString third = server.nextLink("/v1/apps/9/customerReviews?cursor=3");
    server.onJSON("GET", reviewsPath, 200, FakeASCServer::page({review("a"), review("b")}, second));
    // A page with no reviews but a next link does not end the reading.
    server.onJSON("GET", reviewsPath, 200, FakeASCServer::page({}, third));
    server.onJSON("GET", reviewsPath, 200, FakeASCServer::page({review("c"), review("d")}));
    EXPECT_EQ(ids(client->customerReviews("9", {})), (QStringList{"a", "b", "c", "d"}));
    const auto requests = server.requests();
    EXPECT_EQ(requests[0].query("sort"), "-createdDate");
    EXPECT_EQ(requests[0].query("include"), "response");
    // The next link is requested as it was given, with no sort or include added.
    EXPECT_EQ(requests[1].target, "/v1/apps/9/customerReviews?cursor=2");

    FakeASCServer stopping;
    stopping.onJSON("GET", reviewsPath, 200, FakeASCServer::page({review("a"), review("b")}, second));
    client->setBaseURL(stopping.baseURL());
    // The stop ID comes first on the page, yet b after it is returned too: the page is kept whole
    // and the next link is left unread.
    EXPECT_EQ(ids(client->customerReviews("9", {"a"})), (QStringList{"a", "b"}));
    EXPECT_EQ(stopping.requests().size(), 1u);

    FakeASCServer versions;
    versions.onJSON(
        "GET", "/v1/appStoreVersions/v/customerReviews", 200,
        FakeASCServer::page({QJsonObject{{"id", 3}}, QJsonObject{{"id", "x"}}, QJsonObject{{"id", "y"}}},
                            versions.nextLink("/next")));
    client->setBaseURL(versions.baseURL());
    // The entry whose ID is the number 3 is skipped. The stop ID y is itself part of the result.
    EXPECT_EQ(client->customerReviewDates("v", {"y"}), (QStringList{"x", "y"}));
    EXPECT_EQ(versions.requests()[0].query("fields[customerReviews]"), "createdDate");
}

TEST_F(ASCReviewsTest, MalformedPagesFailWithThePath) {
    using Answers = std::vector<FakeASCServer::Answer>;
    const auto paged = [](const QString& next) {
        return FakeASCServer::json(200, FakeASCServer::page({review("a")}, next));
    };
    struct Case {
        const char* name;
        // Takes the server because a valid next link needs its base URL, which is known once that
        // case's server exists.
        std::function<Answers(FakeASCServer&)> answers;
        QString expected;
    } cases[] = {
        {"first without data",
         [](FakeASCServer&) {
             return Answers{FakeASCServer::json(200, QJsonObject{{"links", QJsonObject{}}})};
         },
         ": missing data"},
        {"data an object",
         [](FakeASCServer&) {
             return Answers{FakeASCServer::json(200, QJsonObject{{"data", QJsonObject{}}})};
         },
         ": missing data"},
        {"later without data",
         [&](FakeASCServer& s) {
             // The first page is good; the failure on the second still names the first path,
             // without its cursor.
             return Answers{paged(s.nextLink("/v1/apps/9/customerReviews?c=2")),
                            FakeASCServer::json(200, QJsonObject{})};
         },
         ": missing data"},
        {"another origin",
         [&](FakeASCServer&) {
             return Answers{paged("https://elsewhere.example.test/v1/apps/9/customerReviews?c=2")};
         },
         ": invalid next page"},
        {"plain http on another port",
         [&](FakeASCServer&) { return Answers{paged("http://127.0.0.1:1/v1/apps/9/customerReviews?c=2")}; },
         ": invalid next page"},
        {"unparsable next", [&](FakeASCServer&) { return Answers{paged("http://[::1")}; },
         ": invalid next page"},
        {"repeated next",
         [&](FakeASCServer& s) { return Answers{paged(s.nextLink("/v1/apps/9/customerReviews?c=2"))}; },
         ": invalid next page"},
        {"later page empty",
         [&](FakeASCServer& s) {
             // An empty body after a good page is reported differently from an empty first answer,
             // the case below.
             return Answers{paged(s.nextLink("/v1/apps/9/customerReviews?c=2")), FakeASCServer::empty(200)};
         },
         ": empty page"},
        {"first page empty", [](FakeASCServer&) { return Answers{FakeASCServer::empty(200)}; },
         ": empty body"},
    };
    for (const Case& c : cases) {
        FakeASCServer local;
        // The repeated next case queues one answer, which has to serve the second request too:
        // that page then links to the very URL just read, and the reading must end there.
        for (const auto& answer : c.answers(local)) local.on("GET", reviewsPath, answer);
        client->setBaseURL(local.baseURL());
        try {
            client->customerReviews("9", {});
            ADD_FAILURE() << c.name;
        } catch (const ASCError& e) {
            EXPECT_EQ(e.message(), QString::fromStdString(reviewsPath) + c.expected) << c.name;
        }
    }
}

TEST_F(ASCReviewsTest, PageRequestsRetryAndTagWithThePath) {
    const QString second = server.nextLink("/page2");
    server.onJSON("GET", reviewsPath, 200, FakeASCServer::page({review("a")}, second));
    server.on("GET", "/page2", FakeASCServer::error(401));
    server.on("GET", "/page2", FakeASCServer::error(503));
    server.on("GET", "/page2", FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    try {
        client->customerReviews("9", {});
        ADD_FAILURE();
    } catch (const ASCServerError& e) {
        EXPECT_EQ(e.status(), 403);
        EXPECT_EQ(e.endpoint(), QString::fromStdString(reviewsPath));
    }
    // The 401 and the 503 are each retried after a wait of 1, without the second wait growing; the
    // 403 ends the read at once.
    EXPECT_EQ(waits, (std::vector<double>{1, 1}));
}

TEST(ASCErrorTextDetails, EveryErrorEntryOnOneLine) {
    const auto failure = [](const QJsonValue& errors) {
        const QByteArray body = QJsonDocument(QJsonObject{{"errors", errors}}).toJson();
        return ASCServerError::fromAnswer(409, body, QStringLiteral("/v1/apps/9/customerReviews"));
    };
    struct Case {
        const char* name;
        QJsonValue errors;
        std::optional<QString> expected;
    } cases[] = {
        {"title and detail, then detail only",
         QJsonArray{QJsonObject{{"title", "T1"}, {"detail", "D1"}}, QJsonObject{{"detail", "D2"}}},
         QString::fromUtf8("T1 \u2014 D1; D2")},
        {"empty texts and codes give nothing",
         QJsonArray{QJsonObject{{"title", ""}, {"code", "X"}}, "text", QJsonObject{{"title", "T"}}},
         QStringLiteral("T")},
        {"no entries", QJsonArray{}, std::nullopt},
        {"not an array", QJsonObject{{"title", "T"}}, std::nullopt},
    };
    // Title and detail are joined by a dash, entries by a semicolon. An entry with an empty title
    // and just a code, or one that is not an object, adds nothing. An empty or non-array errors
    // value gives nullopt, not an empty string.
    for (const Case& c : cases) EXPECT_EQ(ASCErrorText::details(failure(c.errors)), c.expected) << c.name;
    EXPECT_EQ(ASCErrorText::details(ASCError::malformedResponse("x")), std::nullopt);
}
