// The endpoint families of the App Store Connect client: report requests, key check, versions,
// review responses, sales reports and screenshots.
#include <QJsonDocument>

#include "ASCClientFixture.h"
#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ASCKeyCheck.h"
#include "Services/Formats/Gzip.h"
#include "utils/HTTPError.h"

using namespace orv;
using orvtest::FakeASCServer;

namespace {

// The access type and the stopped flag decide together whether an app counts as having analytics
// on. In the tests below, ONGOING with false means on, while ONGOING with true and
// ONE_TIME_SNAPSHOT with false both count as off.
QJsonObject reportRequest(const QString& id, const QString& type, bool stopped) {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("accessType"), type},
                                                   {QStringLiteral("stoppedDueToInactivity"), stopped}}}};
}

// Turns the end of a call into a value that one EXPECT_EQ can judge: nullopt if the call returned,
// the HTTP status if the exception carries one, and -1 if it threw without a status. Comparing
// with 404 therefore fails both when nothing was thrown and when something other than an HTTP
// error was.
std::optional<int> statusOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return qsw::httpStatusCode(e).value_or(-1);
    }
    return std::nullopt;
}

}  // namespace

using ASCEndpointsTest = orvtest::ASCClientFixture;

TEST_F(ASCEndpointsTest, CreateReportRequestSendsTheBodyAndReadsTheAnswer) {
    // Answers added for the same route are served in the order they were added, so the first POST
    // meets the 429 and its repeat gets the 201. The single entry expected in waits is the pause
    // between the two.
    server.on("POST", "/v1/analyticsReportRequests", FakeASCServer::error(429));
    server.onJSON(
        "POST", "/v1/analyticsReportRequests", 201,
        QJsonObject{{QStringLiteral("data"),
                     reportRequest(QStringLiteral("r1"), QStringLiteral("ONE_TIME_SNAPSHOT"), false)}});
    const ASCReportRequest created =
        client->createReportRequest(QStringLiteral("42"), ASCAccessType::oneTimeSnapshot);
    EXPECT_EQ(created, (ASCReportRequest{QStringLiteral("r1"), QStringLiteral("ONE_TIME_SNAPSHOT"), false}));
    EXPECT_EQ(waits, std::vector<double>{1});
    // The last request is the repeat after the 429, so these checks also show that the body is
    // sent again in full and not just on the first attempt.
    const QJsonObject body = server.requests().back().json();
    EXPECT_EQ(body[QStringLiteral("data")][QStringLiteral("attributes")][QStringLiteral("accessType")],
              QStringLiteral("ONE_TIME_SNAPSHOT"));
    EXPECT_EQ(body[QStringLiteral("data")][QStringLiteral("relationships")][QStringLiteral("app")]
                  [QStringLiteral("data")][QStringLiteral("id")],
              QStringLiteral("42"));

    // An accepted request with an empty body leaves nothing to build a result from, and the client
    // has to throw instead of returning a blank ASCReportRequest. The same client is pointed at a
    // second server, which keeps the answers and requests of the first out of this part.
    orvtest::FakeASCServer emptyServer;
    emptyServer.on("POST", "/v1/analyticsReportRequests", FakeASCServer::empty(201));
    client->setBaseURL(emptyServer.baseURL());
    try {
        client->createReportRequest(QStringLiteral("42"), ASCAccessType::ongoing);
        // Reached when the call returns normally. Without it the catch block would simply be
        // skipped and a missing exception would go unnoticed.
        ADD_FAILURE();
    } catch (const ASCError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("create report request response has no data object"));
    }
}

