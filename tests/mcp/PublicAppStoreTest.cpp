// The public App Store tools against a local stand-in for Apple's public services (a real HTTP server
// on 127.0.0.1 named by ORVENNA_APPSTORE_BASE_URL): argument readers, addresses, the answer cache,
// the failure messages and the shaping of search, lookup and review-feed answers.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <map>
#include <mutex>

#include "mcp/MCPToolError.h"
#include "mcp/PublicAppStore.h"
#include "support/LocalHTTPServer.h"

namespace {

using orv::BlockingGet;
using orv::mcp::PublicAppStore;

QJsonObject app(qint64 id, const QJsonObject& extra = {}) {
    QJsonObject result{
        {"wrapperType", "software"}, {"kind", "software"}, {"trackId", id}, {"trackName", "App"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) result.insert(it.key(), it.value());
    return result;
}
// Wraps the entries in the {"results": [...]} envelope that both /search and /lookup answer with;
// an empty list stands for "nothing found".
QByteArray results(const QJsonArray& list) {
    return QJsonDocument(QJsonObject{{"results", list}}).toJson();
}

class PublicAppStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        http.server().Get(
            ".*", http.recording([this](const httplib::Request& request, httplib::Response& response) {
                // The handler runs on a server thread while the test's thread may be changing
                // `answers`, so both sides take the same mutex.
                std::lock_guard lock(mutex);
                // The path leaves out the query, so one "/lookup" reply serves any set of IDs and
                // any storefront. Tests that care about the query compare the recorded `target`
                // instead.
                const std::string path = request.path;
                const auto it = answers.find(path);
                // A path without a canned reply gets 404. The review tests rely on this: a wrongly
                // built feed address fails, and page 4 is refused without being set up.
                if (it == answers.end()) {
                    response.status = 404;
                    return;
                }
                response.status = it->second.first;
                response.set_content(it->second.second.toStdString(), "application/json");
            }));
        http.start();
        // Set after start(), when the server's address can be asked for, and before any test body
        // builds an App Store address.
        qputenv("ORVENNA_APPSTORE_BASE_URL", http.url("/").toString().toUtf8());
        get = [this](const QUrl& url) {
            // A fresh cached body returns as a success without reaching the server, so the request
            // count stays the same on a cache hit.
            if (const auto body = cache.fresh(url)) return BlockingGet::Result::ok(*body);
            return BlockingGet::get(url, true, BlockingGet::Schemes::httpsOrLoopbackHTTP);
        };
        // Storing is kept apart from fetching because `get` can't tell whether a body is complete.
        // The tools call this themselves once they have judged the answer worth keeping.
        remember = [this](const QUrl& url, const QByteArray& body) { cache.store(url, body); };
    }
    // The variable belongs to the whole process; left set, it would point later tests at a server
    // that is gone.
    void TearDown() override { qunsetenv("ORVENNA_APPSTORE_BASE_URL"); }

    void answer(const std::string& path, int status, const QByteArray& body) {
        std::lock_guard lock(mutex);
        answers[path] = {status, body};
    }
    // Runs a call that must throw ToolError and hands back its message for comparison. Any other
    // exception passes through and fails the test.
    QString refusal(const std::function<void()>& call) {
        try {
            call();
        } catch (const orv::mcp::ToolError& e) {
            return e.message();
        }
        // ADD_FAILURE is used because the fatal gtest macros can't be used in a function that
        // returns a value. The empty string returned next then fails the caller's comparison too.
        ADD_FAILURE() << "no refusal";
        return {};
    }
    size_t requestCount() const { return http.requests().size(); }

    orvtest::LocalHTTPServer http;
    std::mutex mutex;
    std::map<std::string, std::pair<int, QByteArray>> answers;  // guarded by mutex
    // A fixed start time that moves when a test assigns to it, so expiry is tested without
    // waiting.
    QDateTime clock = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    // The lambda reads `clock` at each call rather than copying it, so advancing the member ages
    // the entries already stored.
    PublicAppStore::AnswerCache cache{[this] { return clock; }};
    PublicAppStore::Get get;
    PublicAppStore::Remember remember;
};

