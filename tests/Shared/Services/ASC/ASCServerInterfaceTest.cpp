// The request rule, token handling and generic reads of the App Store Connect client, against the
// fake server on loopback.
#include <QJsonDocument>

#include "ASCClientFixture.h"
#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ASCServerError.h"
#include "platform/KeychainStoreError.h"
#include "support/TestSupport.h"
#include "utils/DomainError.h"
#include "utils/HTTPError.h"

using namespace orv;
using orvtest::FakeASCServer;

namespace {

// Returns the thrown exception as a pointer, so that a test can inspect one failure in several
// ways. Null means the call returned normally, which the retry table reads as success.
std::exception_ptr failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The refusal the client made of an answer; null for any other failure.
std::shared_ptr<const ASCServerError> refusalOf(const std::exception_ptr& error) {
    // Rethrowing is the way to get at the type behind an exception_ptr. The pointer must hold an
    // exception, because rethrow_exception has no defined behaviour for null.
    try {
        std::rethrow_exception(error);
    } catch (const ASCServerError& e) {
        // The error is copied into shared ownership so that the test can go on reading it after
        // the handler and the exception_ptr are gone.
        return std::make_shared<ASCServerError>(e);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

using ASCServerInterfaceTest = orvtest::ASCClientFixture;

// The expiry follows the fixture's clock `now`, so no real time passes. From a start at 0 the
// token expires at 1140. At 1080 there are 60 seconds left and it is kept; at 1081 there are 59,
// and the next read signs a token that expires at 2221.
TEST_F(ASCServerInterfaceTest, ReusesTheTokenUntilLessThanAMinuteIsLeft) {
    server.onJSON("GET", "/v1/ping", 200, {});
    client->getDocument(QStringLiteral("/v1/ping"));
    const double expiry = client->tokenExpiry();
    EXPECT_EQ(expiry, now + 1140);
    now += 1080;  // exactly 60 seconds left: still used
    client->getDocument(QStringLiteral("/v1/ping"));
    EXPECT_EQ(client->tokenExpiry(), expiry);
    now += 1;
    client->getDocument(QStringLiteral("/v1/ping"));
    EXPECT_EQ(client->tokenExpiry(), now + 1140);

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 3u);
    // The issue time is part of the signed payload and the clock moved by 1080 seconds between
    // these two reads, so equal headers mean the token was reused and not signed again.
    EXPECT_EQ(sent[0].header("Authorization"), sent[1].header("Authorization"));
    EXPECT_NE(sent[1].header("Authorization"), sent[2].header("Authorization"));
    // Skips the seven characters of "Bearer " to leave the bare token.
    const QString token = QString::fromStdString(sent[2].header("Authorization")).mid(7);
    const QStringList parts = token.split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 3);
    // The signature covers the two encoded parts with the dot between them, exactly as sent, so
    // they are not decoded first. The third part must be decoded, since verifiesES256 takes the 64
    // raw bytes.
    EXPECT_TRUE(
        orvtest::verifiesES256(pem, (parts[0] + QLatin1Char('.') + parts[1]).toLatin1(),
                               QByteArray::fromBase64(parts[2].toLatin1(), QByteArray::Base64UrlEncoding)));
}

TEST_F(ASCServerInterfaceTest, RetryTable) {
    // Each row gives the answers in the order they are served and what the client must make of
    // them. Waits double from 1 to 8 seconds, and the fifth 503 is thrown. A POST is repeated
    // after a 429 but not after a 500. A 401 is repeated once, and its wait does not advance the
    // doubling: 401, 503, 200 waits 1 and 1, not 1 and 2.
    struct Case {
        const char* name;
        std::string method;
        std::vector<int> statuses;
        int expectedStatus;  // 0: success
        std::vector<double> expectedWaits;
        size_t expectedRequests;
    } cases[] = {
        {"GET 503 503 200", "GET", {503, 503, 200}, 0, {1, 2}, 3},
        {"GET five 503", "GET", {503, 503, 503, 503, 503}, 503, {1, 2, 4, 8}, 5},
        {"POST 500 thrown at once", "POST", {500}, 500, {}, 1},
        {"POST 429 repeated", "POST", {429, 201}, 0, {1}, 2},
        {"401 twice", "GET", {401, 401}, 401, {1}, 2},
        {"401 503 200", "GET", {401, 503, 200}, 0, {1, 1}, 3},
        {"404 not repeated", "DELETE", {404}, 404, {}, 1},
        {"PATCH 502 repeated", "PATCH", {502, 200}, 0, {1}, 2},
    };
    for (const Case& c : cases) {
        orvtest::FakeASCServer fresh;
        // All answers of a row are registered for the same method and path, so their order here is
        // the order of the attempts.
        for (int status : c.statuses)
            fresh.on(c.method, "/v1/thing",
                     status < 300 ? FakeASCServer::json(status, {}) : FakeASCServer::error(status));
        // A new server and a new client for each row keep request counts and the cached token from
        // carrying over. The list of waits belongs to the fixture and outlives the row, so it has
        // to be cleared by hand.
        auto local = makeClient();
        local->setBaseURL(fresh.baseURL());
        waits.clear();
        // Any name other than GET, POST and PATCH ends up as DELETE. A row with a further method
        // needs its own branch here, or its request would not match the answers registered under
        // that name.
        const auto method = c.method == "GET"     ? qsw::QSWServerInterface::HTTPMethod::get
                            : c.method == "POST"  ? qsw::QSWServerInterface::HTTPMethod::post
                            : c.method == "PATCH" ? qsw::QSWServerInterface::HTTPMethod::patch
                                                  : qsw::QSWServerInterface::HTTPMethod::delete_;
        const auto failure =
            failureOf([&] { local->send(QStringLiteral("/v1/thing"), method, QJsonObject{}); });
        // A call that succeeded leaves a null failure, which has no HTTP status and so compares as
        // 0, the table's mark for success.
        EXPECT_EQ(qsw::httpStatusCode(failure).value_or(0), c.expectedStatus) << c.name;
        EXPECT_EQ(waits, c.expectedWaits) << c.name;
        EXPECT_EQ(fresh.requests().size(), c.expectedRequests) << c.name;
    }
}

// The first answer is a 401 and the second a 200, so the read succeeds only if the client tries
// again by itself. The caller sees no exception.
TEST_F(ASCServerInterfaceTest, A401ReSignsWithANewToken) {
    server.on("GET", "/v1/x", FakeASCServer::error(401)).onJSON("GET", "/v1/x", 200, {});
    client->getDocument(QStringLiteral("/v1/x"));
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2u);
    // Same clock second, so only the dropped cache makes the second token exist; it must be fresh.
    EXPECT_FALSE(sent[1].header("Authorization").empty());
    EXPECT_EQ(client->tokenExpiry(), now + 1140);
}