// Four apps, four situations: a has a running ongoing request, b has one stopped for inactivity, c
// has just a one-time snapshot and d answers with 500. The result is b and c in input order. The
// failure of d neither ends the run nor puts d on the list, because an error says nothing about
// whether its reports are on.
TEST_F(ASCEndpointsTest, AppsWithAnalyticsSwitchedOff) {
    server.onJSON(
        "GET", "/v1/apps/a/analyticsReportRequests", 200,
        FakeASCServer::page({reportRequest(QStringLiteral("1"), QStringLiteral("ONGOING"), false)}));
    server.onJSON("GET", "/v1/apps/b/analyticsReportRequests", 200,
                  FakeASCServer::page({reportRequest(QStringLiteral("2"), QStringLiteral("ONGOING"), true)}));
    server.onJSON("GET", "/v1/apps/c/analyticsReportRequests", 200,
                  FakeASCServer::page(
                      {reportRequest(QStringLiteral("3"), QStringLiteral("ONE_TIME_SNAPSHOT"), false)}));
    server.on("GET", "/v1/apps/d/analyticsReportRequests", FakeASCServer::error(500));
    EXPECT_EQ(client->reportRequests(QStringList{"a", "b", "c", "d"}), (QStringList{"b", "c"}));
    EXPECT_TRUE(client->reportRequests(QStringList{}).isEmpty());
}

// The account lists A and B while the tracked apps are C and B. C is reported as unlisted and
// passed over, and B is probed although A comes first in the listing. Routes for the probes exist
// for B alone.
TEST_F(ASCEndpointsTest, KeyCheckProbesTheFirstListedTrackedApp) {
    server.onJSON("GET", "/v1/apps", 200, FakeASCServer::page({app("A"), app("B")}));
    // A 403 settles the question, so analyticsReports ends up in missingAccess. The empty page on
    // the next route is enough to grant the listing: what counts is that the read was answered,
    // not that it returned records.
    server.on("GET", "/v1/apps/B/analyticsReportRequests",
              FakeASCServer::error(403, QStringLiteral("FORBIDDEN_ERROR")));
    server.onJSON("GET", "/v1/apps/B/appInfos", 200, FakeASCServer::page({}));
    const ASCKeyCheck check = ASCKeyCheck::run(*client, {QStringLiteral("C"), QStringLiteral("B")});
    EXPECT_EQ(check.unlistedTrackedAppIDs, QStringList{QStringLiteral("C")});
    EXPECT_EQ(check.missingAccess, QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports});
    // The argument is read as the access a key has, and the answer is what it lacks. Passing
    // {analyticsReports} therefore gives back {listing}, the reverse of what the variable name
    // suggests at this call.
    EXPECT_EQ(ASCErrorText::missing(check.missingAccess), QList<ASCKeyAccess>{ASCKeyAccess::listing});
    // The probe needs to know whether the read is allowed, so one record is enough.
    EXPECT_EQ(server.requests("GET", "/v1/apps/B/appInfos").at(0).query("limit"), "1");
}

// The optional third argument of run is the access granted at the last check. A 404 or a 503 says
// nothing about the rights of the key, so each kind of access keeps its earlier state; otherwise a
// short outage would make a working key look restricted.
TEST_F(ASCEndpointsTest, AnInconclusiveProbeKeepsThePreviousState) {
    server.onJSON("GET", "/v1/apps", 200, FakeASCServer::page({app("A")}));
    server.on("GET", "/v1/apps/A/analyticsReportRequests", FakeASCServer::error(404));
    server.on("GET", "/v1/apps/A/appInfos", FakeASCServer::error(503));
    // Previously: analytics granted, listing missing. Neither probe settles anything now.
    const ASCKeyCheck check =
        ASCKeyCheck::run(*client, {}, QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports});
    EXPECT_EQ(check.missingAccess, QList<ASCKeyAccess>{ASCKeyAccess::listing});
    // Both probes are listed as inconclusive, including the listing probe whose access is also in
    // missingAccess. The two lists overlap: one tells what to assume, the other how sure that is.
    EXPECT_EQ(check.inconclusive.size(), 2);
    // Never tested before: inconclusive counts as granted.
    EXPECT_TRUE(ASCKeyCheck::run(*client, {}).missingAccess.isEmpty());

    // With no app listed there is nothing to probe. The run ends after the app list, which is why
    // exactly one request is expected, and the tracked X is still reported as unlisted.
    orvtest::FakeASCServer none;
    none.onJSON("GET", "/v1/apps", 200, FakeASCServer::page({}));
    client->setBaseURL(none.baseURL());
    const ASCKeyCheck empty = ASCKeyCheck::run(*client, {QStringLiteral("X")});
    EXPECT_EQ(empty.unlistedTrackedAppIDs, QStringList{QStringLiteral("X")});
    EXPECT_EQ(none.requests().size(), 1u);
}

