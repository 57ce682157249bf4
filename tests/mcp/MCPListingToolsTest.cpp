// The listing and screenshots tools over a listing file in the data folder, with the agent's reads
// replaced by recording fakes, and once each through a stand-in agent on a real socket.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QThread>

#include "Model/Listing/ListingSnapshot.h"
#include "mcp/MCPFixture.h"
#include "mcp/StandInAgent.h"

namespace {

using orv::ListingLocalization;
using orv::ListingScreenshot;
using orv::ListingScreenshotSet;
using orv::ListingSnapshot;
using orv::ListingVersion;
using orv::ListingVersionText;
using orv::VersionScreenshots;
using Outcome = orv::mcp::AgentListingReader::Outcome;

// Every date in these tests is 10:00 UTC on a day of March 2025, so at(1) reads back as
// "2025-03-01T10:00:00Z". The fixture's clock stands at the end of 10 March, days after them all.
QDateTime at(int day) {
    return QDateTime(QDate(2025, 3, day), QTime(10, 0), Qt::UTC);
}

// An empty versionString leaves the member as it was constructed instead of storing an empty text.
// The day becomes the creation date, one of the things that set a newer version apart from an
// older one.
ListingVersion version(const char* id, const char* versionString, const char* state, const char* platform,
                       int day) {
    ListingVersion v;
    v.id = id;
    if (*versionString) v.versionString = QString::fromUtf8(versionString);
    v.state = QString::fromUtf8(state);
    v.platform = QString::fromUtf8(platform);
    v.createdDate = at(day);
    return v;
}

ListingLocalization texts(const char* locale, const char* description) {
    ListingLocalization l;
    l.locale = locale;
    l.description = QString::fromUtf8(description);
    return l;
}

// A screenshot, by default in tall phone proportions. QString::arg fills in %1 alone, so {w}, {h}
// and {f} stay in the address for the tool to replace. Passing nullopt for the sizes, or false for
// withTemplate, makes the incomplete entries of the images test.
ListingScreenshot shot(const char* id, std::optional<qint64> width = 1290,
                       std::optional<qint64> height = 2796, bool withTemplate = true) {
    ListingScreenshot s;
    s.id = id;
    s.width = width;
    s.height = height;
    if (withTemplate) s.templateURL = QString("https://img.example/%1/{w}x{h}bb.{f}").arg(id);
    return s;
}

// Gives each test one listing in memory and fakes for the agent's reads. The fakes look up their
// answers in the members below when they are called, so a test can change an outcome between two
// calls to the same server.
class MCPListingToolsTest : public orvtest::MCPFixture {
protected:
    // The base class has to run first, as it adds the account and the app "123" this listing
    // belongs to. The fakes must be in place before the first tool call, because queries() copies
    // agentReads into its hooks once and keeps them.
    void SetUp() override {
        MCPFixture::SetUp();
        agentReads.refreshListing = [this](const QString& appID) {
            asked.append("refresh " + appID);
            return refreshOutcome;
        };
        // A version without an entry counts as read, yet the fake writes nothing to the listing
        // file, so its text stays unread there.
        agentReads.fetchListingVersion = [this](const QString&, const QString& versionID) {
            asked.append("version " + versionID);
            return versionOutcomes.value(versionID, Outcome::read());
        };
        // The log shows "*" when all locales were asked for. A version missing from shots is
        // refused with "No key.", which is how a test makes one version fail while the others
        // answer.
        agentReads.fetchScreenshots = [this](const QString&, const QString& versionID,
                                             const std::optional<QString>& locale) {
            asked.append("screenshots " + versionID + " " + locale.value_or("*"));
            if (!shots.contains(versionID))
                return std::pair{Outcome::refused("No key."), std::optional<VersionScreenshots>()};
            return std::pair{Outcome::read(), std::optional<VersionScreenshots>(shots.value(versionID))};
        };
        // Returns the address itself as the image's bytes, so a test can tell from an attached
        // image which size was requested. An address containing "broken" stands for a failed
        // download.
        agentReads.fetchImage = [this](const QUrl& url) -> std::optional<QByteArray> {
            fetched.append(url.toString());
            if (url.toString().contains("broken")) return std::nullopt;
            return url.toString().toUtf8();
        };

        listing.appID = "123";
        listing.primaryLocale = "en-US";
        listing.fetchedAt = at(1);
        ListingLocalization info;
        info.locale = "en-US";
        info.name = "My App";
        info.subtitle = "Time well spent";
        listing.appInfo = {info};
        ListingLocalization pending = info;
        // Differs from the current subtitle in outer spaces alone. The tool must not report that
        // as a pending change, so the answer's "pending" object holds just the new name.
        pending.subtitle = "  Time well spent  ";
        pending.name = "My App Pro";
        listing.pendingAppInfo = QList<ListingLocalization>{pending};
        // Deliberately not in order: 4.2 has the latest date of the iOS versions but stands last.
        // Each platform has one live version, ios-41 and mac-21, and the index of mac-21 here (2)
        // is used by the screenshots test.
        listing.versions = {version("ios-41", "4.1", "READY_FOR_SALE", "IOS", 2),
                            version("ios-40", "4.0", "REPLACED_WITH_NEW_VERSION", "IOS", 1),
                            version("mac-21", "2.1", "READY_FOR_SALE", "MAC_OS", 3),
                            version("ios-42", "4.2", "WAITING_FOR_REVIEW", "IOS", 4)};
        // The live iOS version is the one with texts on file, which leaves mac-21 as the one live
        // version whose text still has to be read.
        listing.texts.insert(
            "ios-41", ListingVersionText{at(2), {texts("en-US", "Plan days."), texts("de-DE", "Tage.")}});
    }
    // Nothing is on disk until this runs, so changes to listing must come before it. A test that
    // never calls it exercises the path with no listing file.
    void saveListing() { write("listing/123.json", QJsonDocument(listing.toJson()).toJson()); }