TEST_F(ASCServerInterfaceTest, ARefusalIsReadOnceIntoItsStatusEntriesAndPath) {
    // Covers the ways a field can be unusable: the first entry has a number as its detail and the
    // second has no title. Both must come out as nullopt, without losing the entry or its other
    // fields.
    QJsonObject twoErrors{
        {"errors", QJsonArray{QJsonObject{{"code", "FORBIDDEN_ERROR"}, {"title", "No"}, {"detail", 7}},
                              QJsonObject{{"code", "SECOND"}, {"detail", "Also no."}}}}};
    server.on("GET", "/v1/apps/1/appInfos", FakeASCServer::json(403, twoErrors));
    server.on("GET", "/v1/apps/1/nothing", FakeASCServer::bytes(404, "<html>gone</html>", "text/html"));
    const auto forbidden =
        refusalOf(failureOf([&] { client->getDocument(QStringLiteral("/v1/apps/1/appInfos")); }));
    ASSERT_TRUE(forbidden);
    EXPECT_EQ(forbidden->status(), 403);
    EXPECT_EQ(qsw::httpStatusCode(*forbidden), 403);
    EXPECT_EQ(forbidden->description(), QStringLiteral("HTTP status 403"));
    EXPECT_EQ(forbidden->endpoint(), QStringLiteral("/v1/apps/1/appInfos"));
    EXPECT_EQ(forbidden->errors(), (QList<ASCServerError::Entry>{{"FORBIDDEN_ERROR", "No", std::nullopt},
                                                                 {"SECOND", std::nullopt, "Also no."}}));
    // The access that was denied is worked out from the refusal itself: a 403 on an appInfos path
    // means the listing access. With two entries present, errorCode gives the code of the first.
    EXPECT_EQ(ASCErrorText::deniedAccess(*forbidden), ASCKeyAccess::listing);
    EXPECT_EQ(ASCErrorText::errorCode(*forbidden), QStringLiteral("FORBIDDEN_ERROR"));

    // A body that is no error document gives a refusal without entries.
    const auto missing =
        refusalOf(failureOf([&] { client->getDocument(QStringLiteral("/v1/apps/1/nothing")); }));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status(), 404);
    EXPECT_TRUE(missing->errors().isEmpty());
    // A 404 says nothing about the key's rights, so no access is named.
    EXPECT_FALSE(ASCErrorText::deniedAccess(*missing));
    // What the user reads of it names the service and the status in words; the log keeps its form.
    EXPECT_EQ(ASCErrorText::message(*missing),
              QStringLiteral("App Store Connect answered with an error (HTTP 404)."));
    EXPECT_EQ(missing->description(), QStringLiteral("HTTP status 404"));
}

