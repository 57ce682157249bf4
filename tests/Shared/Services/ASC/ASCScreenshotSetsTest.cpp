// Screenshot reads and set writes of the client against the fake App Store Connect server.
#include <QJsonArray>
#include <future>

#include "ASCClientFixture.h"
#include "Model/ASC/ASCDocument.h"
#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCErrorText.h"
#include "utils/HTTPError.h"

using namespace orv;
using orvtest::FakeASCServer;

namespace {

// Checks how screenshot sets are joined to their included screenshots, how the client reads the
// sets of a version's localizations, and how it creates, reorders and deletes. A version read
// first lists the localizations and then fetches their sets in parallel, so tests queue answers
// for both steps. The write tests compare the JSON sent and the recorded waits, which show what is
// retried and what is not.
QJsonObject shot(const QString& id, const QJsonObject& attributes = {}) {
    QJsonObject made{{"type", "appScreenshots"}, {"id", id}};
    if (!attributes.isEmpty()) made.insert("attributes", attributes);
    return made;
}

// The order of shots becomes the order of the relationship data, which holds IDs alone; file names
// and sizes come from the included resources.
QJsonObject set(const QString& id, const QString& displayType, const QStringList& shots) {
    QJsonArray related;
    for (const QString& s : shots) related.append(QJsonObject{{"type", "appScreenshots"}, {"id", s}});
    return QJsonObject{{"id", id},
                       {"attributes", QJsonObject{{"screenshotDisplayType", displayType}}},
                       {"relationships", QJsonObject{{"appScreenshots", QJsonObject{{"data", related}}}}}};
}

QJsonObject setsAnswer(const QJsonArray& sets, const QJsonArray& included) {
    return QJsonObject{{"data", sets}, {"included", included}};
}

QStringList ids(const QList<ListingScreenshotSet>& sets) {
    QStringList result;
    for (const auto& s : sets) result << s.id;
    return result;
}

}  // namespace

using ASCScreenshotSetsTest = orvtest::ASCClientFixture;

TEST(ASCScreenshotDocument, SetsAreJoinedToIncludedScreenshotsAndSorted) {
    const QJsonObject answer = setsAnswer(
        {set("watch7", "APP_WATCH_SERIES_7", {"a"}), set("imsg", "IMESSAGE_APP_IPHONE_67", {"a"}),
         set("phone", "APP_IPHONE_67", {"a", "missing", "b"}), set("unknown", "APP_TOASTER", {"a"}),
         set("watch10", "APP_WATCH_SERIES_10", {"a"}), set("phone2", "APP_IPHONE_67", {"b"}),
         set("empty", "APP_IPAD_PRO_129", {"missing"}), QJsonObject{{"id", "noattrs"}}},
        {shot("a", {{"fileName", "old.png"}}), shot("a", {{"fileName", "new.png"}}), shot("b"),
         QJsonObject{{"type", "appPreviews"}, {"id", "missing"}}});
    // False leaves out sets with no screenshots: empty refers to missing alone, and the included
    // resource of that ID is an appPreviews one. The set without attributes is dropped as well.
    const auto sets = ASCDocument::screenshotSets(answer, false);
    // The order follows the display type and not its text: Series 10 comes before Series 7, the
    // unknown type after the watches, and the iMessage type last.
    EXPECT_EQ(ids(sets), (QStringList{"phone", "phone2", "watch10", "watch7", "unknown", "imsg"}));
    ASSERT_EQ(sets[0].screenshots.size(), 2);
    // a is included twice and the later entry wins.
    EXPECT_EQ(sets[0].screenshots[0].fileName, QStringLiteral("new.png"));
    EXPECT_EQ(sets[0].screenshots[1].id, QStringLiteral("b"));
    EXPECT_EQ(sets[0].screenshots[1].fileName, std::nullopt);
    EXPECT_TRUE(ids(ASCDocument::screenshotSets(answer, true)).contains("empty"));
    EXPECT_TRUE(ASCDocument::screenshotSets(QJsonObject{}, true).isEmpty());

    const auto detailed = ASCDocument::screenshot(
        shot("s", {{"imageAsset",
                    QJsonObject{{"width", 1242}, {"height", 26.5}, {"templateUrl", "https://x/{w}x{h}.{f}"}}},
                   {"assetDeliveryState",
                    QJsonObject{{"state", "FAILED"},
                                {"errors", QJsonArray{QJsonObject{{"code", "C1"}, {"description", "Too big"}},
                                                      QJsonObject{{"code", "C2"}}}}}}}));
    ASSERT_TRUE(detailed);
    EXPECT_EQ(detailed->width, 1242);
    // 26.5 is not a whole number, so the height is unset instead of being cut to 26.
    EXPECT_EQ(detailed->height, std::nullopt);
    // An error gives its description, or its code when it has none.
    EXPECT_EQ(detailed->deliveryErrors, (QStringList{"Too big", "C2"}));
}

