/*
 * Runs GoogleAnalyticsProvider over real HTTP against a loopback server that plays the token
 * endpoint and the Data API. The fixture holds the scripted answers, the credentials and a fixed
 * clock; a test changes them, calls the provider, then checks the returned rows or error and the
 * requests the server recorded. A fetch first needs an access token, from its cache or from the
 * refresh token, and then sends one report request per metric group and merges the rows by day.
 * Answers are shared between the test and the server's handlers, so the handlers read them under a
 * mutex. The parser is also tested on its own, with hand-built JSON and no server.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <functional>
#include <mutex>

#include "Services/Integrations/GoogleAnalyticsProvider.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"
#include "utils/HTTPError.h"

using namespace orv;

namespace {

// Builds a runReport answer with the date as its one dimension. Values are passed as strings
// because the API sends numbers that way, which also lets a test put in text such as "n/a". Rows
// keep the order given, and nothing checks that a row has as many values as there are headers.
QJsonObject report(const QStringList& headers, const QList<QPair<QString, QStringList>>& rows) {
    QJsonArray headerArray, rowArray;
    for (const QString& name : headers)
        headerArray.append(QJsonObject{{"name", name}, {"type", "TYPE_INTEGER"}});
    for (const auto& [date, values] : rows) {
        QJsonArray metricValues;
        for (const QString& value : values) metricValues.append(QJsonObject{{"value", value}});
        rowArray.append(QJsonObject{{"dimensionValues", QJsonArray{QJsonObject{{"value", date}}}},
                                    {"metricValues", metricValues}});
    }
    return {{"dimensionHeaders", QJsonArray{QJsonObject{{"name", "date"}}}},
            {"metricHeaders", headerArray},
            {"rows", rowArray},
            {"rowCount", rowArray.size()}};
}

// A stand-in for the token endpoint and the Data API on one loopback server, both base URLs
// pointed at it.
class GoogleAnalyticsFetch : public ::testing::Test {
protected:
    // Filled as an aggregate in the order status, body, type. {503, "", "text/plain"} sets all
    // three, while {500, ""} keeps the JSON content type.
    struct Answer {
        int status = 200;
        std::string body;
        std::string type = "application/json";
    };

    // The routes are registered before the server starts. Their handlers capture `this` and look
    // up the answer when a request arrives, so a test can replace an answer after construction and
    // the next request gets the new one.
    GoogleAnalyticsFetch() {
        http.server().Post("/token", http.recording([this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            send(tokenAnswer, res);
        }));
        http.server().Get("/v1beta/accountSummaries",
                          http.recording([this](const httplib::Request&, httplib::Response& res) {
                              std::lock_guard lock(mutex);
                              send(summariesAnswer, res);
                          }));
        // The pattern takes whatever follows properties/, so an unusual property ID still gets an
        // answer and the test can examine the target that was recorded.
        http.server().Post(R"(/v1beta/properties/(.+))",
                           http.recording([this](const httplib::Request&, httplib::Response& res) {
                               std::lock_guard lock(mutex);
                               // Answers are used up in order until one is left, and that one then
                               // repeats. With the two defaults a first fetch gets one per metric
                               // group; a second fetch gets the 7-day report for both requests. A
                               // single scripted answer therefore serves both groups. The list
                               // must never be empty, since front() would then be undefined.
                               send(reportAnswers.size() > 1 ? takeFirst() : reportAnswers.front(), res);
                           }));
        http.start();
        integration.id = QUuid::createUuid();
        integration.providerID = "google-analytics";
        integration.settings = {{"clientID", "client-1.apps"}};
        // The ID has to be set before this line because the keychain account name is derived from
        // it. The token contains & and = so that a request body without form encoding would be
        // noticed.
        keychain.set("refresh&token=1", GoogleAnalyticsProvider::refreshTokenAccount(integration.id));
        tokenAnswer = {200, R"({"access_token": "access-1", "expires_in": 3599, "token_type": "Bearer"})"};
        // The days are listed newest first on purpose for the merge test, which expects them back
        // in ascending order. The second report has no row for May 1.
        reportAnswers = {
            json(report({"activeUsers", "newUsers"}, {{"20240502", {"5", "2"}}, {"20240501", {"3", "1"}}})),
            json(report({"active7DayUsers"}, {{"20240502", {"40"}}}))};
    }

    static Answer json(const QJsonObject& object) {
        return {200, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString()};
    }
    // The caller holds the mutex, because `answer` may refer directly to a fixture member that a
    // test replaces.
    static void send(const Answer& answer, httplib::Response& res) {
        res.status = answer.status;
        res.set_content(answer.body, answer.type);
    }
    // Needs the mutex held and a non-empty list. The answer is copied out before erase destroys
    // the element.
    Answer takeFirst() {
        Answer first = reportAnswers.front();
        reportAnswers.erase(reportAnswers.begin());
        return first;
    }
    // Returns copies in recorded order, counted from the start of the test and not from the last
    // fetch. The target includes the query string.
    std::vector<orvtest::LocalHTTPServer::Recorded> requests(const std::string& prefix) const {
        std::vector<orvtest::LocalHTTPServer::Recorded> found;
        // rfind with position 0 can match only at the very start, so this is a prefix test that
        // doesn't search the rest of the target.
        for (const auto& r : http.requests())
            if (r.target.rfind(prefix, 0) == 0) found.push_back(r);
        return found;
    }
    // Builds a new provider on each call, so changes to `integration` have to be made before it. A
    // test that wants to read or preset the token state must keep one provider in a variable. The
    // clock reads `now` through the fixture, so the provider must not outlive it.
    GoogleAnalyticsProvider provider() {
        return GoogleAnalyticsProvider(integration, keychain, [this] { return now; });
    }
    // Returns the kind of the IntegrationError that `fetch` throws and, if asked, its text. Other
    // exception types pass through to the caller. If nothing is thrown the test is already marked
    // as failed, and the returned kind just satisfies the signature.
    template <class F>
    IntegrationError::Kind failure(F&& fetch, QString* description = nullptr) {
        try {
            fetch();
        } catch (const IntegrationError& e) {
            if (description) *description = e.description();
            return e.kind();
        }
        ADD_FAILURE() << "no IntegrationError";
        return IntegrationError::Kind::unknownProvider;
    }

    // One fetch per case, with the case's answer scripted by `script`: the error kind and text.
    struct FailureCase {
        const char* name;
        Answer answer;
        IntegrationError::Kind kind;
        const char* text;
    };
    // `script` decides which endpoint gives the case's answer, so the same loop serves token and
    // report failures.
    void expectFailures(const std::vector<FailureCase>& cases,
                        const std::function<void(const Answer&)>& script) {
        for (const FailureCase& c : cases) {
            SCOPED_TRACE(c.name);
            {
                // The lock ends with this block, before the fetch. Held any longer, the handler
                // would wait for the mutex while the fetch waits for the handler's answer.
                std::lock_guard lock(mutex);
                script(c.answer);
            }
            QString text;
            EXPECT_EQ(failure([&] { provider().fetchDailyRows("1", "2024-05-01", "2024-05-02"); }, &text),
                      c.kind);
            EXPECT_EQ(text, QString::fromUtf8(c.text));
        }
    }

    // Must be declared before the two overrides below, since members are initialised in
    // declaration order and both ask the server for its URL. That happens before the constructor
    // body calls start().
    orvtest::LocalHTTPServer http;
    orvtest::ScopedEnv oauthBase{GoogleAnalyticsProvider::oauthOverrideVariable,
                                 http.url().toString().toUtf8()};
    orvtest::ScopedEnv dataBase{GoogleAnalyticsProvider::dataAPIOverrideVariable,
                                http.url().toString().toUtf8()};
    std::mutex mutex;
    Answer tokenAnswer;
    std::vector<Answer> reportAnswers;
    Answer summariesAnswer;
    Integration integration;
    KeychainStore keychain{KeychainStore::apiKeys(std::make_shared<KeychainMemoryBackend>())};
    // A fixed time makes expiry checks exact: a token with 3599 seconds to live must expire at
    // precisely now plus 3599.
    QDateTime now = QDateTime(QDate(2024, 5, 3), QTime(9, 0), Qt::UTC);
};

TEST_F(GoogleAnalyticsFetch, TwoReportRequestsMergedByDayWithOneTokenRequest) {
    auto ga = provider();
    const QList<IntegrationDailyRow> rows = ga.fetchDailyRows("123456", "2014-05-05", "2024-05-02");
    // May 2 joins values from both reports. May 1 is absent from the second one, so it has no
    // active7DayUsers entry at all, not a 0.
    EXPECT_EQ(rows, (QList<IntegrationDailyRow>{
                        {"2024-05-01", {{"activeUsers", 3}, {"newUsers", 1}}},
                        {"2024-05-02", {{"activeUsers", 5}, {"newUsers", 2}, {"active7DayUsers", 40}}},
                    }));

    const auto token = requests("/token");
    ASSERT_EQ(token.size(), 1u);
    const QUrlQuery form(QString::fromStdString(token[0].body));
    EXPECT_EQ(form.queryItemValue("grant_type"), "refresh_token");
    // Full decoding is needed to turn %26 and %3D back into & and =. Had the body carried a raw &,
    // the form would split there and this value would be just "refresh".
    EXPECT_EQ(form.queryItemValue("refresh_token", QUrl::FullyDecoded), "refresh&token=1");
    EXPECT_EQ(form.queryItemValue("client_id"), "client-1.apps");
    EXPECT_EQ(token[0].headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
    EXPECT_EQ(token[0].headers.count("Authorization"), 0u);

    const auto reports = requests("/v1beta/properties/");
    ASSERT_EQ(reports.size(), 2u) << "a ten-year range is asked once per group, not in slices";
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].target, "/v1beta/properties/123456:runReport");
        EXPECT_EQ(reports[i].headers.find("Authorization")->second, "Bearer access-1");
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(reports[i].body)).object();
        EXPECT_EQ(body["dateRanges"],
                  (QJsonArray{QJsonObject{{"startDate", "2014-05-05"}, {"endDate", "2024-05-02"}}}));
        EXPECT_EQ(body["dimensions"], (QJsonArray{QJsonObject{{"name", "date"}}}));
        // Ten years of daily rows come to about 3,650, far below this limit, so one answer can
        // hold the whole range.
        EXPECT_EQ(body["limit"].toInt(), 100000);
        QStringList asked;
        for (const QJsonValue& m : body["metrics"].toArray()) asked << m["name"].toString();
        // Ties request i to metric group i, including the order of the names. The size assertion
        // above keeps the index within the two expected groups.
        EXPECT_EQ(asked, GoogleAnalyticsProvider::metricGroups()[int(i)]);
    }
    // The full lifetime is stored. The sixty-second margin is applied when the token is used, as
    // the next test shows.
    EXPECT_EQ(ga.tokenState().expiry, now.addSecs(3599));
}

// Checks both sides of the margin: with 61 seconds left the cached token is sent, with 59 it is
// replaced. Exactly 60 is not covered.
TEST_F(GoogleAnalyticsFetch, ACachedTokenIsUsedUntilSixtySecondsBeforeItsExpiry) {
    auto ga = provider();
    ga.setTokenState({QString("cached"), now.addSecs(61)});
    ga.fetchDailyRows("1", "2024-05-01", "2024-05-02");
    EXPECT_TRUE(requests("/token").empty());
    EXPECT_EQ(requests("/v1beta/")[0].headers.find("Authorization")->second, "Bearer cached");

    ga.setTokenState({QString("cached"), now.addSecs(59)});
    ga.fetchDailyRows("1", "2024-05-01", "2024-05-02");
    // The count covers both fetches, so 1 means the request came from the second. The report rows
    // don't matter here; both requests of that fetch get the one answer left in the list.
    EXPECT_EQ(requests("/token").size(), 1u);
    EXPECT_EQ(ga.tokenState().accessToken, "access-1");
}

TEST_F(GoogleAnalyticsFetch, MissingCredentialsFailBeforeAnyRequest) {
    QString text;
    integration.settings.clear();
    EXPECT_EQ(failure([&] { provider().fetchDailyRows("1", "2024-05-01", "2024-05-02"); }, &text),
              IntegrationError::Kind::missingCredential);
    EXPECT_EQ(text, QString::fromUtf8(
                        "This integration is missing its “OAuth client ID”. Re-connect it in Settings."));

    // The settings are still empty, so both credentials are missing now, and the message must name
    // the sign-in.
    keychain.deleteItem(GoogleAnalyticsProvider::refreshTokenAccount(integration.id));
    EXPECT_EQ(failure([&] { provider().fetchDailyRows("1", "2024-05-01", "2024-05-02"); }, &text),
              IntegrationError::Kind::missingCredential);
    EXPECT_TRUE(text.contains(QString::fromUtf8("“Google sign-in”")));
    // The record covers both attempts above, so neither of them reached even the token endpoint.
    EXPECT_TRUE(http.requests().empty());
}

// A refusal is notAuthorized whatever its status, even 503. Its text comes from error_description,
// else from the error code, else from the HTTP status. A 200 that can't be used is
// malformedResponse instead.
TEST_F(GoogleAnalyticsFetch, TokenEndpointRefusalsAndUnusableAnswers) {
    expectFailures(
        {
            {"refused with a description",
             {400,
              R"({"error": "invalid_grant", "error_description": "Token has been expired or revoked."})"},
             IntegrationError::Kind::notAuthorized,
             "The integration isn’t authorized: Token has been expired or revoked."},
            {"refused with a code only",
             {401, R"({"error": "invalid_client"})"},
             IntegrationError::Kind::notAuthorized,
             "The integration isn’t authorized: invalid_client"},
            {"refused without a body",
             {503, "", "text/plain"},
             IntegrationError::Kind::notAuthorized,
             "The integration isn’t authorized: HTTP 503"},
            {"not JSON",
             {200, "<html>", "text/html"},
             IntegrationError::Kind::malformedResponse,
             "Unexpected response from the integration: token endpoint returned non-JSON"},
            {"no access token",
             {200, R"({"expires_in": 3600})"},
             IntegrationError::Kind::malformedResponse,
             "Unexpected response from the integration: token response without access_token"},
        },
        [&](const Answer& answer) { tokenAnswer = answer; });
    // Has to stand before the successful fetch below, which does send report requests. Up to here
    // the five failed cases must have sent none.
    EXPECT_TRUE(requests("/v1beta/").empty());

    // Without "expires_in" a token lives an hour.
    tokenAnswer = {200, R"({"access_token": "a"})"};
    auto ga = provider();
    ga.fetchDailyRows("1", "2024-05-01", "2024-05-02");
    EXPECT_EQ(ga.tokenState().expiry, now.addSecs(3600));
}

// The HTTP code alone doesn't decide the kind. A 400 with status PERMISSION_DENIED is
// notAuthorized, while a 403 with the same status but the reason SERVICE_DISABLED is
// providerRefused.
TEST_F(GoogleAnalyticsFetch, RefusedReportRequestsAreMappedOthersPassUnchanged) {
    const auto googleError = [](int code, const char* status, const char* message, const char* reason) {
        QJsonObject error{{"code", code}, {"status", status}, {"message", message}};
        // Without a reason the "details" key is left out entirely, so those cases also cover an
        // error object that lacks it.
        if (reason) error["details"] = QJsonArray{QJsonObject{{"reason", reason}}};
        return Answer{code, QJsonDocument(QJsonObject{{"error", error}}).toJson().toStdString()};
    };
    expectFailures(
        {
            {"permission",
             googleError(403, "PERMISSION_DENIED", "User does not have sufficient permissions.", nullptr),
             IntegrationError::Kind::notAuthorized,
             "The integration isn’t authorized: User does not have sufficient permissions."},
            // An API that is off in the user's project: Google's own words, nothing added.
            {"API off",
             googleError(403, "PERMISSION_DENIED", "Analytics Data API has not been used.",
                         "SERVICE_DISABLED"),
             IntegrationError::Kind::providerRefused, "Analytics Data API has not been used."},
            {"other status", googleError(400, "INVALID_ARGUMENT", "Bad date.", nullptr),
             IntegrationError::Kind::providerRefused, "Bad date."},
            {"400 permission", googleError(400, "PERMISSION_DENIED", "No.", nullptr),
             IntegrationError::Kind::notAuthorized, "The integration isn’t authorized: No."},
            {"rate",
             googleError(429, "RESOURCE_EXHAUSTED", "Exhausted property tokens.", "RATE_LIMIT_EXCEEDED"),
             IntegrationError::Kind::providerRefused, "Exhausted property tokens."},
            {"token", googleError(401, "UNAUTHENTICATED", "Invalid Credentials", nullptr),
             IntegrationError::Kind::notAuthorized, "The integration isn’t authorized: Invalid Credentials"},
        },
        [&](const Answer& answer) { reportAnswers = {answer}; });

    // The first group's rows are dropped when the second request fails; a plain 500 is the HTTP error.
    reportAnswers = {json(report({"activeUsers"}, {{"20240501", {"1"}}})), {500, ""}, {500, ""}};
    // The first request takes the good report and the second a 500; the last 500 stays in place
    // for any further request. failure() can't be used here because it doesn't catch HTTPError.
    try {
        provider().fetchDailyRows("1", "2024-05-01", "2024-05-02");
        ADD_FAILURE();
    } catch (const IntegrationError&) {
        ADD_FAILURE() << "mapped";
    } catch (const qsw::HTTPError& e) {
        EXPECT_EQ(e.statusCode(), 500);
    }

    // A 200 with an empty body is an error, not a report without rows.
    reportAnswers = {{200, ""}};
    QString text;
    EXPECT_EQ(failure([&] { provider().fetchDailyRows("1", "2024-05-01", "2024-05-02"); }, &text),
              IntegrationError::Kind::malformedResponse);
    EXPECT_EQ(text, "Unexpected response from the integration: runReport returned no body");
}

TEST_F(GoogleAnalyticsFetch, ThePropertyIdIsOnePathSegment) {
    // The slashes, the question mark and the equals sign must arrive percent-encoded. Sent raw,
    // the question mark would start a query and :runReport would no longer be part of the path.
    provider().fetchDailyRows("12/../../token?x=", "2024-05-01", "2024-05-02");
    const auto reports = requests("/v1beta/properties/");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].target, "/v1beta/properties/12%2F..%2F..%2Ftoken%3Fx%3D:runReport");
}

TEST(GoogleAnalyticsReport, ParsesRowsDatesAndValues) {
    const QStringList asked = {"activeUsers", "newUsers"};
    // Headers in another order than asked name the values.
    auto parsed = GoogleAnalyticsProvider::parseReport(
        report({"newUsers", "activeUsers"}, {{"20240301", {"2", "12.5"}},
                                             {"2024-03-02", {"1", "1"}},
                                             {"2024030", {"1", "1"}},
                                             {"2024O303", {"1", "1"}},
                                             {"20240304", {"n/a", "7"}}}),
        asked);
    // Two of five rows remain. A date must be eight digits, which rules out the dashed one, the
    // seven-digit one and the one with a letter O. The "n/a" row stays but loses that single
    // value, so March 4 has activeUsers 7 and no newUsers.
    ASSERT_EQ(parsed.size(), 2);
    EXPECT_EQ(parsed[0].first, "2024-03-01");
    EXPECT_EQ(parsed[0].second, (QMap<QString, double>{{"newUsers", 2}, {"activeUsers", 12.5}}));
    EXPECT_EQ(parsed[1].first, "2024-03-04");
    EXPECT_EQ(parsed[1].second, (QMap<QString, double>{{"activeUsers", 7}}));

    // Without usable headers the asked names stand; rows that are no objects or lack values are kept
    // or skipped as they can be read.
    QJsonObject answer = report({}, {{"20240301", {"3"}}});
    // With no header names, values are matched to the asked names by position: the lone "3"
    // becomes activeUsers and newUsers stays absent.
    answer.remove("metricHeaders");
    QJsonArray rows = answer["rows"].toArray();
    rows.append(QJsonObject{{"dimensionValues", QJsonArray{QJsonObject{{"value", "20240302"}}}}});
    rows.append(QJsonObject{{"dimensionValues", QJsonArray{}}});
    rows.append("row");
    // toArray() returned a copy, so the extended rows must be written back to reach the parser.
    answer["rows"] = rows;
    parsed = GoogleAnalyticsProvider::parseReport(answer, asked);
    // March 2 has a date but no metricValues and is kept with an empty map. The row without a
    // dimension value and the plain string have no date and are skipped.
    ASSERT_EQ(parsed.size(), 2);
    EXPECT_EQ(parsed[0].second, (QMap<QString, double>{{"activeUsers", 3}}));
    EXPECT_TRUE(parsed[1].second.isEmpty());
    EXPECT_TRUE(GoogleAnalyticsProvider::parseReport({{"rows", "none"}}, asked).isEmpty());
}

TEST_F(GoogleAnalyticsFetch, ListsTheFirstPageOfPropertiesWithTheirAccounts) {
    // Covers each fallback: the "properties/" prefix is cut off, and "789" without it is taken as
    // is; a property with no display name shows its ID; an account with no name gives nullopt; an
    // entry without "property" is left out.
    summariesAnswer = json(QJsonObject{
        {"accountSummaries",
         QJsonArray{
             QJsonObject{{"displayName", "Acme"},
                         {"propertySummaries",
                          QJsonArray{QJsonObject{{"property", "properties/123"}, {"displayName", "Tide"}},
                                     QJsonObject{{"property", "properties/456"}},
                                     QJsonObject{{"displayName", "no resource name"}}}}},
             QJsonObject{{"propertySummaries", QJsonArray{QJsonObject{{"property", "789"}}}}}}},
        {"nextPageToken", "more"}});
    const QList<IntegrationResource> resources = provider().listResources();
    EXPECT_EQ(resources, (QList<IntegrationResource>{{"123", "Tide", QString("Acme")},
                                                     {"456", "456", QString("Acme")},
                                                     {"789", "789", std::nullopt}}));
    const auto listed = requests("/v1beta/accountSummaries");
    // The answer offered a nextPageToken, so a single request shows that no second page is
    // fetched.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].target, "/v1beta/accountSummaries?pageSize=200");
    EXPECT_EQ(listed[0].headers.find("Authorization")->second, "Bearer access-1");

    summariesAnswer = {
        403,
        QJsonDocument(
            QJsonObject{
                {"error", QJsonObject{{"code", 403},
                                      {"status", "PERMISSION_DENIED"},
                                      {"message", "Admin API is off."},
                                      {"details", QJsonArray{QJsonObject{{"reason", "SERVICE_DISABLED"}}}}}}})
            .toJson()
            .toStdString()};
    QString text;
    // The listing maps a disabled API just as report requests do: providerRefused, with the
    // server's message unchanged.
    EXPECT_EQ(failure([&] { provider().listResources(); }, &text), IntegrationError::Kind::providerRefused);
    EXPECT_EQ(text, "Admin API is off.");
}

}  // namespace