// Without the cancellation this would be the "GET five 503" row of the retry table: four waits, a
// fifth request, then a thrown 503. Cancelling in the fourth wait must give a cancelled
// TransportError instead of that status.
TEST_F(ASCServerInterfaceTest, CancellingDuringAWaitEndsTheCall) {
    server.on("GET", "/v1/x", FakeASCServer::error(503));
    qsw::CancelToken cancel;
    // The hook runs after the current wait has been added to `waits`, so a size of 4 means the 8
    // second wait is in progress.
    onWait = [&] {
        if (waits.size() == 4) cancel.cancel();
    };
    const auto failure = failureOf([&] { client->getDocument(QStringLiteral("/v1/x"), {}, cancel); });
    try {
        std::rethrow_exception(failure);
    } catch (const qsw::TransportError& e) {
        // TransportError also stands for oversize answers and timeouts in this suite, so the type
        // alone would not prove a cancellation.
        EXPECT_TRUE(e.isCancelled());
    } catch (...) {
        ADD_FAILURE() << "not a cancellation";
    }
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8}));
}

TEST_F(ASCServerInterfaceTest, KeychainFailuresReachTheCallerUnrepeated) {
    // Set before the first read, because that read is the one that needs the stored key to sign
    // its token.
    backend->failWith(KeychainStoreError::interactionNotAllowed);
    server.onJSON("GET", "/v1/x", 200, {});
    try {
        client->getDocument(QStringLiteral("/v1/x"));
        ADD_FAILURE();
    } catch (const KeychainStoreError& e) {
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("The keyring is locked.")));
    }
    // The failure comes up while signing, before anything is sent. The server therefore sees no
    // request, although it has a good answer ready, and the retry rule never starts a wait.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(waits.empty());
}

TEST_F(ASCServerInterfaceTest, ListingPurposeSignsWithTheListingKeyAndHasNoFallback) {
    account.listingKeyId = QStringLiteral("LISTKEY123");
    auto listing = makeClient(ASCServerInterface::Purpose::listing);
    server.onJSON("GET", "/v1/x", 200, {});
    // The account names a listing key but none is stored under it yet. The read must fail here and
    // not sign with another key of the account.
    EXPECT_THROW(listing->getDocument(QStringLiteral("/v1/x")), KeychainStoreError);
    KeychainStore::apiKeys(backend).set(orvtest::makeECKeyPEM(),
                                        KeychainStore::listingKeyAccount(account.id));
    // The same client object succeeds once the key is stored, so the earlier failed lookup must
    // not be remembered.
    listing->getDocument(QStringLiteral("/v1/x"));
    const QString token = QString::fromStdString(server.requests().back().header("Authorization")).mid(7);
    // The first part of the token is its header, which carries the key ID in plain JSON once
    // decoded. Finding the listing key's ID there shows which key the client named.
    EXPECT_TRUE(QByteArray::fromBase64(token.section(QLatin1Char('.'), 0, 0).toLatin1(),
                                       QByteArray::Base64UrlEncoding)
                    .contains("LISTKEY123"));
}

TEST_F(ASCServerInterfaceTest, OnceKeyNeverReadsTheKeychain) {
    auto once =
        makeClient(ASCServerInterface::Purpose::listing,
                   ASCServerInterface::OnceKey{QStringLiteral("ONCEKEY123"), orvtest::makeECKeyPEM()});
    server.onJSON("GET", "/v1/x", 200, {});
    // Counted after the client is made, so the comparison covers the read alone: signing with the
    // key passed in must not add a single lookup.
    const int before = backend->lookupCount();
    once->getDocument(QStringLiteral("/v1/x"));
    EXPECT_EQ(backend->lookupCount(), before);
}

TEST_F(ASCServerInterfaceTest, LogOptionsStayEmpty) {
    // Asks for everything on purpose. The setter has to ignore the request, so callers cannot turn
    // on logging for this client.
    client->setLogOptions({qsw::QSWServerInterfaceLogOption::all});
    EXPECT_TRUE(client->logOptions().isEmpty());
}