TEST_F(ASCEndpointsTest, VersionsArePagedAndCheckedPageByPage) {
    // The two state attributes differ on purpose: the state expected further down is
    // READY_FOR_DISTRIBUTION, so appVersionState wins over appStoreState when both are present.
    // The date carries an offset to show that it is taken into account.
    const QJsonObject version{
        {QStringLiteral("id"), QStringLiteral("v1")},
        {QStringLiteral("attributes"),
         QJsonObject{{QStringLiteral("versionString"), QStringLiteral("1.0")},
                     {QStringLiteral("appVersionState"), QStringLiteral("READY_FOR_DISTRIBUTION")},
                     {QStringLiteral("appStoreState"), QStringLiteral("READY_FOR_SALE")},
                     {QStringLiteral("createdDate"), QStringLiteral("2024-03-01T10:00:00-08:00")}}}};
    const std::string path = "/v1/apps/7/appStoreVersions";
    // The next link leads to the same path with a cursor, so the second request takes the second
    // answer queued for that path. Its data is null, and the whole call fails: the version already
    // read from the first page is not handed out as if it were the full list.
    server.onJSON("GET", path, 200,
                  FakeASCServer::page(
                      {version}, server.nextLink(QStringLiteral("/v1/apps/7/appStoreVersions?cursor=2"))));
    server.onJSON("GET", path, 200, QJsonObject{{QStringLiteral("data"), QJsonValue::Null}});
    try {
        client->appStoreVersions(QStringLiteral("7"));
        ADD_FAILURE();
    } catch (const ASCError& e) {
        // The message names the path without the cursor or any other query.
        EXPECT_EQ(e.message(), QStringLiteral("/v1/apps/7/appStoreVersions: missing versions"));
    }
    // A server that honours field selection returns just the attributes named here, so an
    // attribute that the decoder starts to read has to be added to this list as well.
    EXPECT_EQ(server.requests()[0].query("fields[appStoreVersions]"),
              "versionString,appStoreState,appVersionState,platform,createdDate,downloadable");

    orvtest::FakeASCServer good;
    // The second entry has a number as its id and no attributes. A bad entry is dropped and the
    // rest of the page survives, unlike a page whose data is missing altogether, which fails the
    // call.
    good.onJSON("GET", path, 200, FakeASCServer::page({version, QJsonObject{{QStringLiteral("id"), 5}}}));
    client->setBaseURL(good.baseURL());
    const auto versions = client->appStoreVersions(QStringLiteral("7"));
    // An assertion that ends the test, since the lines below index the first element.
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions[0].state, QStringLiteral("READY_FOR_DISTRIBUTION"));
    // 10:00 at eight hours behind UTC is 18:00 UTC. QDateTime compares points in time, so the two
    // spellings are equal.
    EXPECT_EQ(versions[0].createdDate,
              QDateTime::fromString(QStringLiteral("2024-03-01T18:00:00Z"), Qt::ISODate));
}

