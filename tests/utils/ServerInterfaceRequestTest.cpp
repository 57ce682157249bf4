// Building requests: URL, query, authorisation, bodies and headers, without any network.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "utils/QSWServerInterface.h"
#include "utils/QSWServerInterfaceFormData.h"

namespace {

using qsw::QSWServerInterface;
using Method = QSWServerInterface::HTTPMethod;
using Option = QSWServerInterface::RequestOptions;
using Options = QSWServerInterface::RequestOptionMap;

QString header(const qsw::URLRequest& request, const char* name) {
    return request.value(QString::fromLatin1(name)).value_or(QStringLiteral("<none>"));
}

// The query is a list of pairs, not a map, so the order given is the order in the URL: "q" stays
// ahead of "n".
struct UrlCase {
    const char* name;
    const char* base;  // nullptr: no base URL
    QString endpoint;
    QSWServerInterface::QueryPairs query;
    Options options;
    const char* expected;  // nullptr: no request
};

// An overrideURL stands in place of base and endpoint and keeps its own query. Otherwise
// customBaseURL replaces the client's base, and the endpoint is joined to it with a single slash
// whether or not the base ends in one. Both options count only when they hold a QUrl; given as
// text they are ignored, so a text override with no base yields no request.
TEST(ServerInterfaceRequest, URLFromBaseEndpointOptionsAndQuery) {
    // Encoding depends on the place. In the endpoint "a b/c?d#e" the slash still separates, while
    // space, "?" and "#" become %20, %3F and %23. Escapes made by pathSegment() are kept as they
    // are, so %2F doesn't turn into %252F. In a query value "&", "=" and "+" become %26, %3D and
    // %2B, so "a&b=c" remains one value, and "é" becomes its two UTF-8 bytes, %C3%A9.
    const UrlCase cases[] = {
        {"base path and endpoint",
         "https://api.example/v1",
         "apps/123",
         {},
         {},
         "https://api.example/v1/apps/123"},
        {"base with trailing slash",
         "https://api.example/v1/",
         "apps/123",
         {},
         {},
         "https://api.example/v1/apps/123"},
        {"override keeps its query, pairs join with &",
         "https://api.example/v1",
         "ignored",
         {{"limit", "200"}},
         {{Option::overrideURL, QUrl("https://api.example/v1/apps?cursor=abc")}},
         "https://api.example/v1/apps?cursor=abc&limit=200"},
        {"brackets in a name are encoded",
         "https://api.example/v1",
         "apps",
         {{"filter[app]", "123"}},
         {},
         "https://api.example/v1/apps?filter%5Bapp%5D=123"},
        {"& and = in a value stay data",
         "https://api.example/v1",
         "apps",
         {{"q", "a&b=c"}, {"n", "x y+é"}},
         {},
         "https://api.example/v1/apps?q=a%26b%3Dc&n=x%20y%2B%C3%A9"},
        {"custom base given as text is ignored",
         "https://api.example/v1",
         "apps",
         {},
         {{Option::customBaseURL, QStringLiteral("https://other.example")}},
         "https://api.example/v1/apps"},
        {"custom base URL replaces the base",
         "https://api.example/v1",
         "apps",
         {},
         {{Option::customBaseURL, QUrl("https://other.example/v2")}},
         "https://other.example/v2/apps"},
        {"path characters are encoded, separators kept",
         "https://api.example",
         "a b/c?d#e",
         {},
         {},
         "https://api.example/a%20b/c%3Fd%23e"},
        {"an encoded segment stays one segment",
         "https://api.example/v1",
         "apps/" + QSWServerInterface::pathSegment("a/../b?c"),
         {},
         {},
         "https://api.example/v1/apps/a%2F..%2Fb%3Fc"},
        {"no base, no custom base, no override", nullptr, "apps", {}, {}, nullptr},
        {"override of the wrong kind is ignored",
         nullptr,
         "apps",
         {},
         {{Option::overrideURL, QStringLiteral("https://x.example")}},
         nullptr},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.name);
        QSWServerInterface client;
        if (c.base) client.setBaseURL(QUrl(QString::fromLatin1(c.base)));
        // An empty option map is passed as nullopt, so these cases also cover a call without
        // options.
        const auto request =
            client.makeRequest(c.endpoint, {}, {}, c.query,
                               c.options.isEmpty() ? std::nullopt : std::optional(c.options), Method::get);
        // Leaves the case before the optional is dereferenced below, as there is no request to
        // look at.
        if (!c.expected) {
            EXPECT_FALSE(request.has_value());
            continue;
        }
        ASSERT_TRUE(request.has_value());
        // The encoded form is compared because a decoded URL would hide the difference between %2F
        // and a real slash.
        EXPECT_EQ(request->url().toEncoded(), QByteArray(c.expected));
        EXPECT_EQ(request->httpMethod(), QStringLiteral("GET"));
        // The 90 seconds and the cache policy are what a request gets when the caller sets
        // neither.
        EXPECT_EQ(request->timeoutInterval(), 90.0);
        EXPECT_EQ(request->cachePolicy(), qsw::URLRequest::CachePolicy::reloadIgnoringLocalCacheData);
    }
}