    ListingSnapshot listing;
    // With no listing file and no other setting, a tool finds the agent not answering.
    Outcome refreshOutcome = Outcome::notReachable();
    QMap<QString, Outcome> versionOutcomes;
    QMap<QString, VersionScreenshots> shots;
    // The agent reads in the order they were made, as "refresh", "version" or "screenshots"
    // followed by the ids. Tests compare it whole, so an extra read fails them as much as a
    // missing one.
    QStringList asked;
    // Image addresses in download order, kept apart from asked.
    QStringList fetched;
};

TEST_F(MCPListingToolsTest, AStaleListingIsAnsweredAndOnlyMissingLiveTextsAreRead) {
    saveListing();
    versionOutcomes.insert("mac-21", Outcome::stillReading());
    // The app is given by its name here and by its id further down; both must find it.
    const QJsonObject answer = call("listing", {{"appId", "My App"}});
    EXPECT_EQ(asked, QStringList{"version mac-21"});  // the live Mac version; never the listing or 4.0/4.2
    EXPECT_EQ(answer["readAt"], "2025-03-01T10:00:00Z");
    EXPECT_EQ(answer["locales"].toArray(), (QJsonArray{"en-US", "de-DE"}));
    EXPECT_EQ(answer["appInfo"].toArray()[0].toObject()["pending"].toObject(),
              (QJsonObject{{"name", "My App Pro"}}));
    // No version was asked for by name, so a failed read is reported beside the answer instead of
    // failing the call. The key is the version's id, while the sentence uses its version string.
    EXPECT_EQ(answer["readFailures"].toObject(),
              (QJsonObject{
                  {"mac-21",
                   "Orvenna is still reading version 2.1 from App Store Connect; ask again in a moment."}}));

    const QJsonArray platforms = answer["platforms"].toArray();
    ASSERT_EQ(platforms.size(), 2);
    EXPECT_EQ(platforms[0].toObject()["platformName"], "iPhone & iPad");
    const QJsonArray ios = platforms[0].toObject()["versions"].toArray();
    ASSERT_EQ(ios.size(), 3);
    // 4.2 comes first although the file lists it last.
    EXPECT_EQ(ios[0].toObject()["versionId"], "ios-42");
    // Unread and not live: the tool says so, but neither asks the agent for it nor lists it among
    // the failures.
    EXPECT_EQ(ios[0].toObject()["textRead"], false);
    const QJsonObject live = ios[1].toObject();
    EXPECT_EQ(live["stateText"], "Live on the App Store");
    EXPECT_EQ(live["isLive"], true);
    EXPECT_EQ(live["textReadAt"], "2025-03-02T10:00:00Z");
    // Compared as a whole object: texts the localization lacks must be present as null, not left
    // out.
    EXPECT_EQ(live["localizations"].toArray()[1].toObject(),
              (QJsonObject{{"locale", "de-DE"},
                           {"description", "Tage."},
                           {"keywords", QJsonValue::Null},
                           {"promotionalText", QJsonValue::Null},
                           {"whatsNew", QJsonValue::Null}}));
    EXPECT_EQ(platforms[1].toObject()["versions"].toArray()[0].toObject()["textRead"], false);

    // Narrowed to a locale written in another case.
    const QJsonObject german = call("listing", {{"appId", "123"}, {"locale", " DE-de "}});
    // The locale is matched without its outer spaces and regardless of case. It narrows the app
    // info (en-US alone, so none is left) and the version texts, while "locales" still names both
    // that the listing has.
    EXPECT_EQ(german["appInfo"].toArray().size(), 0);
    EXPECT_EQ(german["locales"].toArray().size(), 2);
    EXPECT_EQ(german["platforms"]
                  .toArray()[0]
                  .toObject()["versions"]
                  .toArray()[1]
                  .toObject()["localizations"]
                  .toArray()
                  .size(),
              1);
    // A locale found nowhere in the cached listing is refused, with the ones it does have, rather
    // than answered with empty lists.
    EXPECT_EQ(refusal("listing", {{"appId", "123"}, {"locale", "fr-FR"}}),
              "This app's listing has nothing cached in \u201Cfr-FR\u201D. Locales it has: en-US, de-DE. A "
              "version's "
              "text is read when that version is asked for \u2014 by name here, or by opening it in the "
              "Listing tab "
              "\u2014 so a locale that belongs to an unread version isn't here yet.");
}

// A version can be given by id or by version string. The id wins, a string shared by two versions
// is refused, and neither is matched loosely.
TEST_F(MCPListingToolsTest, ChoosingAVersion) {
    listing.versions.append(
        version("4.1", "9.9", "PREPARE_FOR_SUBMISSION", "TV_OS", 5));  // an id equal to a name
    // Shares "2.1" with mac-21, which makes that name ambiguous across platforms.
    listing.versions.append(version("tv-21", "2.1", "READY_FOR_SALE", "TV_OS", 6));
    saveListing();
    // "4.1" is both the id of the Apple TV version and the version string of ios-41; the answer
    // must be the one with that id.
    EXPECT_EQ(call("listing", {{"appId", "123"}, {"version", "4.1"}})["platforms"]
                  .toArray()[0]
                  .toObject()["platform"],
              "TV_OS");
    EXPECT_EQ(refusal("listing", {{"appId", "123"}, {"version", "2.1"}}),
              "More than one version is called \u201C2.1\u201D: 2.1 (Apple TV, versionId tv-21), 2.1 (Mac, "
              "versionId "
              "mac-21). Ask with its versionId.");
    // "4.0.0" is not taken for 4.0, nor "v4.2" for 4.2 below. The message names five of the six
    // versions and ends in an ellipsis. They run from the highest version string down, not by
    // date: tv-21 is the newest by date, yet 9.9 leads.
    EXPECT_EQ(refusal("listing", {{"appId", "123"}, {"version", "4.0.0"}}),
              "No version called \u201C4.0.0\u201D is on record for this app. Versions on record: 9.9, 4.2, "
              "4.1, 4.0, "
              "2.1, \u2026.");
    EXPECT_TRUE(refusal("listing", {{"appId", "123"}, {"version", "v4.2"}})
                    .startsWith("No version called \u201Cv4.2\u201D is on"));

    // The chosen version's text is read first, and a failed read fails the call.
    asked.clear();
    versionOutcomes.insert("ios-42", Outcome::refused("No key."));
    EXPECT_EQ(refusal("listing", {{"appId", "123"}, {"version", "4.2"}}),
              "Orvenna couldn't read version 4.2: No key.");
    // With a version chosen, the live Mac version's missing text is not read along with it.
    EXPECT_EQ(asked, QStringList{"version ios-42"});
    asked.clear();
    // This is the Apple TV version again, whose read the fake reports as done. With no failures
    // the key is absent, not an empty object.
    EXPECT_EQ(call("listing", {{"appId", "123"}, {"version", "4.1"}}).contains("readFailures"), false);
}

// Without a listing file both tools first ask the agent to refresh it, and each outcome of that
// read has its own message.
TEST_F(MCPListingToolsTest, NoListingFileAndTheAgentsOutcomes) {
    EXPECT_EQ(
        refusal("listing", {{"appId", "123"}}),
        "Orvenna's background agent isn't answering, so My App's App Store listing couldn't be read. Open "
        "Orvenna once \u2014 that starts the agent \u2014 and ask again.");
    // The fake reports success but writes no file, so the tool must notice that there is still
    // nothing to answer from.
    refreshOutcome = Outcome::read();
    EXPECT_EQ(refusal("listing", {{"appId", "123"}}),
              "Orvenna read My App's App Store listing but nothing was cached to answer from. Ask again in a "
              "moment.");
    refreshOutcome = Outcome::refused("That app is no longer being tracked.");
    EXPECT_EQ(refusal("screenshots", {{"appId", "123"}}),
              "Orvenna couldn't read My App's App Store listing: That app is no longer being tracked.");

    // Added after the server's store has already answered calls, so the refusals below, which name
    // "Demo", also need the store to pick up the changed configuration.
    orv::TrackedApp demo = orvtest::makeApp("999", account.id);
    demo.name = "Demo";
    demo.isDemo = true;
    app().addApp(demo);
    asked.clear();
    EXPECT_EQ(refusal("listing", {{"appId", "999"}}),
              "\u201CDemo\u201D is a demo app: its listing is canned data inside the app, and there is no "
              "App Store "
              "listing behind it to read.");
    EXPECT_EQ(refusal("screenshots", {{"appId", "999"}}),
              "\u201CDemo\u201D is a demo app: there is no App Store listing behind it, so it has no "
              "screenshots to read.");
    // Demo apps are refused before the agent is asked anything.
    EXPECT_TRUE(asked.isEmpty());
}

// With no version given, the tool takes for each platform the live version and a newer one in
// preparation: 4.2 and 4.1 for iOS, and mac-21 alone for the Mac. The replaced versions 4.0 and
// 2.0 are left out.
TEST_F(MCPListingToolsTest, ScreenshotsOfTheDefaultVersionsPerLocaleAndDisplay) {
    listing.versions.append(version("mac-20", "2.0", "REPLACED_WITH_NEW_VERSION", "MAC_OS", 1));
    listing.versions[2].state = "REMOVED_FROM_SALE";  // no live Mac version: its newest alone
    saveListing();
    VersionScreenshots ios;
    // Three localizations but sets for two: fr-FR has none of its own, and de-DE has an iPad set
    // but no iPhone set. ios-41 gets no entry in shots, so its read is refused.
    ios.localizationIDs = {{"de-DE", "l2"}, {"en-US", "l1"}, {"fr-FR", "l3"}};
    ios.sets["en-US"] = {ListingScreenshotSet{"s1", "APP_IPHONE_67", {shot("a"), shot("b")}},
                         ListingScreenshotSet{"s2", "APP_IPAD_PRO_3GEN_129", {shot("c")}}};
    ios.sets["de-DE"] = {ListingScreenshotSet{"s3", "APP_IPAD_PRO_3GEN_129", {shot("d")}}};
    shots.insert("ios-42", ios);
    shots.insert("mac-21", ios);

    // Refused on the arguments alone, before the agent is asked for anything.
    EXPECT_EQ(refusal("screenshots", {{"appId", "123"}, {"images", true}}),
              "Images need a `locale`: a whole listing can hold hundreds of screenshots. Ask for one "
              "language, and a "
              "`display` to narrow further.");
    EXPECT_TRUE(asked.isEmpty());

    const QJsonObject answer = call("screenshots", {{"appId", "123"}});
    EXPECT_EQ(asked, (QStringList{"screenshots ios-42 *", "screenshots ios-41 *", "screenshots mac-21 *"}));
    // One refused version leaves the other two answered, as in the listing tool.
    EXPECT_EQ(answer["readFailures"].toObject(),
              (QJsonObject{{"ios-41", "Orvenna couldn't read the screenshots of version 4.1: No key."}}));
    const QJsonObject first = answer["versions"].toArray()[0].toObject();
    EXPECT_EQ(first["versionLocales"].toArray(), (QJsonArray{"de-DE", "en-US", "fr-FR"}));
    const QJsonArray locales = first["locales"].toArray();
    EXPECT_EQ(locales[0].toObject()["locale"], "en-US");  // the primary locale first
    // Two iPhone screenshots and one for iPad, summed over the locale's sets.
    EXPECT_EQ(locales[0].toObject()["screenshotCount"], 3);
    // Without images a set gives its count and no list of screenshots; comparing the whole object
    // would catch an extra key.
    EXPECT_EQ(
        locales[0].toObject()["sets"].toArray()[0].toObject(),
        (QJsonObject{
            {"displayType", "APP_IPHONE_67"}, {"display", "iPhone Dynamic Island (large)"}, {"count", 2}}));
    // de-DE has a set of its own, so it is not marked even though it lacks iPhone screenshots;
    // fr-FR has no set at all and is.
    EXPECT_FALSE(locales[1].toObject().contains("usesPrimaryLanguageScreenshots"));
    EXPECT_EQ(locales[2].toObject()["usesPrimaryLanguageScreenshots"], true);

    // A display can be given by its full type, by the type without "APP_" or by its readable name,
    // the last two in other letter case.
    for (const QString display : {"APP_IPHONE_67", "iphone_67", "IPHONE DYNAMIC ISLAND (LARGE)"}) {
        const QJsonObject narrowed =
            call("screenshots", {{"appId", "123"}, {"version", "ios-42"}, {"display", display}});
        const QJsonArray sets =
            narrowed["versions"].toArray()[0].toObject()["locales"].toArray()[0].toObject()["sets"].toArray();
        ASSERT_EQ(sets.size(), 1) << display.toStdString();
        EXPECT_EQ(sets[0].toObject()["displayType"], "APP_IPHONE_67");
        // In the full answer this place belongs to fr-FR, which carries the mark there. With a
        // display given, no such mark is expected.
        EXPECT_FALSE(narrowed["versions"].toArray()[0].toObject()["locales"].toArray()[2].toObject().contains(
            "usesPrimaryLanguageScreenshots"));
    }
    const QJsonObject spanish =
        call("screenshots", {{"appId", "123"}, {"version", "4.2"}, {"locale", "es-ES"}});
    const QJsonObject only = spanish["versions"].toArray()[0].toObject();
    EXPECT_EQ(only["locales"].toArray(), QJsonArray());
    // Unlike the listing tool, which refuses an unknown locale, this one answers with a note on
    // what the store will show in that language.
    EXPECT_EQ(only["note"],
              "This version has no \u201Ces-ES\u201D localization, so the store will show the en-US "
              "screenshots in that language.");
    // The same refusal that was a side note among the default versions fails the call when the
    // version was asked for.
    EXPECT_EQ(refusal("screenshots", {{"appId", "123"}, {"version", "4.1"}}),
              "Orvenna couldn't read the screenshots of version 4.1: No key.");
    EXPECT_TRUE(fetched.isEmpty());
}

TEST_F(MCPListingToolsTest, ImagesUpToTenWithReasonsForTheMissingOnes) {
    saveListing();
    VersionScreenshots one;
    one.localizationIDs = {{"en-US", "l1"}};
    // Three that cannot be attached: one with an address but no size, one with a size but no
    // address, and one whose download fails. They stand first to show that failures do not use up
    // the ten places.
    QList<ListingScreenshot> list = {shot("nopixels", std::nullopt, std::nullopt), shot("raw", 10, 10, false),
                                     shot("broken", 2000, 1000)};
    // The number's temporary QByteArray lives until the end of this statement, so the pointer
    // stays valid while shot() reads it.
    for (int i = 0; i < 14; ++i) list.append(shot(QByteArray::number(i).constData()));
    one.sets["en-US"] = {ListingScreenshotSet{"s1", "APP_IPHONE_67", list}};
    shots.insert("ios-41", one);

    // Called directly instead of through call(), because the images are raw bytes under "_images"
    // and are checked before the answer becomes JSON.
    const QVariantMap answer = queries().dispatchTool(
        "screenshots", {{"appId", "123"}, {"version", "4.1"}, {"locale", "en-us"}, {"images", true}});
    const QVariantList images = answer.value("_images").toList();
    ASSERT_EQ(images.size(), 10);
    // The longer side is brought to 1200: 1290x2796 becomes 1200 high and about 554 wide. The
    // width is left unchecked.
    EXPECT_TRUE(images[0].toByteArray().endsWith("x1200bb.jpg"))
        << images[0].toByteArray().constData();                          // 1200 high
    // 2000x1000 becomes 1200x600. That this is the first download also shows that the two
    // incomplete entries were never requested.
    EXPECT_EQ(fetched[0], "https://img.example/broken/1200x600bb.jpg");  // wider: about 1200 wide
    const QJsonObject text = QJsonObject::fromVariantMap(answer);
    EXPECT_EQ(text["imagesAttached"], 10);
    // 14 of the 17 can be attached; 10 are, and the other 4 are counted here. The three failures
    // are not part of this number.
    EXPECT_EQ(text["imagesOmitted"], 4);
    const QJsonArray listed = text["versions"]
                                  .toArray()[0]
                                  .toObject()["locales"]
                                  .toArray()[0]
                                  .toObject()["sets"]
                                  .toArray()[0]
                                  .toObject()["screenshots"]
                                  .toArray();
    ASSERT_EQ(listed.size(), 17);
    EXPECT_EQ(listed[0].toObject()["imageUnavailable"], "The image couldn\u2019t be downloaded.");
    EXPECT_EQ(listed[1].toObject()["imageUnavailable"], "Apple hasn\u2019t finished processing this image.");
    EXPECT_EQ(listed[2].toObject()["imageUnavailable"], "The image couldn\u2019t be downloaded.");
    // imageIndex counts attached images from 1, so the fourth entry has 1 and the thirteenth has
    // 10. The fourteenth is past the limit and carries neither an index nor a reason.
    EXPECT_EQ(listed[3].toObject()["imageIndex"], 1);
    EXPECT_EQ(listed[12].toObject()["imageIndex"], 10);
    EXPECT_FALSE(listed[13].toObject().contains("imageIndex"));
    EXPECT_FALSE(listed[13].toObject().contains("imageUnavailable"));
    // position counts every screenshot of the set from 1, failed ones included, so it differs from
    // imageIndex.
    EXPECT_EQ(listed[3].toObject()["position"], 4);
}

// The tools through the real reader and a stand-in agent that writes the listing file as the agent
// does before it answers.
TEST_F(MCPListingToolsTest, ThroughAStandInAgent) {
    orvtest::TempDir sockets;
    // The file must be written before the reply goes out: the tool looks for it as soon as the
    // refresh returns.
    orvtest::StandInAgent agent(sockets.file("agent.sock"), [this](const auto& request, const auto& reply) {
        if (request.op == "refreshListing") {
            saveListing();
            reply.send();
        } else if (request.op == "fetchScreenshots") {
            VersionScreenshots one;
            one.localizationIDs = {{"en-US", "l1"}};
            reply.send(QJsonObject{{"screenshots", one.toJson()}, {"failure", QJsonValue::Null}});
        } else {
            // Answers fetchListingVersion with a plain text, which the reader must turn into a
            // refusal carrying these words.
            reply.send(QString("Not in this test."));
        }
    });
    ASSERT_TRUE(agent.listening());
    const orv::mcp::AgentListingReader reader(agent.agent());
    // Replaces the fakes from SetUp, which works because no tool has been called yet. The lambdas
    // hold a reference to the local reader, so the calls have to be made within this test.
    agentReads.refreshListing = [&reader](const QString& id) { return reader.refreshListing(id); };
    agentReads.fetchListingVersion = [&reader](const QString& id, const QString& v) {
        return reader.fetchListingVersion(id, v);
    };
    agentReads.fetchScreenshots = [&reader](const QString& id, const QString& v,
                                            const std::optional<QString>& l) {
        return reader.fetchScreenshots(id, v, l);
    };
    const QJsonObject answer = call("listing", {{"appId", "123"}});
    EXPECT_EQ(answer["appId"], "123");
    // The refreshed file still lacks the live Mac version's text, so this one call goes to the
    // agent twice: once for the listing, once for that version.
    EXPECT_EQ(answer["readFailures"].toObject()["mac-21"],
              "Orvenna couldn't read version 2.1: Not in this test.");
    const QJsonObject screens = call("screenshots", {{"appId", "123"}, {"version", "ios-41"}});
    EXPECT_EQ(screens["versions"].toArray()[0].toObject()["versionLocales"].toArray(), QJsonArray{"en-US"});
}

}  // namespace