// Two creations are answered with 201. The first has an object with an id, which is returned; the
// second has an array where the object belongs and gives nullopt. Here an unreadable answer is not
// an exception, in contrast to createReportRequest.
TEST_F(ASCEndpointsTest, CreateVersion) {
    server.onJSON(
        "POST", "/v1/appStoreVersions", 201,
        QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("id"), QStringLiteral("new")}}}});
    server.onJSON("POST", "/v1/appStoreVersions", 201, QJsonObject{{QStringLiteral("data"), QJsonArray{}}});
    EXPECT_EQ(client->createVersion(QStringLiteral("1"), QStringLiteral("IOS"), QStringLiteral("2.0")),
              QStringLiteral("new"));
    const QJsonObject attributes =
        server.requests()[0].json()[QStringLiteral("data")][QStringLiteral("attributes")].toObject();
    EXPECT_EQ(attributes[QStringLiteral("platform")], QStringLiteral("IOS"));
    EXPECT_EQ(client->createVersion(QStringLiteral("1"), QStringLiteral("IOS"), QStringLiteral("2.0")),
              std::nullopt);
}

// The answer holds a date that cannot be parsed. That costs the date alone, which becomes nullopt;
// the id and the state are still read, because the response has been created and the caller needs
// its id to delete it later.
TEST_F(ASCEndpointsTest, ReviewResponses) {
    const QJsonObject created{{QStringLiteral("type"), QStringLiteral("customerReviewResponses")},
                              {QStringLiteral("id"), QStringLiteral("resp")},
                              {QStringLiteral("attributes"),
                               QJsonObject{{QStringLiteral("responseBody"), QStringLiteral(" Thanks!\n")},
                                           {QStringLiteral("lastModifiedDate"), QStringLiteral("yesterday")},
                                           {QStringLiteral("state"), QStringLiteral("PENDING_PUBLISH")}}}};
    server.on("POST", "/v1/customerReviewResponses",
              FakeASCServer::json(201, QJsonObject{{QStringLiteral("data"), created}}));
    const CustomerReview::Response response =
        client->createReviewResponse(QStringLiteral("rev"), QStringLiteral(" Thanks!\n"));
    EXPECT_EQ(response.id, QStringLiteral("resp"));
    EXPECT_EQ(response.lastModifiedDate, std::nullopt);
    EXPECT_EQ(response.state, QStringLiteral("PENDING_PUBLISH"));
    // The leading space and the trailing newline go out untouched, so any trimming is up to the
    // caller.
    EXPECT_EQ(server.requests()[0].json()[QStringLiteral("data")][QStringLiteral("attributes")]
                                         [QStringLiteral("responseBody")],
              QStringLiteral(" Thanks!\n"));

    // Two 503 answers and then success. The waits of 1 and 2 show that a DELETE is repeated after
    // a server error and that the pause grows. Repeating it does no harm, since deleting twice
    // leaves the same state as deleting once.
    server.on("DELETE", "/v1/customerReviewResponses/resp", FakeASCServer::error(503));
    server.on("DELETE", "/v1/customerReviewResponses/resp", FakeASCServer::error(503));
    server.on("DELETE", "/v1/customerReviewResponses/resp", FakeASCServer::empty(204));
    waits.clear();
    client->deleteReviewResponse(QStringLiteral("resp"));
    EXPECT_EQ(waits, (std::vector<double>{1, 2}));

    orvtest::FakeASCServer wrongType;
    // A copy of the accepted answer with just the type changed, so the exception expected below
    // can come from nothing but the type check.
    QJsonObject review = created;
    review[QStringLiteral("type")] = QStringLiteral("customerReviews");
    wrongType.onJSON("POST", "/v1/customerReviewResponses", 201,
                     QJsonObject{{QStringLiteral("data"), review}});
    wrongType.on("DELETE", "/v1/customerReviewResponses/gone", FakeASCServer::error(404));
    client->setBaseURL(wrongType.baseURL());
    EXPECT_THROW(client->createReviewResponse(QStringLiteral("rev"), QStringLiteral("x")), ASCError);
    // A 404 reaches the caller here. deleteScreenshot treats the same status as success, so the
    // two deletions must not be merged without keeping that difference.
    EXPECT_EQ(statusOf([&] { client->deleteReviewResponse(QStringLiteral("gone")); }), 404);
}