TEST_F(PublicAppStoreTest, ArgumentReaders) {
    using Args = QJsonObject;
    // The code is trimmed and lowercased: " GB\t" becomes "gb". `isDefault` records whether the
    // caller chose the storefront, which later changes the wording of a refusal.
    EXPECT_EQ(PublicAppStore::storefront(Args{{"country", " GB\t"}}, "us").code, "gb");
    EXPECT_FALSE(PublicAppStore::storefront(Args{{"country", " GB\t"}}, "us").isDefault);
    // A blank value counts as not given, so the fallback "fr" is used and marked as the default.
    EXPECT_TRUE(PublicAppStore::storefront(Args{{"country", "  "}}, "fr").isDefault);
    EXPECT_EQ(PublicAppStore::storefront(Args{{"country", "  "}}, "fr").code, "fr");
    // Three letters, a letter with a digit, and a single accented letter. The last takes two bytes
    // in UTF-8, so a check that counted bytes would let its length pass.
    for (const QString bad : {"USA", "u1", "\u00E9"})
        EXPECT_EQ(
            refusal([&] {
                PublicAppStore::storefront(Args{{"country", bad}}, "us");
            }),
            "\u201Ccountry\u201D must be a two-letter storefront code such as us, gb or de; got \u201C" +
                bad + "\u201D.");
    EXPECT_EQ(refusal([&] {
                  PublicAppStore::storefront(Args{{"country", 1}}, "us");
              }),
              "\u201Ccountry\u201D must be a string.");

    // JSON numbers are doubles, so 5.0 counts as the whole number 5. An explicit null reads as
    // absent and gives the default, 10.
    EXPECT_EQ(PublicAppStore::wholeNumberArgument(Args{{"limit", 5.0}}, "limit", 10, 1, 50), 5);
    EXPECT_EQ(PublicAppStore::wholeNumberArgument(Args{{"limit", QJsonValue::Null}}, "limit", 10, 1, 50), 10);
    // A fraction, a numeric string, a boolean, and the values just outside each end of 1 to 50.
    // None is rounded, converted or clamped; all get the same message.
    for (const QJsonValue& bad :
         {QJsonValue(5.5), QJsonValue("5"), QJsonValue(true), QJsonValue(0), QJsonValue(51)})
        EXPECT_EQ(refusal([&] {
                      PublicAppStore::wholeNumberArgument(Args{{"limit", bad}}, "limit", 10, 1, 50);
                  }),
                  "\u201Climit\u201D must be a whole number from 1 to 50.");
    EXPECT_FALSE(PublicAppStore::flagArgument(Args{{"full", QJsonValue::Null}}, "full"));
    // Neither 1 nor "true" is converted to a boolean, although null above reads as false.
    for (const QJsonValue& bad : {QJsonValue(1), QJsonValue("true")})
        EXPECT_EQ(refusal([&] {
                      PublicAppStore::flagArgument(Args{{"full", bad}}, "full");
                  }),
                  "\u201Cfull\u201D must be true or false.");

    // A string, a number and a padded string that name the same app collapse to one ID, so it is
    // asked for once.
    EXPECT_EQ(PublicAppStore::requestedAppIDs(Args{{"appIds", QJsonArray{"123", 123, " 123"}}}),
              QStringList{"123"});
    // An empty `appIds` gives way to `appId`, and the number 42 becomes text. Without `appId`, the
    // same empty list is refused in the table below.
    EXPECT_EQ(PublicAppStore::requestedAppIDs(Args{{"appIds", QJsonArray{}}, {"appId", 42}}),
              QStringList{"42"});
    // The eleven IDs are all different, so dropping repeats can't bring the list back under the
    // limit of 10.
    QJsonArray eleven;
    for (int i = 1; i <= 11; ++i) eleven.append(QString::number(i));
    // The second case holds full-width digits, which Unicode classes as digits but which are not
    // the ASCII ones an ID is made of. The last two keep an empty list apart from a null, which
    // counts as missing.
    const std::pair<Args, QString> bad[] = {
        {Args{{"appIds", QJsonArray{"1", "12a"}}},
         "App IDs are the numeric App Store IDs app_store_search returns; got \u201C12a\u201D."},
        {Args{{"appIds", QJsonArray{"\uFF11\uFF12"}}},
         "App IDs are the numeric App Store IDs app_store_search returns; got \u201C\uFF11\uFF12\u201D."},
        {Args{{"appIds", eleven}}, "At most 10 apps per call; got 11."},
        {Args{{"appIds", QJsonArray{}}}, "\u201CappIds\u201D is empty."},
        {Args{{"appIds", QJsonValue::Null}}, "Missing required argument \u201CappIds\u201D."},
    };
    for (const auto& [arguments, message] : bad)
        EXPECT_EQ(refusal([&] { PublicAppStore::requestedAppIDs(arguments); }), message);
}

