/*
 * Checks how answers of the public App Store lookup and catalogue are read, and how failures are
 * told apart. The listing tests build JSON with entry() and lookup() and parse it against a fixed
 * cut-off, with no network. The version history tests parse one catalogue constant directly, then
 * serve it and a series of bad answers from a local HTTP server through the real request path. Two
 * smaller tests cover platform names and the default storefront.
 */
#include <gtest/gtest.h>

#include "Catalog/AppStorePlatform.h"
#include "Services/AppStore/AppStoreListingLookup.h"
#include "Services/AppStore/VersionHistoryService.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// A fixed moment in UTC keeps the results independent of the clock and of the machine's time zone.
const QDateTime cutoff(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// Entries are joined by the caller, commas included. The resultCount stays 1 however many there
// are, even for none.
QByteArray lookup(const QByteArray& entries) {
    return R"({"resultCount":1,"results":[)" + entries + "]}";
}
// extra is pasted in right after the release date, so it must be empty or start with a comma.
// trackId goes in without quotes and so becomes a JSON number.
QByteArray entry(const char* extra, const char* released = "2026-02-20T08:00:00Z",
                 const char* trackId = "123") {
    return QByteArray(R"({"wrapperType":"software","trackId":)") + trackId +
           R"(,"version":"2.4.1","releaseDate":")" + released + "\"" + extra + "}";
}

TEST(AppStoreListingLookupTest, ParsesTheReleasedListingAndItsPlatform) {
    // An empty platform does not mean that the listing is missing: the loop requires a listing in
    // each case, and then compares its platform. For mac-software the kind decides, even when an
    // iPhone is among the devices. A vision device gives VISION_OS only when no iPhone or iPad
    // stands beside it.
    const struct {
        const char* name;
        QByteArray body;
        QString appID;
        std::optional<QString> platform;  // "none" = no listing
    } cases[] = {
        {"iPhone and iPad",
         lookup(entry(R"(,"kind":"software","supportedDevices":["iPhone15-A","iPadPro-A"])")), "123", "IOS"},
        {"vision only", lookup(entry(R"(,"kind":"software","supportedDevices":["RealityDevice14-A"])")),
         "123", "VISION_OS"},
        {"vision and iPad",
         lookup(entry(R"(,"kind":"software","supportedDevices":["RealityDevice14-A","iPad8-A"])")), "123",
         "IOS"},
        {"unknown devices", lookup(entry(R"(,"kind":"software","supportedDevices":["Watch7-A"])")), "123",
         std::nullopt},
        {"mac", lookup(entry(R"(,"kind":"mac-software","supportedDevices":["iPhone15-A"])")), "123",
         "MAC_OS"},
        {"no kind", lookup(entry("")), "123", std::nullopt},
        {"leading zeros", lookup(entry(R"(,"kind":"mac-software")")), "000123", "MAC_OS"},
    };
    for (const auto& c : cases) {
        const auto listing = AppStoreListingLookup::parse(c.body, c.appID, cutoff);
        // ASSERT ends the test here, since the lines below dereference the listing.
        ASSERT_TRUE(listing) << c.name;
        EXPECT_EQ(listing->version, "2.4.1");
        EXPECT_EQ(listing->releaseDate, QDateTime(QDate(2026, 2, 20), QTime(8, 0), Qt::UTC));
        EXPECT_EQ(listing->platform, c.platform) << c.name;
    }
    // Released exactly at the cut-off counts.
    EXPECT_TRUE(AppStoreListingLookup::parse(lookup(entry("", "2026-03-01T12:00:00Z")), "123", cutoff));
}

TEST(AppStoreListingLookupTest, AnswersThatShowNoReleasedListing) {
    // Track, version and date would all do; only the wrapper type rules this entry out.
    const QByteArray other =
        R"({"wrapperType":"artist","trackId":123,"version":"1","releaseDate":"2026-01-01T00:00:00Z"})";
    // Placed after a complete entry below. A software entry without a version spoils the whole
    // answer, even though it is for another track and the first entry alone would be accepted.
    const QByteArray noVersion =
        R"({"wrapperType":"software","trackId":9,"releaseDate":"2026-01-01T00:00:00Z"})";
    // In the case released later, the first match is dated one day after the cut-off and decides
    // alone: the second entry, released in time, is not used instead.
    const struct {
        const char* name;
        QByteArray body;
        QString appID;
    } cases[] = {
        {"empty results", lookup(""), "123"},
        {"other wrapper types only", lookup(other), "123"},
        {"one entry lacks version", lookup(entry("") + "," + noVersion), "123"},
        {"other track", lookup(entry("", "2026-02-20T08:00:00Z", "999")), "123"},
        {"first match released later", lookup(entry("", "2026-03-02T00:00:00Z") + "," + entry("")), "123"},
        {"not json", "<html>", "123"},
        {"no results", "{}", "123"},
        {"bad app id", lookup(entry("")), "12a"},
        {"empty app id", lookup(entry("")), ""},
    };
    for (const auto& c : cases) EXPECT_FALSE(AppStoreListingLookup::parse(c.body, c.appID, cutoff)) << c.name;
}