TEST_F(ASCServerInterfaceTest, DocumentReadFailsOnAnEmptyBodyAndWithoutBaseURL) {
    server.on("GET", "/v1/empty", FakeASCServer::empty(204));
    try {
        client->getDocument(QStringLiteral("/v1/empty"));
        ADD_FAILURE();
    } catch (const ASCError& e) {
        // The description names the path and the reason, and for an ASCError the text shown to the
        // user is that same description.
        EXPECT_EQ(e.description(), QStringLiteral("Malformed ASC response: /v1/empty: empty body"));
        EXPECT_EQ(ASCErrorText::message(e), e.description());
    }
    // The same empty answer is no fault for a paged read when it is the first page: it counts as a
    // list without entries. Only a later page may not be empty, as PagedReadFaults checks.
    EXPECT_TRUE(client->getAllPages(QStringLiteral("/v1/empty")).isEmpty());
    client->setBaseURL(std::nullopt);
    EXPECT_THROW(client->getDocument(QStringLiteral("/v1/x")), ASCError);
}

TEST_F(ASCServerInterfaceTest, PagedReadFollowsNextLinksWithTheQueryOnTheFirstRequestOnly) {
    // Three answers under one path are served in turn, since the fake does not look at the query
    // when it matches. The last page has no next link, and that is what ends the read.
    server.onJSON(
        "GET", "/v1/apps", 200,
        FakeASCServer::page({app("1"), app("2")}, server.nextLink(QStringLiteral("/v1/apps?cursor=b"))));
    server.onJSON("GET", "/v1/apps", 200,
                  FakeASCServer::page({app("3")}, server.nextLink(QStringLiteral("/v1/apps?cursor=c"))));
    server.onJSON("GET", "/v1/apps", 200, FakeASCServer::page({app("4")}));
    const QList<ASCApp> apps = client->apps();
    ASSERT_EQ(apps.size(), 4);
    EXPECT_EQ(apps[3].id, QStringLiteral("4"));
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].query("limit"), "200");
    // The whole target is compared, so a limit added again to the next link would fail here. The
    // link has to be followed just as the server gave it.
    EXPECT_EQ(sent[1].target, "/v1/apps?cursor=b");
    EXPECT_EQ(sent[2].target, "/v1/apps?cursor=c");
}

TEST_F(ASCServerInterfaceTest, PagedReadFaults) {
    // `next` is the link on the first page and `second` the answer behind it. The "other host" row
    // has no second answer, because the link itself must be refused. In the "repeated link" row
    // the page behind ?page=1 links to ?page=1 again, which would otherwise go round for ever.
    struct Case {
        const char* name;
        QString next;
        std::optional<FakeASCServer::Answer> second;
        QString expected;
    } cases[] = {
        {"other host", QStringLiteral("http://127.0.0.2:1/v1/r?page=2"), std::nullopt,
         QStringLiteral("Malformed ASC response: /v1/r: invalid next page")},
        {"repeated link", server.nextLink(QStringLiteral("/v1/r?page=1")),
         FakeASCServer::json(
             200, FakeASCServer::page({app("2")}, server.nextLink(QStringLiteral("/v1/r?page=1")))),
         QStringLiteral("Malformed ASC response: /v1/r: invalid next page")},
        {"later page empty", server.nextLink(QStringLiteral("/v1/r?page=1")), FakeASCServer::empty(200),
         QStringLiteral("Malformed ASC response: /v1/r: empty page")},
    };
    for (const Case& c : cases) {
        // Each row gets its own server, which does not exist yet when the table is built. That is
        // why the table uses the shared server's address and the loop swaps it. The "other host"
        // link does not contain that address and stays as it is.
        orvtest::FakeASCServer local;
        // The links above name the shared server; re-point them at this one when they are local.
        const FakeASCServer::Answer first = FakeASCServer::json(
            200, FakeASCServer::page({app("1")}, QString(c.next).replace(server.baseURL().toString(),
                                                                         local.baseURL().toString())));
        local.on("GET", "/v1/r", first);
        if (c.second) {
            // A link inside the second page needs the same swap, done on a copy of the body
            // because the row is const. An empty body simply stays empty.
            QByteArray body = c.second->body;
            body.replace(server.baseURL().toString().toUtf8(), local.baseURL().toString().toUtf8());
            local.on("GET", "/v1/r", FakeASCServer::bytes(c.second->status, body, "application/json"));
        }
        auto paged = makeClient();
        paged->setBaseURL(local.baseURL());
        try {
            paged->getAllPages(QStringLiteral("/v1/r"));
            ADD_FAILURE() << c.name;
        } catch (const ASCError& e) {
            EXPECT_EQ(e.description(), c.expected) << c.name;
        }
        // The refused host costs one request and the other two rows cost two. A third would mean
        // that the client had followed a link it should have refused.
        EXPECT_LE(local.requests().size(), 2u) << c.name;
    }
}