TEST_F(PublicAppStoreTest, SearchEncodesTheTermMarksTrackedAppsAndCachesCompleteAnswers) {
    // Three entries: an app with ratings, an artist that must be left out, and a Mac app whose
    // average of 4.0 rests on no ratings at all.
    answer("/search", 200,
           results({app(1, {{"userRatingCount", 12},
                            {"averageUserRating", 4.5678},
                            {"version", "2.0"},
                            {"currentVersionReleaseDate", "2025-02-03T08:00:00Z"}}),
                    QJsonObject{{"wrapperType", "artist"}, {"artistId", 9}},
                    app(2, {{"kind", "mac-software"}, {"userRatingCount", 0}, {"averageUserRating", 4.0}})}));
    // The term has outer whitespace and the platform has mixed case, to show that both are
    // normalized before the address is built. The set {"2"} names the tracked app.
    const QJsonObject found = PublicAppStore::search(
        {{"term", " c++ notes\n"}, {"country", "de"}, {"platform", "iPad"}}, {"2"}, get, remember);
    // Each plus sign must go out as %2B, because servers commonly read a bare "+" in a query as a
    // space. The limit of 10 is the default, as none was passed.
    EXPECT_EQ(http.requests().back().target,
              "/search?term=c%2B%2B%20notes&country=de&entity=iPadSoftware&limit=10");
    EXPECT_EQ(found["term"], "c++ notes");
    EXPECT_EQ(found["platform"], "ipad");
    const QJsonArray list = found["results"].toArray();
    ASSERT_EQ(list.size(), 2);
    // Comparing the whole object also catches extra keys. Fields the store left out appear as null
    // rather than vanishing, 4.5678 is rounded to 4.57, and the release time is cut to its date.
    EXPECT_EQ(list[0].toObject(), (QJsonObject{{"appId", "1"},
                                               {"name", "App"},
                                               {"developer", QJsonValue::Null},
                                               {"platform", "iOS"},
                                               {"genre", QJsonValue::Null},
                                               {"price", QJsonValue::Null},
                                               {"averageRating", 4.57},
                                               {"ratingCount", 12},
                                               {"version", "2.0"},
                                               {"lastUpdated", "2025-02-03"},
                                               {"firstReleased", QJsonValue::Null},
                                               {"tracked", false},
                                               {"position", 1}}));
    // Positions count the apps kept: this one is third in the raw answer but second in the list,
    // since the artist was dropped.
    EXPECT_EQ(list[1].toObject()["position"], 2);
    EXPECT_EQ(list[1].toObject()["platform"], "macOS");
    // With a rating count of 0 the average means nothing, so 4.0 is replaced by null while the
    // count itself stays 0.
    EXPECT_EQ(list[1].toObject()["averageRating"], QJsonValue::Null);
    EXPECT_EQ(list[1].toObject()["ratingCount"], 0);
    EXPECT_EQ(list[1].toObject()["tracked"], true);

    const size_t before = requestCount();
    // The clean spelling leads to the same address as the padded one above, so it finds the stored
    // answer. The tracked set differs but plays no part in the request.
    PublicAppStore::search({{"term", "c++ notes"}, {"country", "de"}, {"platform", "ipad"}}, {}, get,
                           remember);
    EXPECT_EQ(requestCount(), before);  // served from the cache
    // The lifetime excludes its end: an answer exactly 600 seconds old is already stale and is
    // fetched again.
    clock = clock.addSecs(600);
    PublicAppStore::search({{"term", "c++ notes"}, {"country", "de"}, {"platform", "ipad"}}, {}, get,
                           remember);
    EXPECT_EQ(requestCount(), before + 1);

    answer("/search", 200, results({}));
    EXPECT_EQ(PublicAppStore::search({{"term", "nothing"}}, {}, get, remember)["results"].toArray(),
              QJsonArray());
    // The total of three is the refetch after expiry plus one request for each of the two
    // "nothing" searches.
    PublicAppStore::search({{"term", "nothing"}}, {}, get, remember);
    EXPECT_EQ(requestCount(), before + 3);  // an empty answer is never remembered

    // Platform ignores case but is not trimmed, so " ipad" is refused just like an unknown name.
    for (const QString platform : {" ipad", "watch"})
        EXPECT_EQ(refusal([&] {
                      PublicAppStore::search({{"term", "x"}, {"platform", platform}}, {}, get, remember);
                  }),
                  "\u201Cplatform\u201D must be one of: ipad, iphone, mac.");
    EXPECT_EQ(refusal([&] {
                  PublicAppStore::search({{"term", " \n"}}, {}, get, remember);
              }),
              "Missing required argument \u201Cterm\u201D.");
}