TEST(AppStorePlatformTest, LookupNames) {
    EXPECT_EQ(AppStorePlatform::code("ios"), "IOS");
    EXPECT_EQ(AppStorePlatform::code("osx"), "MAC_OS");
    EXPECT_EQ(AppStorePlatform::code("appletvos"), "TV_OS");
    EXPECT_EQ(AppStorePlatform::code("xros"), "VISION_OS");
    EXPECT_EQ(AppStorePlatform::code("IOS"), "IOS");
    // A name without a code of its own is handed back unchanged, which is why "watchos" turns up
    // as a platform in the version history below.
    EXPECT_EQ(AppStorePlatform::code("watchos"), "watchos");
}

// A catalogue answer in the public format, trimmed to what is read.
const QByteArray catalogue =
    R"({"data":[{"id":"123","type":"apps","attributes":{"name":"X","platformAttributes":{
  "ios":{"versionHistory":[
    {"versionDisplay":"2.0","releaseDate":"2024-05-01","releaseNotes":"Bigger."},
    {"versionDisplay":"1.9","releaseDate":"2024-5-1"},
    {"versionDisplay":"1.8","releaseDate":"2024-04-01T10:00:00Z"},
    {"versionDisplay":"1.0","releaseDate":"2023-01-10"}]},
  "osx":{"versionHistory":[{"versionDisplay":"2.0","releaseDate":"2024-05-01"},{"releaseDate":"2024-05-02"}]},
  "watchos":{"versionHistory":[{"versionDisplay":"1.1","releaseDate":"2024-05-01"}]},
  "appletvos":{"other":1}}}}]})";

TEST(VersionHistoryServiceTest, ReadsEveryPlatformAndSorts) {
    using V = VersionHistoryService::Version;
    // Of seven history entries four remain. Dropped are the date without padding zeros, the date
    // with a time, and the entry without a version; a platform without a history adds nothing. The
    // oldest date comes first, and on the shared day 1.1 follows both 2.0 entries, so the version
    // number does not set the order there.
    const auto versions = VersionHistoryService::parse(catalogue);
    const QList<V> expected{
        {"1.0", "2023-01-10", std::nullopt, "IOS"},
        {"2.0", "2024-05-01", "Bigger.", "IOS"},
        {"2.0", "2024-05-01", std::nullopt, "MAC_OS"},
        {"1.1", "2024-05-01", std::nullopt, "watchos"},
    };
    EXPECT_EQ(versions, expected);
}

TEST(VersionHistoryServiceTest, StatusesAndBodiesAgainstALocalCatalogue) {
    orvtest::LocalHTTPServer server;
    // The handler captures both by reference and reads them on each request, so the loop below
    // changes the answer just by assigning to them.
    int status = 200;
    QByteArray body = catalogue;
    server.server().Get(R"(/api/apps/v1/catalog/.*)",
                        server.recording([&](const httplib::Request&, httplib::Response& res) {
                            res.status = status;
                            res.set_content(body.toStdString(), "application/json");
                        }));
    server.start();
    orvtest::ScopedEnv base("ORVENNA_APPSTORE_BASE_URL", server.url().toString().toUtf8());

    EXPECT_EQ(VersionHistoryService::request("123", "de").size(), 4);
    // Pins the whole target: the storefront and the app id go into the path, the rest into the
    // query.
    EXPECT_EQ(server.requests().front().target,
              "/api/apps/v1/catalog/de/apps/123?platform=web&additionalPlatforms=appletv,ipad,iphone,mac,"
              "realityDevice,watch&extend=versionHistory&l=en-US");

    using K = VersionHistoryService::Failure::Kind;
    // 404 and 429 have kinds of their own, and 500 is a bad response. A 200 is still a failure
    // when its body is not the expected object or its data is empty.
    const struct {
        int status;
        QByteArray body;
        K kind;
    } failures[] = {{404, "", K::notOnStore},
                    {429, "", K::rateLimited},
                    {500, "", K::badResponse},
                    {200, "[]", K::unreadable},
                    {200, R"({"data":[]})", K::unreadable},
                    {200, "not json", K::unreadable}};
    for (const auto& f : failures) {
        status = f.status;
        body = f.body;
        try {
            VersionHistoryService::request("123", "us");
            // Reached only when the request returned instead of throwing.
            ADD_FAILURE() << f.status;
        } catch (const VersionHistoryService::Failure& e) {
            EXPECT_EQ(e.kind(), f.kind) << f.status << " " << f.body.toStdString();
            if (f.kind == K::badResponse) {
                EXPECT_EQ(e.status(), 500);
            }
        }
    }
    // Identifiers that could change the path never reach the network.
    const auto before = server.requests().size();
    // The slash would change the path, so the call throws for the app id and likewise for the
    // storefront. The unchanged request count shows that this happens before anything is sent.
    EXPECT_THROW(VersionHistoryService::request("12/../3", "us"), VersionHistoryService::Failure);
    EXPECT_THROW(VersionHistoryService::request("123", "u/s"), VersionHistoryService::Failure);
    EXPECT_EQ(server.requests().size(), before);
}

TEST(VersionHistoryServiceTest, DefaultStorefrontFromTheLocaleRegion) {
    EXPECT_EQ(VersionHistoryService::defaultStorefront(QLocale(QLocale::German, QLocale::Germany)), "de");
    // Latin America is a region of many countries and has no two-letter country code, so the
    // default applies, as it does for the C locale.
    EXPECT_EQ(VersionHistoryService::defaultStorefront(QLocale(QLocale::Spanish, QLocale::LatinAmerica)),
              "us");
    EXPECT_EQ(VersionHistoryService::defaultStorefront(QLocale::c()), "us");
}

}  // namespace