TEST_F(ASCEndpointsTest, SalesReportOutcomes) {
    const QByteArray tsv("Provider\tUnits\nAPPLE\t3\n");
    const QByteArray gz = gzipped(tsv);
    // One row per way a download can end. 404 and 410 are ordinary outcomes, not exceptions. A 503
    // and a dropped connection are repeated after a wait of 1, a 401 is repeated once and then
    // thrown, and a 400 is thrown at once. A plain text answer still has to arrive in the gzip
    // field, compressed by the client.
    struct Case {
        const char* name;
        std::vector<FakeASCServer::Answer> answers;
        // Empty means that the call has to throw; thrownStatus is looked at in that case alone and
        // is 0 in the other rows.
        std::optional<SalesReportDownload::Outcome> outcome;
        QByteArray expectedPlain;
        std::vector<double> expectedWaits;
        int thrownStatus;
    } cases[] = {
        {"gzip as received",
         {FakeASCServer::bytes(200, gz, "application/a-gzip")},
         SalesReportDownload::Outcome::report,
         tsv,
         {},
         0},
        {"plain compressed",
         {FakeASCServer::bytes(200, tsv, "text/plain")},
         SalesReportDownload::Outcome::report,
         tsv,
         {},
         0},
        {"404", {FakeASCServer::error(404)}, SalesReportDownload::Outcome::notFound, {}, {}, 0},
        {"410", {FakeASCServer::error(410)}, SalesReportDownload::Outcome::gone, {}, {}, 0},
        {"503 then 200",
         {FakeASCServer::error(503), FakeASCServer::bytes(200, gz, "application/a-gzip")},
         SalesReportDownload::Outcome::report,
         tsv,
         {1},
         0},
        {"dropped then 200",
         {FakeASCServer::dropped(), FakeASCServer::bytes(200, gz, "application/a-gzip")},
         SalesReportDownload::Outcome::report,
         tsv,
         {1},
         0},
        {"401 twice", {FakeASCServer::error(401), FakeASCServer::error(401)}, std::nullopt, {}, {1}, 401},
        {"400 at once",
         {FakeASCServer::error(400, QStringLiteral("PARAMETER_ERROR.INVALID"))},
         std::nullopt,
         {},
         {},
         400},
    };
    for (const Case& c : cases) {
        // A new server for each row, so that no answer is left over from the row before and the
        // first recorded request belongs to this row.
        orvtest::FakeASCServer local;
        for (const auto& answer : c.answers) local.on("GET", "/v1/salesReports", answer);
        client->setBaseURL(local.baseURL());
        waits.clear();
        try {
            const SalesReportDownload download = client->salesReport(
                QStringLiteral("8"), SalesReportKind::subscriptionEvent, QStringLiteral("2024-05-01"));
            // Has to come before the next line, which dereferences the optional. It also fails the
            // rows that should have thrown.
            ASSERT_TRUE(c.outcome) << c.name;
            EXPECT_EQ(download.outcome, *c.outcome) << c.name;
            if (download.outcome == SalesReportDownload::Outcome::report) {
                // Compares the unpacked content, because the same text can be packed into
                // different gzip bytes.
                EXPECT_EQ(gunzipped(download.gzip), c.expectedPlain) << c.name;
            }
        } catch (const std::exception& e) {
            EXPECT_FALSE(c.outcome) << c.name << ": " << e.what();
            // The status is an optional, so an exception that carries none fails the comparison
            // too.
            EXPECT_EQ(qsw::httpStatusCode(e), c.thrownStatus) << c.name;
        }
        // Checked after the try block so that it covers rows that return and rows that throw. An
        // empty list means the first answer was final.
        EXPECT_EQ(waits, c.expectedWaits) << c.name;
        const auto first = local.requests().at(0);
        EXPECT_EQ(first.target.substr(0, first.target.find('?')), "/v1/salesReports");
        EXPECT_EQ(first.query("filter[reportType]"), "SUBSCRIPTION_EVENT") << c.name;
        EXPECT_EQ(first.query("filter[version]"), "1_4");
        EXPECT_EQ(first.header("Accept"), "application/a-gzip");
    }
}