// The first page has no entries but does have a next link, which must still be followed. The
// refusal then comes from /v1/elsewhere, yet the error has to carry the path the read began with,
// because the message about the missing key role is chosen by that path.
TEST_F(ASCServerInterfaceTest, A403OnALaterPageNamesTheReadsPath) {
    const std::string path = "/v1/apps/9/analyticsReportRequests";
    server.onJSON("GET", path, 200,
                  FakeASCServer::page({}, server.nextLink(QStringLiteral("/v1/elsewhere?x=1"))));
    server.on("GET", "/v1/elsewhere", FakeASCServer::error(403));
    const auto failure = failureOf([&] { client->reportRequests(QStringLiteral("9")); });
    ASSERT_TRUE(refusalOf(failure));
    EXPECT_EQ(refusalOf(failure)->endpoint(), QString::fromStdString(path));
    EXPECT_EQ(ASCErrorText::message(failure), ASCErrorText::keyRoleMessage(ASCKeyAccess::analyticsReports));
}

TEST_F(ASCServerInterfaceTest, IdentifiersAreOnePathSegment) {
    // The fake matches decoded paths; what matters is the target as sent.
    server.onJSON("GET", "/v1/apps/a/../b/analyticsReportRequests", 200, FakeASCServer::page({}));
    // Each slash in the identifier is sent as %2F, so "a/../b" stays a single segment. The dots
    // may remain, as they only mean "one level up" when they stand between real slashes.
    EXPECT_TRUE(client->reportRequests(QStringLiteral("a/../b")).isEmpty());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/v1/apps/a%2F..%2Fb/analyticsReportRequests");
}

TEST(ASCServerInterfaceBaseURL, EnvironmentReplacesTheDefaultOnlyForHttpsOrLoopback) {
    // An https address is taken for any host, but plain http only for loopback. The ftp row shows
    // that loopback alone is not enough, and an empty value counts as not set.
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {{"", "https://api.appstoreconnect.apple.com"},
                 {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
                 {"https://asc.example.test", "https://asc.example.test"},
                 {"http://example.com", "https://api.appstoreconnect.apple.com"},
                 {"ftp://127.0.0.1", "https://api.appstoreconnect.apple.com"}};
    const QByteArray saved = qgetenv("ORVENNA_ASC_BASE_URL");
    for (const Case& c : cases) {
        // The value changes from row to row within one process, so apiBaseURL has to read the
        // environment at each call and may not keep its first result.
        qputenv("ORVENNA_ASC_BASE_URL", c.value);
        EXPECT_EQ(ASCServerInterface::apiBaseURL().toString(), QString::fromLatin1(c.expected)) << c.value;
    }
    // qgetenv gives an empty array both for an unset and for an empty variable, so both are
    // restored as unset. The checks above use EXPECT, which does not leave the test, so this
    // cleanup is reached after a mismatch too.
    if (saved.isEmpty())
        qunsetenv("ORVENNA_ASC_BASE_URL");
    else
        qputenv("ORVENNA_ASC_BASE_URL", saved);
}

TEST_F(ASCServerInterfaceTest, AnAnswerPastItsSizeFailsClearlyWithoutBeingHeld) {
    // The client's own limits, as every account's client has them: 8 MB per document.
    struct Case {
        const char* name;
        FakeASCServer::Answer answer;
    } cases[] = {
        {"gzip answer inflating to 64 MB", FakeASCServer::gzipBomb(qint64(64) << 20)},
        {"plain answer of 9 MB without a length", FakeASCServer::generated(qint64(9) << 20, false)},
        {"announced length of 9 MB", FakeASCServer::generated(qint64(9) << 20, true)},
    };
    // Makes sure the fixture has not changed the limits, since the 8 MB in the expected message
    // depends on them.
    EXPECT_EQ(client->transferLimits(), ASCServerInterface::documentLimits);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.set("GET", "/v1/apps/1", c.answer);
        const auto failure = failureOf([&] { client->getDocument(QStringLiteral("/v1/apps/1")); });
        try {
            std::rethrow_exception(failure);
        } catch (const qsw::TransportError& e) {
            EXPECT_TRUE(e.isTooLarge());
            EXPECT_EQ(e.description(), QStringLiteral("The answer was larger than 8 MB."));
        } catch (...) {
            ADD_FAILURE() << "not the size error";
        }
        // Not a failure the request rule repeats.
        EXPECT_TRUE(waits.empty());
    }
    // A document within the limit still reads.
    server.set("GET", "/v1/apps/1",
               FakeASCServer::json(200, QJsonObject{{QStringLiteral("data"), app("1")}}));
    // Read with the same client that has just refused three answers, so an aborted transfer must
    // leave it usable.
    EXPECT_EQ(client->getDocument(QStringLiteral("/v1/apps/1"))
                  .value(QStringLiteral("data"))
                  .toObject()
                  .value(QStringLiteral("id"))
                  .toString(),
              QStringLiteral("1"));
}