TEST_F(PublicAppStoreTest, AppDetailsInRequestOrderWithNotFoundAndCuts) {
    // Exactly the length a description may have before it is cut. The extra "b" makes it 1001
    // characters, so the short form ends in an ellipsis and sets `truncated`.
    const QString thousand(1000, QChar('a'));
    answer("/lookup", 200,
           results({app(1, {{"kind", "mac-software"},
                            {"description", thousand + "b"},
                            {"releaseNotes", "short"},
                            {"fileSizeBytes", "123456789"},
                            {"screenshotUrls", QJsonArray{"x", "y"}},
                            {"genres", QJsonArray{"Productivity"}},
                            {"contentAdvisoryRating", "4+"}})}));
    const QJsonObject partial =
        PublicAppStore::app({{"appIds", QJsonArray{"3", "1"}}, {"country", "us"}}, {}, get, remember);
    // The IDs go out in the order given, with the comma encoded as %2C.
    EXPECT_EQ(http.requests().back().target, "/lookup?id=3%2C1&country=us");
    // App 3 was asked for but is missing from the reply, so it is listed here instead of failing
    // the call, and `apps` starts with app 1.
    EXPECT_EQ(partial["notFound"].toArray(), QJsonArray{"3"});
    const QJsonObject one = partial["apps"].toArray()[0].toObject();
    EXPECT_EQ(one["description"].toString(), thousand + "\u2026");
    EXPECT_EQ(one["truncated"], true);
    // Megabytes are decimal and rounded: 123456789 / 1000000 = 123.46, shown as 123. The size
    // arrives as a string here and as a number further down.
    EXPECT_EQ(one["sizeMB"], 123);
    EXPECT_EQ(one["contentRating"], "4+");
    // The general screenshot list is counted under the app's own platform, so a Mac app has a
    // "mac" key and no "iPhone" one.
    EXPECT_EQ(one["screenshotCounts"].toObject(), (QJsonObject{{"mac", 2}, {"iPad", 0}, {"appleTV", 0}}));
    EXPECT_EQ(one["currentVersionRating"].toObject(),
              (QJsonObject{{"averageRating", QJsonValue::Null}, {"ratingCount", QJsonValue::Null}}));
    const size_t before = requestCount();
    const QJsonObject whole = PublicAppStore::app(
        {{"appIds", QJsonArray{"3", "1"}}, {"country", "us"}, {"full", true}}, {}, get, remember);
    EXPECT_EQ(requestCount(), before + 1);  // an answer missing an ID is asked again
    EXPECT_FALSE(whole["apps"].toArray()[0].toObject().contains("truncated"));

    // The reply lists app 2 before app 1, so the checks below show that the result follows the
    // request and not the reply.
    answer("/lookup", 200, results({app(2, {{"fileSizeBytes", 1500000}}), app(1)}));
    const QJsonObject both = PublicAppStore::app({{"appIds", QJsonArray{"1", "2"}}}, {}, get, remember);
    EXPECT_FALSE(both.contains("notFound"));
    EXPECT_EQ(both["apps"].toArray()[0].toObject()["appId"], "1");
    // 1500000 bytes is 1.5 MB, and the half rounds up to 2.
    EXPECT_EQ(both["apps"].toArray()[1].toObject()["sizeMB"], 2);
    EXPECT_EQ(both["apps"].toArray()[0].toObject()["screenshotCounts"].toObject()["iPhone"], 0);
}

// Calls details() directly, without a server. A size of 1e300 bytes is still 1e294 MB, beyond any
// integer type, and converting such a double to an integer is undefined in C++, so the result must
// be null.
TEST(PublicAppStoreDetails, SizeInMegabytesOnlyWhenAWholeNumberHoldsIt) {
    const struct {
        QJsonValue bytes;
        QJsonValue sizeMB;
    } cases[] = {
        {1500000, 2},
        {"123456789", 123},
        {1e300, QJsonValue::Null},
        {"1e300", QJsonValue::Null},
        {-1e300, QJsonValue::Null},
        {"many", QJsonValue::Null},
    };
    for (const auto& c : cases) {
        const QJsonObject shown = PublicAppStore::details(app(1, {{"fileSizeBytes", c.bytes}}), {}, false);
        // The value is put in an array because QJsonDocument takes just an object or an array at
        // the top level.
        EXPECT_EQ(shown["sizeMB"], c.sizeMB) << QJsonDocument(QJsonArray{c.bytes}).toJson().toStdString();
    }
}