TEST_F(ASCEndpointsTest, ScreenshotReservation) {
    // A default QJsonValue is null and not undefined, so an operation built without the last
    // argument carries "method": null. The client reads that as PUT, which the first part below
    // relies on.
    const auto operation = [](const QJsonValue& url, qint64 offset, QJsonArray headers,
                              QJsonValue method = {}) {
        QJsonObject op{{QStringLiteral("url"), url},
                       {QStringLiteral("length"), 10},
                       {QStringLiteral("offset"), double(offset)},
                       {QStringLiteral("requestHeaders"), headers}};
        if (!method.isUndefined()) op.insert(QStringLiteral("method"), method);
        return op;
    };
    // Content-Type appears twice and the later value, image/png, wins. The X-N header has a number
    // as its value and is left out. What remains is a single header.
    const QJsonArray headers{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Content-Type")},
                    {QStringLiteral("value"), QStringLiteral("a")}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Content-Type")},
                    {QStringLiteral("value"), QStringLiteral("image/png")}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("X-N")}, {QStringLiteral("value"), 5}}};
    const auto reservation = [](const QJsonArray& operations) {
        return QJsonObject{{QStringLiteral("data"),
                            QJsonObject{{QStringLiteral("id"), QStringLiteral("shot")},
                                        {QStringLiteral("attributes"),
                                         QJsonObject{{QStringLiteral("uploadOperations"), operations}}}}}};
    };
    // The part at offset 10 is answered before the part at offset 0 and the order is kept. Code
    // that uploads has to cut the file by the offset and length of each part, not by its position
    // in the list.
    server.onJSON("POST", "/v1/appScreenshots", 201,
                  reservation({operation(QStringLiteral("https://upload.example.test/1"), 10, headers),
                               operation(QStringLiteral("https://upload.example.test/0"), 0, {},
                                         QStringLiteral("POST"))}));
    const ScreenshotReservation reserved =
        client->reserveScreenshot(QStringLiteral("set"), QStringLiteral("a.png"), 20);
    ASSERT_EQ(reserved.parts.size(), 2);
    EXPECT_EQ(reserved.parts[0].offset, 10);
    EXPECT_EQ(reserved.parts[0].method, QStringLiteral("PUT"));
    EXPECT_EQ(reserved.parts[0].headers,
              (QMap<QString, QString>{{QStringLiteral("Content-Type"), QStringLiteral("image/png")}}));
    EXPECT_EQ(reserved.parts[1].method, QStringLiteral("POST"));
    const QJsonObject sent = server.requests()[0].json()[QStringLiteral("data")].toObject();
    EXPECT_EQ(sent[QStringLiteral("attributes")][QStringLiteral("fileSize")].toInt(), 20);

    // The second list has one usable operation and one with a null address. It is refused with the
    // same message as the empty list, because uploading the usable part alone would leave bytes of
    // the file unsent.
    for (const QJsonArray& bad :
         {QJsonArray{},
          QJsonArray{operation(QStringLiteral("https://u.test/1"), 0, {}), operation(QJsonValue(), 0, {})}}) {
        orvtest::FakeASCServer local;
        local.onJSON("POST", "/v1/appScreenshots", 201, reservation(bad));
        client->setBaseURL(local.baseURL());
        try {
            client->reserveScreenshot(QStringLiteral("set"), QStringLiteral("a.png"), 20);
            ADD_FAILURE();
        } catch (const ASCError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("screenshot reservation has no upload operations"));
        }
    }
}