// Dots inside a longer segment stay, as in "id-1.2_~", but a segment that is just "." or ".." is
// escaped, since URL handling would otherwise resolve it as a step in the path. "%" becomes %25,
// so the function takes raw text; passing an already escaped segment would escape it twice.
TEST(ServerInterfaceRequest, PathSegmentEncodesDotSegmentsAndSeparators) {
    EXPECT_EQ(QSWServerInterface::pathSegment(".."), QStringLiteral("%2E%2E"));
    EXPECT_EQ(QSWServerInterface::pathSegment("."), QStringLiteral("%2E"));
    EXPECT_EQ(QSWServerInterface::pathSegment("a/b%c é"), QStringLiteral("a%2Fb%25c%20%C3%A9"));
    EXPECT_EQ(QSWServerInterface::pathSegment("id-1.2_~"), QStringLiteral("id-1.2_~"));
}

// The request's URL, as the caller and the log see it, is what goes on the wire: an escaped dot
// segment stays escaped instead of reading as a path that walks up.
TEST(ServerInterfaceRequest, TheRequestURLKeepsAnEscapedDotSegment) {
    QSWServerInterface client;
    client.setBaseURL(QUrl("https://api.example/v1"));
    for (const char* id : {"..", "."}) {
        SCOPED_TRACE(id);
        // The id is escaped before it is joined in, because makeRequest() can't tell a slash
        // inside an id from a separator.
        const QString segment = QSWServerInterface::pathSegment(QString::fromLatin1(id));
        const auto request = client.makeRequest("apps/" + segment + "/versions", {}, {}, {{"limit", "2"}},
                                                std::nullopt, Method::get);
        ASSERT_TRUE(request.has_value());
        const QString expected = "https://api.example/v1/apps/" + segment + "/versions?limit=2";
        // The bytes for the wire, the QUrl in its different forms and the log line must agree. A
        // dot segment decoded or resolved in one of them would show a different resource from the
        // one requested.
        EXPECT_EQ(request->encodedURL(), expected.toUtf8());
        EXPECT_EQ(request->url().toEncoded(), expected.toUtf8());
        EXPECT_EQ(request->url().toString(), expected);
        EXPECT_EQ(request->url().path(), "/v1/apps/" + segment + "/versions");
        EXPECT_EQ(request->logDescription({qsw::QSWServerInterfaceLogOption::endpoint}),
                  "⬆️ GET: " + expected + "\n");
    }
}