TEST_F(PublicAppStoreTest, FailuresBecomeMessages) {
    struct Case {
        int status;
        // Whether the storefront came from the default. It picks the hint: a defaulted one is
        // explained as the computer's region, a chosen one is to be checked for a typing mistake.
        bool defaulted;
        QString message;
    } cases[] = {
        {404, true,
         "The App Store turned the request down (HTTP 404). The storefront \u201Cgb\u201D is this "
         "computer\u2019s "
         "region; pass `country` to pick another. An app ID it doesn\u2019t know can cause this too."},
        {400, false,
         "The App Store turned the request down (HTTP 400). Check that \u201Cgb\u201D is a real storefront. "
         "An app ID it doesn\u2019t know can cause this too."},
        {503, false, "The App Store answered with an error (HTTP 503). Try again shortly."},
        {403, false,
         "Apple is limiting how often the App Store can be asked. Wait a minute, then try again."},
        {200, false, "The App Store sent back an answer that couldn\u2019t be read. Try again shortly."},
    };
    for (const Case& c : cases) {
        // "[1]" is valid JSON but not the expected object, so with status 200 it reaches the
        // unreadable-answer message. With the other statuses, the status decides the message.
        answer("/lookup", c.status, "[1]");
        const PublicAppStore::Storefront store{"gb", c.defaulted};
        // All five cases use one address, so a failed body that got remembered would come back as
        // a success in the next case and change its message.
        EXPECT_EQ(refusal([&] {
                      PublicAppStore::fetchResults(PublicAppStore::lookupURL({"1"}, "gb"), store, get,
                                                   remember);
                  }),
                  c.message);
    }
    const PublicAppStore::Storefront store{"us", false};
    // The file scheme is not one that `get` allows, so there is no HTTP status to report and the
    // message carries the URL error code instead.
    EXPECT_EQ(refusal([&] { PublicAppStore::fetch(QUrl("file:///etc/hostname"), store, get); }),
              "The connection to the App Store failed (URL error -1002). A proxy or network filter can cause "
              "this. Try "
              "again shortly.");
}

TEST_F(PublicAppStoreTest, TheAnswerCacheKeepsFortyAnswers) {
    // One more than the cache holds. The one-second steps give each entry its own age, so it is
    // clear that number 0 is the oldest and must go.
    for (int i = 0; i < 41; ++i) {
        cache.store(QUrl(QString("https://example.invalid/%1").arg(i)), QByteArray::number(i));
        clock = clock.addSecs(1);
    }
    EXPECT_FALSE(cache.fresh(QUrl("https://example.invalid/0")));
    EXPECT_EQ(cache.fresh(QUrl("https://example.invalid/1")), QByteArray("1"));
    // The clock is now 601 seconds past the start. Entry 1, stored at second 1, is exactly 600
    // seconds old and stale; entry 40, stored at second 40, is 561 seconds old and still fresh.
    clock = clock.addSecs(560);
    EXPECT_FALSE(cache.fresh(QUrl("https://example.invalid/1")));
    EXPECT_EQ(cache.fresh(QUrl("https://example.invalid/40")), QByteArray("40"));
}