TEST_F(ASCScreenshotSetsTest, VersionScreenshotsReadsTheChosenLocalizations) {
    server.onJSON(
        "GET", "/v1/appStoreVersions/v/appStoreVersionLocalizations", 200,
        FakeASCServer::page({QJsonObject{{"id", "L1"}, {"attributes", QJsonObject{{"locale", "en-US"}}}},
                             QJsonObject{{"id", "L2"}, {"attributes", QJsonObject{{"locale", "de-DE"}}}},
                             QJsonObject{{"id", "L3"}, {"attributes", QJsonObject{{"locale", "de-DE"}}}}}));
    server.onJSON("GET", "/v1/appStoreVersionLocalizations/L1/appScreenshotSets", 200,
                  setsAnswer({set("s1", "APP_IPHONE_67", {"a"})}, {shot("a")}));
    server.onJSON("GET", "/v1/appStoreVersionLocalizations/L3/appScreenshotSets", 200,
                  setsAnswer({set("s3", "APP_IPHONE_67", {})}, {}));

    // The locale is matched without regard to case, while the result keeps the server's spelling
    // en-US.
    const VersionScreenshots one = client->versionScreenshots("v", QStringLiteral("EN-us"));
    // Both locales are reported although the sets of one were read. L2 and L3 share de-DE and the
    // later one stands, so no sets answer is queued for L2.
    EXPECT_EQ(one.localizationIDs, (QMap<QString, QString>{{"en-US", "L1"}, {"de-DE", "L3"}}));
    EXPECT_EQ(one.sets.keys(), QStringList{"en-US"});
    EXPECT_EQ(ids(one.sets.value("en-US")), QStringList{"s1"});
    const auto read = server.requests("GET", "/v1/appStoreVersionLocalizations/L1/appScreenshotSets").at(0);
    EXPECT_EQ(read.query("include"), "appScreenshots");
    EXPECT_EQ(read.query("limit[appScreenshots]"), "10");
    EXPECT_EQ(server.requests()[0].query("fields[appStoreVersionLocalizations]"), "locale");

    // A locale with only empty sets is present with none; an unknown locale reads no sets at all.
    const VersionScreenshots all = client->versionScreenshots("v");
    EXPECT_EQ(all.sets.value("de-DE"), QList<ListingScreenshotSet>{});
    // QMap::value gives an empty list for an absent key as well, so this count is what shows that
    // de-DE is present.
    EXPECT_EQ(all.sets.size(), 2);
    const auto before = server.requests().size();
    const VersionScreenshots none = client->versionScreenshots("v", QStringLiteral("fr-FR"));
    EXPECT_EQ(none.localizationIDs.size(), 2);
    EXPECT_TRUE(none.sets.isEmpty());
    EXPECT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(client->screenshotSets("L3", true).size(), 1);
}

TEST_F(ASCScreenshotSetsTest, AtMostFourSetReadsAreInFlight) {
    QJsonArray localizations;
    std::promise<void> release;
    // Shared because nine answers wait on it; a plain future has a single owner.
    const std::shared_future<void> gate = release.get_future().share();
    for (int i = 0; i < 9; ++i) {
        const QString id = QStringLiteral("L%1").arg(i);
        localizations.append(
            QJsonObject{{"id", id}, {"attributes", QJsonObject{{"locale", QStringLiteral("l%1").arg(i)}}}});
        FakeASCServer::Answer held = FakeASCServer::json(200, setsAnswer({}, {}));
        held.gate = gate;
        server.on("GET", "/v1/appStoreVersionLocalizations/" + id.toStdString() + "/appScreenshotSets", held);
    }
    server.onJSON("GET", "/v1/appStoreVersions/v/appStoreVersionLocalizations", 200,
                  FakeASCServer::page(localizations));
    auto reading = std::async(std::launch::async, [&] { return client->versionScreenshots("v"); });
    // Must come before the release, or the reads could end without ever overlapping. A fatal
    // assertion would not do here: leaving the test early destroys the future from std::async,
    // which then waits for a read still held by the gate.
    EXPECT_TRUE(server.waitForInFlight(4));
    release.set_value();
    EXPECT_EQ(reading.get().sets.size(), 9);
    // A peak of four shows both that reads run side by side and that a fifth had to wait.
    EXPECT_EQ(server.maxInFlight(), 4);
}

TEST_F(ASCScreenshotSetsTest, AFailedSetReadFailsTheVersionRead) {
    server.onJSON(
        "GET", "/v1/appStoreVersions/v/appStoreVersionLocalizations", 200,
        FakeASCServer::page({QJsonObject{{"id", "L1"}, {"attributes", QJsonObject{{"locale", "en-US"}}}}}));
    server.on("GET", "/v1/appStoreVersionLocalizations/L1/appScreenshotSets", FakeASCServer::error(403));
    try {
        client->versionScreenshots("v");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        // The 403 on a localization's set path reaches the caller and is taken as missing listing
        // access.
        EXPECT_EQ(ASCErrorText::deniedAccess(e), ASCKeyAccess::listing);
    }
}