TEST_F(ASCEndpointsTest, ScreenshotCommitReadAndDelete) {
    server.on("POST", "/v1/appScreenshots", FakeASCServer::error(500));
    // The commit meets a 500 and then succeeds, so it is repeated after one wait of 1. The empty
    // object in the second answer shows that nothing has to be read from it.
    server.on("PATCH", "/v1/appScreenshots/s1", FakeASCServer::error(500));
    server.on("PATCH", "/v1/appScreenshots/s1", FakeASCServer::json(200, {}));
    // The delivery error has a code and no description, and the code is what ends up in
    // deliveryErrors.
    server.onJSON(
        "GET", "/v1/appScreenshots/s1", 200,
        QJsonObject{
            {QStringLiteral("data"),
             QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")},
                         {QStringLiteral("attributes"),
                          QJsonObject{{QStringLiteral("assetDeliveryState"),
                                       QJsonObject{{QStringLiteral("state"), QStringLiteral("FAILED")},
                                                   {QStringLiteral("errors"),
                                                    QJsonArray{QJsonObject{
                                                        {QStringLiteral("code"),
                                                         QStringLiteral("IMAGE_TOO_BIG")}}}}}}}}}}});
    server.on("DELETE", "/v1/appScreenshots/s1", FakeASCServer::error(404));
    EXPECT_EQ(statusOf([&] { client->reserveScreenshot(QStringLiteral("set"), QStringLiteral("a.png"), 1); }),
              500);
    // Drops whatever the failed reservation above recorded, so that the next check counts the
    // waits of the commit alone.
    waits.clear();
    client->commitScreenshot(QStringLiteral("s1"), QStringLiteral("abc123"));
    EXPECT_EQ(waits, std::vector<double>{1});
    const QJsonObject commit =
        server.requests("PATCH", "/v1/appScreenshots/s1").back().json()[QStringLiteral("data")].toObject();
    // The flag and the checksum travel in one request: the flag says the parts are in place and
    // the checksum lets the receiver compare what it got.
    EXPECT_EQ(commit[QStringLiteral("attributes")][QStringLiteral("uploaded")], true);
    EXPECT_EQ(commit[QStringLiteral("attributes")][QStringLiteral("sourceFileChecksum")],
              QStringLiteral("abc123"));
    const ListingScreenshot shot = client->screenshot(QStringLiteral("s1"));
    EXPECT_EQ(shot.deliveryState, QStringLiteral("FAILED"));
    EXPECT_EQ(shot.deliveryErrors, QStringList{QStringLiteral("IMAGE_TOO_BIG")});
    // A screenshot that is already gone is the state the caller wanted, so the 404 is swallowed.
    EXPECT_NO_THROW(client->deleteScreenshot(QStringLiteral("s1")));
}

// Three combinations: an https client with a plain http loopback part is refused, a loopback
// client with a plain http part on an outside host is refused, and loopback on both sides goes
// through. Neither end alone is enough to allow plain http.
TEST_F(ASCEndpointsTest, ScreenshotPartsGoOnlyToHttps) {
    ScreenshotReservation::Part part;
    part.url = server.baseURL().resolved(QUrl(QStringLiteral("/upload")));
    part.length = 3;
    // Plain http only from a loopback stand-in to a loopback address.
    client->setBaseURL(QUrl(QStringLiteral("https://api.example.com")));
    EXPECT_THROW(client->uploadScreenshotPart(part, "abc"), ASCError);
    client->setBaseURL(server.baseURL());
    ScreenshotReservation::Part outside = part;
    outside.url = QUrl(QStringLiteral("http://uploads.example.com/upload"));
    EXPECT_THROW(client->uploadScreenshotPart(outside, "abc"), ASCError);
    // The first refused part points at this very server, so an empty request list shows that the
    // check runs before anything is sent.
    EXPECT_TRUE(server.requests().empty());
    server.on("PUT", "/upload", FakeASCServer::empty(200));
    client->uploadScreenshotPart(part, "abc");
    ASSERT_EQ(server.requests("PUT", "/upload").size(), 1u);
    // The address of a part comes from the reservation answer and may be on another host, so the
    // credentials for the API must not travel with the upload.
    EXPECT_TRUE(server.requests("PUT", "/upload")[0].header("Authorization").empty());
}