TEST_F(PublicAppStoreTest, ReviewPages) {
    // The feed wraps each value in an object with a "label", and the author's name sits one level
    // deeper.
    const QJsonObject entry{{"id", QJsonObject{{"label", "r1"}}},
                            {"im:rating", QJsonObject{{"label", "4"}}},
                            {"title", QJsonObject{{"label", "Nice"}}},
                            {"author", QJsonObject{{"name", QJsonObject{{"label", "Ann"}}}}},
                            {"updated", QJsonObject{{"label", "2024-05-01T09:15:00-07:00"}}}};
    // "4.0" is not accepted as a star rating, so this entry is dropped and one review is left of
    // the two.
    QJsonObject noRating = entry;
    noRating.insert("im:rating", QJsonObject{{"label", "4.0"}});
    const QJsonObject feed{
        {"feed",
         QJsonObject{
             {"entry", QJsonArray{entry, noRating}},
             {"link", QJsonArray{QJsonObject{
                          {"attributes",
                           QJsonObject{{"rel", "last"},
                                       {"href", "https://x/rss/customerreviews/page=10/id=1/json"}}}}}}}}};
    answer("/us/rss/customerreviews/page=1/id=123456/sortby=mostrecent/json", 200,
           QJsonDocument(feed).toJson());
    // The ID may be a number. No sort or page is given, so the address set up above also fixes the
    // defaults: page 1 and most recent, spelled in lower case there but as "mostRecent" in the
    // result.
    const QJsonObject page = PublicAppStore::reviews({{"appId", 123456}, {"country", "us"}}, get, remember);
    EXPECT_EQ(page["sort"], "mostRecent");
    // Taken from "page=10" in the address of the feed's "last" link.
    EXPECT_EQ(page["lastPage"], 10);
    // The key appears when a first page is empty; reviews already prove that the app is there.
    EXPECT_FALSE(page.contains("appFound"));
    ASSERT_EQ(page["reviews"].toArray().size(), 1);
    // Dates are turned into UTC: 09:15 at seven hours behind is 16:15Z. Text that isn't a date is
    // passed through unchanged, as the "yesterday" check shows.
    EXPECT_EQ(page["reviews"].toArray()[0].toObject(), (QJsonObject{{"id", "r1"},
                                                                    {"rating", 4},
                                                                    {"title", "Nice"},
                                                                    {"body", QJsonValue::Null},
                                                                    {"version", QJsonValue::Null},
                                                                    {"author", "Ann"},
                                                                    {"date", "2024-05-01T16:15:00Z"}}));
    EXPECT_EQ(PublicAppStore::utcTimestamp("yesterday"), "yesterday");

    // An empty first page asks whether the storefront sells the app; a failed look-up is unknown.
    answer("/us/rss/customerreviews/page=1/id=7/sortby=mosthelpful/json", 200, R"({"feed": {}})");
    answer("/lookup", 200, results({app(7)}));
    const QJsonObject empty{{"appId", "7"}, {"country", "us"}, {"sort", "mostHelpful"}};
    EXPECT_EQ(PublicAppStore::reviews(empty, get, remember)["appFound"], true);
    answer("/lookup", 200, results({}));
    EXPECT_EQ(PublicAppStore::reviews(empty, get, remember)["appFound"], true);  // the look-up was remembered
    // Ages the remembered look-up past its lifetime, so the empty reply set above is now seen and
    // the answer turns to false.
    clock = clock.addSecs(600);
    EXPECT_EQ(PublicAppStore::reviews(empty, get, remember)["appFound"], false);
    // No clock change is needed here: the empty look-up was not remembered, so the server is asked
    // again and its error gives null, meaning unknown, rather than false.
    answer("/lookup", 500, "");
    const QJsonObject unknown = PublicAppStore::reviews(empty, get, remember);
    EXPECT_EQ(unknown["appFound"], QJsonValue::Null);
    EXPECT_EQ(unknown["lastPage"], QJsonValue::Null);

    EXPECT_EQ(refusal([&] {
                  PublicAppStore::reviews({{"appId", "7"}, {"country", "us"}, {"page", 4}}, get, remember);
              }),
              "The App Store turned down page 4 of this app\u2019s reviews. Its feed may not reach that far "
              "(page 1\u2019s "
              "`lastPage` says how far it goes), or the storefront or app ID may be wrong.");
    // A reply with status 200 that isn't JSON gets its own message about the reviews page, unlike
    // the refusal for page 4.
    answer("/us/rss/customerreviews/page=2/id=7/sortby=mostrecent/json", 200, "not json");
    EXPECT_EQ(refusal([&] {
                  PublicAppStore::reviews({{"appId", "7"}, {"country", "us"}, {"page", 2}}, get, remember);
              }),
              "The App Store sent back a reviews page that couldn\u2019t be read. Try again shortly.");
    // Sort must match exactly: "mostrecent", the spelling used in the feed address, is refused as
    // an argument. An array is refused even when it holds a single ID.
    const std::pair<QJsonObject, QString> bad[] = {
        {{{"appId", QJsonArray{"7"}}}, "\u201CappId\u201D takes one app; call again for each of the others."},
        {{{"appId", "12a"}},
         "App IDs are the numeric App Store IDs app_store_search returns; got \u201C12a\u201D."},
        {{{"appId", "7"}, {"sort", "mostrecent"}}, "\u201Csort\u201D must be mostRecent or mostHelpful."},
        {{{"appId", "7"}, {"page", 11}}, "\u201Cpage\u201D must be a whole number from 1 to 10."},
        {{}, "Missing required argument \u201CappId\u201D."},
    };
    for (const auto& [arguments, message] : bad)
        EXPECT_EQ(refusal([&] { PublicAppStore::reviews(arguments, get, remember); }), message);
}

}  // namespace