TEST_F(ASCServerInterfaceTest, AServerTricklingBytesIsCutOffAtTheDeadline) {
    // A byte every 20 ms passes the idle limit for ever; only the deadline ends the request.
    client->setTransferLimits({ASCServerInterface::documentLimits.maxBodyBytes, 0.3});
    server.set("GET", "/v1/apps/1", FakeASCServer::trickle(std::chrono::milliseconds(20)));
    const auto failure = failureOf([&] { client->getDocument(QStringLiteral("/v1/apps/1")); });
    try {
        std::rethrow_exception(failure);
    } catch (const qsw::TransportError& e) {
        EXPECT_TRUE(e.isTimedOut());
        EXPECT_EQ(e.description(), QStringLiteral("The request took longer than its limit of 0.3 seconds."));
    } catch (...) {
        ADD_FAILURE() << "not the deadline";
    }
}

TEST_F(ASCServerInterfaceTest, AListingLongerThanAnyRealOneStopsAndNamesItsEndpoint) {
    // Every page links to a fresh next one.
    client->setMaxPages(3);
    // Each link has a different cursor, so the check for repeated links does not fire first. The
    // fourth page is never meant to be fetched: it is there so that a client that goes too far
    // gets a valid answer and shows up in the request count.
    for (int page = 1; page <= 4; ++page)
        server.onJSON("GET", "/v1/r", 200,
                      FakeASCServer::page({app(QString::number(page))},
                                          server.nextLink(QStringLiteral("/v1/r?cursor=%1").arg(page))));
    try {
        client->getAllPages(QStringLiteral("/v1/r"));
        ADD_FAILURE() << "an endless listing must fail";
    } catch (const ASCError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Malformed ASC response: /v1/r: more than 3 pages"));
    }
    EXPECT_EQ(server.requests().size(), 3u);

    // Exactly the limit still reads whole.
    orvtest::FakeASCServer local;
    auto paged = makeClient();
    paged->setBaseURL(local.baseURL());
    // Two pages with a limit of two are fine because the second has no next link. The failure
    // depends on a further page being linked, not on the limit being reached.
    paged->setMaxPages(2);
    local.onJSON("GET", "/v1/r", 200,
                 FakeASCServer::page({app("1")}, local.nextLink(QStringLiteral("/v1/r?cursor=1"))));
    local.onJSON("GET", "/v1/r", 200, FakeASCServer::page({app("2")}));
    EXPECT_EQ(paged->getAllPages(QStringLiteral("/v1/r")).size(), 2);
}

TEST_F(ASCServerInterfaceTest, ASalesReportPastItsSizeIsRefusedWhereItArrives) {
    // One byte over the limit for sales reports, which is smaller than the one for documents. The
    // same body would pass as a document, so this also shows that salesReport applies its own
    // limit.
    server.set("GET", "/v1/salesReports",
               FakeASCServer::generated(ASCServerInterface::salesReportLimits.maxBodyBytes + 1, false,
                                        "application/a-gzip"));
    try {
        client->salesReport(QStringLiteral("85000000"), SalesReportKind::sales, QStringLiteral("2024-01-02"));
        ADD_FAILURE() << "an oversize report must fail";
    } catch (const qsw::TransportError& e) {
        EXPECT_TRUE(e.isTooLarge());
        EXPECT_EQ(e.description(), QStringLiteral("The answer was larger than 2 MB."));
    }
    // An oversize report is thrown at once, since asking again would bring the same answer.
    EXPECT_TRUE(waits.empty());
}