TEST_F(ASCScreenshotSetsTest, CreateSet) {
    server.onJSON("POST", "/v1/appScreenshotSets", 201, QJsonObject{{"data", QJsonObject{{"id", "new"}}}});
    // The slash in the ID must reach the body unchanged, as the ID goes into JSON and not into a
    // path.
    EXPECT_EQ(client->createScreenshotSet("L/1", "APP_IPAD_PRO_3GEN_129"), QStringLiteral("new"));
    EXPECT_EQ(
        server.requests()[0].json(),
        (QJsonObject{
            {"data",
             QJsonObject{
                 {"type", "appScreenshotSets"},
                 {"attributes", QJsonObject{{"screenshotDisplayType", "APP_IPAD_PRO_3GEN_129"}}},
                 {"relationships",
                  QJsonObject{{"appStoreVersionLocalization",
                               QJsonObject{{"data", QJsonObject{{"type", "appStoreVersionLocalizations"},
                                                                {"id", "L/1"}}}}}}}}}}));
    // A 201 without a usable ID is an error: data is an array in one answer, and the ID is a
    // number in the other.
    for (const QJsonObject& answer :
         {QJsonObject{{"data", QJsonArray{}}}, QJsonObject{{"data", QJsonObject{{"id", 7}}}}}) {
        FakeASCServer local;
        local.onJSON("POST", "/v1/appScreenshotSets", 201, answer);
        client->setBaseURL(local.baseURL());
        try {
            client->createScreenshotSet("L", "APP_IPHONE_67");
            ADD_FAILURE();
        } catch (const ASCError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("new screenshot set has no id"));
        }
    }
    FakeASCServer busy;
    busy.on("POST", "/v1/appScreenshotSets", FakeASCServer::error(503));
    client->setBaseURL(busy.baseURL());
    // The lambda hands over the thrown exception as a pointer; nullptr stands for a call that did
    // not throw.
    EXPECT_EQ(qsw::httpStatusCode([&]() -> std::exception_ptr {
                  try {
                      client->createScreenshotSet("L", "APP_IPHONE_67");
                  } catch (...) {
                      return std::current_exception();
                  }
                  return nullptr;
              }()),
              503);
    // One request: creating is not repeated after a 503, since a repeat could leave a second set.
    EXPECT_EQ(busy.requests().size(), 1u);
}

TEST_F(ASCScreenshotSetsTest, ReorderAndDeleteFollowTheRequestRule) {
    // Four failures and then a success: the waits double from 1 to 2, 4 and 8. Sending the
    // complete order again gives the same result, unlike repeating a create.
    for (int i = 0; i < 4; ++i)
        server.on("PATCH", "/v1/appScreenshotSets/S/relationships/appScreenshots", FakeASCServer::error(503));
    server.on("PATCH", "/v1/appScreenshotSets/S/relationships/appScreenshots", FakeASCServer::empty(204));
    client->reorderScreenshots("S", {"b", "a"});
    EXPECT_EQ(waits, (std::vector<double>{1, 2, 4, 8}));
    EXPECT_EQ(server.requests().back().json(),
              (QJsonObject{{"data", QJsonArray{QJsonObject{{"type", "appScreenshots"}, {"id", "b"}},
                                               QJsonObject{{"type", "appScreenshots"}, {"id", "a"}}}}}));
    // An empty order is sent too, as an empty data array.
    client->reorderScreenshots("S", {});
    EXPECT_EQ(server.requests().back().json(), (QJsonObject{{"data", QJsonArray{}}}));

    server.on("DELETE", "/v1/appScreenshots/x", FakeASCServer::error(401));
    server.on("DELETE", "/v1/appScreenshots/x", FakeASCServer::error(503));
    server.on("DELETE", "/v1/appScreenshots/x", FakeASCServer::error(403));
    // Drops the four waits of the reorder above, which would otherwise precede those of the
    // delete.
    waits.clear();
    try {
        client->deleteScreenshot("x");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(ASCErrorText::deniedAccess(e), std::nullopt);  // a screenshot path names no role
        EXPECT_EQ(qsw::httpStatusCode(e), 403);
    }
    EXPECT_EQ(waits, (std::vector<double>{1, 1}));

    server.on("PATCH", "/v1/appScreenshotSets/T/relationships/appScreenshots", FakeASCServer::error(429));
    qsw::CancelToken cancel;
    // Cancels during the first wait after the 429, so the call must end as cancelled, not with the
    // 429 or another attempt.
    onWait = [&] { cancel.cancel(); };
    try {
        client->reorderScreenshots("T", {"a"}, cancel);
        ADD_FAILURE();
    } catch (const qsw::TransportError& e) {
        EXPECT_TRUE(e.isCancelled());
    }
}