// A token, even an empty one, gives Bearer and wins over user name and password. Basic needs both
// of those; a user name alone sends no header. skipAuthHeader works by being present, as its value
// here is an empty QVariant. Extra headers are applied over the result, so the caller's
// "authorization" replaces the one built from the token.
TEST(ServerInterfaceRequest, AuthorisationHeader) {
    struct Case {
        const char* name;
        // Optionals keep "not set" apart from "set to empty": an empty token still yields "Bearer
        // " with its trailing space.
        std::optional<QString> token, user, password;
        Options options;
        QSWServerInterface::HTTPHeaders extra;
        const char* expected;
    };
    const Case cases[] = {
        {"bearer", QStringLiteral("t0k"), {}, {}, {}, {}, "Bearer t0k"},
        {"empty token still counts", QString(""), {}, {}, {}, {}, "Bearer "},
        {"bearer wins over basic",
         QStringLiteral("t0k"),
         QStringLiteral("u"),
         QStringLiteral("p"),
         {},
         {},
         "Bearer t0k"},
        {"basic",
         {},
         QStringLiteral("user"),
         QStringLiteral("pässword"),
         {},
         {},
         "Basic dXNlcjpww6Rzc3dvcmQ="},
        {"user name alone", {}, QStringLiteral("user"), {}, {}, {}, "<none>"},
        {"skipAuthHeader",
         QStringLiteral("t0k"),
         {},
         {},
         {{Option::skipAuthHeader, QVariant()}},
         {},
         "<none>"},
        {"extra header replaces it",
         QStringLiteral("t0k"),
         {},
         {},
         {},
         {{"authorization", "Custom x"}},
         "Custom x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSWServerInterface client(c.token);
        client.setBasicUsername(c.user);
        client.setBasicPassword(c.password);
        client.setBaseURL(QUrl("https://api.example"));
        // The token came in through the constructor and the user name and password through
        // setters, and all are read when the request is built.
        const auto request = client.makeRequest(
            "x", {}, c.extra, {}, c.options.isEmpty() ? std::nullopt : std::optional(c.options), Method::get);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(header(*request, "Authorization"), QString::fromUtf8(c.expected));
        // Replacing keeps one header under the name, whatever the letter case.
        int count = 0;
        // Names are compared without regard to case because the extra header is spelled
        // "authorization"; storing it beside "Authorization" would send two.
        for (const auto& h : request->allHTTPHeaderFields())
            count += h.first.compare("Authorization", Qt::CaseInsensitive) == 0;
        EXPECT_LE(count, 1);
    }
}

// The payload's type picks the body: bytes go out untouched, maps and JSON objects as compact
// JSON, a form as multipart data. With formEncodeData a map becomes name=value pairs instead. A
// payload that can't be converted still gives a request, but without body and Content-Type.
TEST(ServerInterfaceRequest, Bodies) {
    // The shared pointer lets the test and the payload refer to the same form, so the test can
    // read the form's state after the request is built.
    auto form = std::make_shared<qsw::QSWServerInterfaceFormData>();
    form->addField("a", 1);
    struct Case {
        const char* name;
        QVariant payload;
        Options options;
        QSWServerInterface::HTTPHeaders extra;
        // nullopt means no body at all, which differs from an empty one.
        std::optional<QByteArray> body;
        const char* contentType;
    };
    // Form encoding follows the key order of QVariantMap and escapes both names and values: "a"
    // with "x y" and "b" with 1 give a=x%20y&b=1. It needs a map, so the list case ends with no
    // body. JSON rejects a whole map for one date inside it. A Content-Type among the extra
    // headers replaces the chosen type but leaves the body alone, so "text/plain" still carries
    // {"a":1}.
    const Case cases[] = {
        {"no payload", QVariant(), {}, {}, std::nullopt, "<none>"},
        {"raw bytes go as they are",
         QByteArray("not json \xff"),
         {},
         {},
         QByteArray("not json \xff"),
         "application/json"},
        {"map as compact JSON, slashes escaped",
         QVariantMap{{"b", "x/y"}, {"a", QVariantList{1, true}}},
         {},
         {},
         QByteArray(R"({"a":[1,true],"b":"x\/y"})"),
         "application/json"},
        {"JSON object",
         QJsonObject{{"k", QJsonArray{}}},
         {},
         {},
         QByteArray(R"({"k":[]})"),
         "application/json"},
        {"a bare text has no JSON form", QStringLiteral("text"), {}, {}, std::nullopt, "<none>"},
        {"a date inside has no JSON form",
         QVariantMap{{"d", QDateTime::currentDateTimeUtc()}},
         {},
         {},
         std::nullopt,
         "<none>"},
        {"form-encoded, map order",
         QVariantMap{{"a", "x y"}, {"b", 1}},
         {{Option::formEncodeData, QVariant()}},
         {},
         QByteArray("a=x%20y&b=1"),
         "application/x-www-form-urlencoded"},
        {"form-encoded non-ASCII and delimiters",
         QVariantMap{{"név", "é&=+"}, {"ok", true}},
         {{Option::formEncodeData, QVariant()}},
         {},
         QByteArray("n%C3%A9v=%C3%A9%26%3D%2B&ok=true"),
         "application/x-www-form-urlencoded"},
        {"form-encoded needs a map",
         QVariantList{1},
         {{Option::formEncodeData, QVariant()}},
         {},
         std::nullopt,
         "<none>"},
        {"extra content type wins",
         QVariantMap{{"a", 1}},
         {},
         {{"Content-Type", "text/plain"}},
         QByteArray(R"({"a":1})"),
         "text/plain"},
        {"multipart form", QVariant::fromValue(form), {}, {}, std::nullopt, "multipart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSWServerInterface client;
        client.setBaseURL(QUrl("https://api.example"));
        const auto request =
            client.makeRequest("x", c.payload, c.extra, {},
                               c.options.isEmpty() ? std::nullopt : std::optional(c.options), Method::post);
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->httpMethod(), QStringLiteral("POST"));
        // The multipart case can't list its expectations in the table, since the boundary is made
        // at run time. The header must name the same boundary that the parts use, or a receiver
        // couldn't split the body.
        if (QByteArray(c.contentType) == "multipart") {
            EXPECT_EQ(header(*request, "Content-Type"),
                      "multipart/form-data; boundary=" + form->formBoundary());
            // formData() is read after makeRequest(), because building the request closes the form
            // and so adds the closing delimiter to it.
            EXPECT_EQ(request->httpBody(), form->formData());
            continue;
        }
        EXPECT_EQ(request->httpBody(), c.body);
        EXPECT_EQ(header(*request, "Content-Type"), QString::fromLatin1(c.contentType));
    }
}

// makeRequest() closes an open form and leaves a closed one alone, so the same form can be used
// for another request, such as a repeat of the first. The form's own close() would write the
// delimiter again.
TEST(ServerInterfaceRequest, BuildingClosesAFormOnlyOnce) {
    QSWServerInterface client;
    client.setBaseURL(QUrl("https://api.example"));
    auto open = std::make_shared<qsw::QSWServerInterfaceFormData>();
    open->addField("a", 1);
    const auto first = client.makeRequest("x", QVariant::fromValue(open), {}, {}, std::nullopt, Method::post);
    ASSERT_TRUE(first && first->httpBody());
    EXPECT_TRUE(open->isClosed());
    // The trailing "--" sets the closing delimiter apart from the one that opens a part, so
    // count() below doesn't pick up the field's delimiter.
    const QByteArray closing = "--" + open->formBoundary().toUtf8() + "--";
    EXPECT_TRUE(first->httpBody()->endsWith(closing));
    const auto second =
        client.makeRequest("x", QVariant::fromValue(open), {}, {}, std::nullopt, Method::post);
    ASSERT_TRUE(second && second->httpBody());
    // A second close would make this 2.
    EXPECT_EQ(second->httpBody()->count(closing), 1);
}

TEST(ServerInterfaceRequest, RawValues) {
    // Each option must survive the trip to its raw text and back, which also proves that no two of
    // them share a text.
    for (Option o : {Option::nonMainCompletion, Option::formEncodeData, Option::customBaseURL,
                     Option::overrideURL, Option::skipAuthHeader, Option::none}) {
        EXPECT_EQ(QSWServerInterface::requestOptionFromRawValue(QSWServerInterface::rawValue(o)), o);
    }
    // A text that matches no raw value exactly gives nullopt, not Option::none.
    EXPECT_EQ(QSWServerInterface::requestOptionFromRawValue("NonMainCompletion"), std::nullopt);
    EXPECT_EQ(QSWServerInterface::rawValue(Method::delete_), QStringLiteral("DELETE"));
    EXPECT_EQ(QSWServerInterface::rawValue(Method::patch), QStringLiteral("PATCH"));
}

// The description is assembled by category, and credentials are masked by header name. The three
// masked values share one marker text, so a single search at the end shows that none of them got
// through, while Content-Type stays readable.
TEST(ServerInterfaceRequest, LogDescriptionMasksSecretsAndFollowsTheCategories) {
    using L = qsw::QSWServerInterfaceLogOption;
    qsw::URLRequest request(QUrl("https://api.example/v1/apps"));
    request.setHTTPMethod("POST");
    request.setHTTPBody(QByteArray(R"({"a":1})"));
    request.setValue("Bearer s3cret", "Authorization");
    request.setValue("sid=s3cret", "Cookie");
    // The lower-case name checks that masking ignores letter case; the log still prints the name
    // as it was set.
    request.setValue("Basic s3cret", "proxy-authorization");
    request.setValue("application/json", "Content-Type");

    // nullopt means there is nothing to log: no categories, or only error, which doesn't concern a
    // request. Adding endpoint to error brings the URL line back.
    EXPECT_EQ(request.logDescription({}), std::nullopt);
    EXPECT_EQ(request.logDescription({L::error}), std::nullopt);
    EXPECT_EQ(request.logDescription({L::error, L::endpoint}),
              QStringLiteral("⬆️ POST: https://api.example/v1/apps\n"));
    // Unlike error, any does produce a description, but an empty one with no parts, so callers
    // have to tell nullopt from empty text.
    EXPECT_EQ(request.logDescription({L::any}), QString(""));
    // With the category all, body and headers both appear; headers come in the order they were
    // set.
    const QString all = *request.logDescription({L::all});
    EXPECT_TRUE(all.contains(QStringLiteral("🖊️ BODY: {\"a\":1}\n")));
    EXPECT_TRUE(all.contains(QStringLiteral(
        "📋 HEADERS: [Authorization: <masked>] [Cookie: <masked>] [proxy-authorization: <masked>] "
        "[Content-Type: application/json] \n")));
    EXPECT_FALSE(all.contains(QStringLiteral("s3cret")));
}

// Leaving https for http is refused even on the same host, since the follow-up request would
// travel unencrypted, and a target such as file: is refused as well. Going up to https is allowed,
// as is keeping the scheme while the host or port changes.
TEST(ServerInterfaceRequest, RedirectRule) {
    EXPECT_FALSE(
        QSWServerInterface::isPermittedRedirect(QUrl("https://a.example/x"), QUrl("http://a.example/x")));
    // The upper-case scheme must still count as https; a plain case-sensitive comparison with
    // "https" would let this downgrade pass.
    EXPECT_FALSE(
        QSWServerInterface::isPermittedRedirect(QUrl("HTTPS://a.example/x"), QUrl("http://b.example/")));
    EXPECT_FALSE(
        QSWServerInterface::isPermittedRedirect(QUrl("http://a.example/x"), QUrl("file:///etc/passwd")));
    EXPECT_TRUE(
        QSWServerInterface::isPermittedRedirect(QUrl("http://a.example/x"), QUrl("https://a.example/x")));
    EXPECT_TRUE(
        QSWServerInterface::isPermittedRedirect(QUrl("https://a.example/x"), QUrl("https://b.example/")));
    EXPECT_TRUE(
        QSWServerInterface::isPermittedRedirect(QUrl("http://127.0.0.1:1/"), QUrl("http://127.0.0.1:2/")));
}

}  // namespace
