// The listing operations of the client against the fake App Store Connect server: the editor's
// source read, its changes and new languages, the agent's snapshot read, and the listing checks.
#include <QJsonArray>

#include "ASCClientFixture.h"
#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ListingFixParser.h"
#include "Services/ASC/ListingService.h"
#include "Services/ASC/NewLanguageError.h"
#include "support/DataStoreTestSupport.h"
#include "utils/HTTPError.h"

using namespace orv;
using orvtest::FakeASCServer;

namespace {

// The id and attributes shape shared by the builders below. Tests call it directly when they need
// an entry that the builders cannot make, such as one without a locale or with appStoreState in
// place of state.
QJsonObject resource(const QString& id, const QJsonObject& attributes) {
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("attributes"), attributes}};
}

QJsonObject version(const QString& id, const QString& number, const QString& state, const QString& platform) {
    return resource(id, {{QStringLiteral("versionString"), number},
                         {QStringLiteral("appVersionState"), state},
                         {QStringLiteral("platform"), platform}});
}

QJsonObject appInfo(const QString& id, const QString& state) {
    return resource(id, {{QStringLiteral("state"), state}});
}

// The locale is inserted after the texts, so the argument wins over any locale that the texts
// contain.
QJsonObject localization(const QString& id, const QString& locale, const QJsonObject& texts = {}) {
    QJsonObject attributes = texts;
    attributes.insert(QStringLiteral("locale"), locale);
    return resource(id, attributes);
}

// A single resource under data, not a page. With no argument the attribute is left out entirely,
// which makes the client fall back to en-US; the row without versions below shows that this
// fallback does not come from the localizations.
QJsonObject appDocument(const QString& primaryLocale = {}) {
    QJsonObject attributes;
    if (!primaryLocale.isEmpty()) attributes.insert(QStringLiteral("primaryLocale"), primaryLocale);
    return QJsonObject{{QStringLiteral("data"), resource(QStringLiteral("1"), attributes)}};
}

// Lists method and path in order of arrival, without the query. The paths are already decoded, so
// a check on escaping has to look at the request target instead.
QStringList paths(const FakeASCServer& server) {
    QStringList result;
    for (const auto& request : server.requests())
        result << QString::fromStdString(request.method + " " + request.path);
    return result;
}

}  // namespace

using ASCListingTest = orvtest::ASCClientFixture;

// Per platform, an editable version is preferred to the live one, unless versionID names a
// version, and an unknown versionID is ignored. Once some platform is live, a platform that never
// was is left out. With nothing live each platform is visited, yet MAC_OS still gets no entry,
// since versions waiting for review are neither live nor editable.
TEST_F(ASCListingTest, ListingSourceChoosesOneVersionPerPlatform) {
    const QJsonObject iosLive = version("v1", "1.0", "READY_FOR_DISTRIBUTION", "IOS");
    const QJsonObject iosNext = version("v2", "1.1", "PREPARE_FOR_SUBMISSION", "IOS");
    const QJsonObject macWaiting = version("m1", "1.0", "WAITING_FOR_REVIEW", "MAC_OS");
    const QJsonObject macOther = version("m2", "2.0", "WAITING_FOR_REVIEW", "MAC_OS");
    struct Case {
        const char* name;
        QJsonArray versions;
        // Asking for a platform does not force an entry for it. In the MAC_OS row the version
        // waiting for review gives no target, and the live IOS version is still returned.
        std::optional<QString> platform;
        std::optional<QString> versionID;
        // platform -> versionID, editable, isLive
        QMap<QString, std::tuple<QString, bool, bool>> expected;
    } cases[] = {
        {"only live", {iosLive}, {}, {}, {{"IOS", {"v1", false, true}}}},
        {"newer in preparation", {iosLive, iosNext}, {}, {}, {{"IOS", {"v2", true, false}}}},
        {"versionID names the live one",
         {iosLive, iosNext},
         {},
         QStringLiteral("v1"),
         {{"IOS", {"v1", false, true}}}},
        {"unknown versionID", {iosLive, iosNext}, {}, QStringLiteral("zz"), {{"IOS", {"v2", true, false}}}},
        {"never-live platform left out", {iosLive, macWaiting}, {}, {}, {{"IOS", {"v1", false, true}}}},
        {"asked-for platform without a target",
         {iosLive, macWaiting},
         QStringLiteral("MAC_OS"),
         {},
         {{"IOS", {"v1", false, true}}}},
        {"nothing live visits every platform",
         {macWaiting, macOther, iosNext},
         {},
         {},
         {{"IOS", {"v2", true, false}}}},
        {"no versions", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        FakeASCServer local;
        local.onJSON("GET", "/v1/apps/1", 200, appDocument());
        local.onJSON("GET", "/v1/apps/1/appStoreVersions", 200, FakeASCServer::page(c.versions));
        // Each version has a localization whose id is L followed by the version id, for example
        // Lv2 for v2. The check on resourceID below would thus catch texts that were read from a
        // version other than the chosen one.
        for (const char* id : {"v1", "v2", "m1", "m2"})
            local.onJSON("GET", "/v1/appStoreVersions/" + std::string(id) + "/appStoreVersionLocalizations",
                         200, FakeASCServer::page({localization(QStringLiteral("L") + id, "en-US")}));
        // The app info is live in each row, so it is not editable even where the chosen version
        // is. The two flags are worked out separately.
        local.onJSON("GET", "/v1/apps/1/appInfos", 200,
                     FakeASCServer::page({appInfo("a1", "READY_FOR_SALE")}));
        local.onJSON("GET", "/v1/appInfos/a1/appInfoLocalizations", 200, FakeASCServer::page({}));
        client->setBaseURL(local.baseURL());
        const ListingFix::Source source = client->listingSource("1", "Name", c.platform, c.versionID);
        QMap<QString, std::tuple<QString, bool, bool>> got;
        for (auto it = source.versions.cbegin(); it != source.versions.cend(); ++it) {
            got.insert(it.key(), {*it->versionID, it->editable, it->isLive});
            EXPECT_EQ(it->localizations.at(0).resourceID, QStringLiteral("L") + *it->versionID) << c.name;
        }
        EXPECT_EQ(got, c.expected) << c.name;
        // One localisation read per record, none for a platform without a target.
        EXPECT_EQ(paths(local).filter("appStoreVersionLocalizations").size(), c.expected.size()) << c.name;
        // The app info is read even in the row without any versions, and the next line needs it to
        // be there.
        ASSERT_TRUE(source.appInfo) << c.name;
        EXPECT_FALSE(source.appInfo->editable);
        EXPECT_EQ(source.primaryLocale, QStringLiteral("en-US"));
    }
}

TEST_F(ASCListingTest, ListingSourceReadsAppInfoAndDecodesLocalizations) {
    server.onJSON("GET", "/v1/apps/1", 200, appDocument("de-DE"));
    server.onJSON("GET", "/v1/apps/1/appStoreVersions", 200,
                  FakeASCServer::page({version("v1", "1.0", "READY_FOR_SALE", "IOS")}));
    // Five entries, of which three survive: the one without a locale and the one without an id are
    // dropped. A null or a number where a text belongs becomes nullopt and does not cost the
    // entry.
    server.onJSON(
        "GET", "/v1/appStoreVersions/v1/appStoreVersionLocalizations", 200,
        FakeASCServer::page({localization("f", "fr-FR", {{"whatsNew", QJsonValue::Null}, {"keywords", ""}}),
                             localization("d", "de-DE", {{"description", "Text"}, {"promotionalText", 5}}),
                             resource("x", {{"description", "no locale"}}),
                             QJsonObject{{"attributes", QJsonObject{{"locale", "it"}}}},
                             localization("e", "en-US")}));
    // The live app info comes first, but the second is editable and is the one whose localizations
    // are read. It carries just appStoreState, so that attribute has to be accepted in place of
    // state.
    server.onJSON("GET", "/v1/apps/1/appInfos", 200,
                  FakeASCServer::page({appInfo("live", "READY_FOR_SALE"),
                                       resource("next", {{"appStoreState", "REJECTED"}})}));
    server.onJSON(
        "GET", "/v1/appInfos/next/appInfoLocalizations", 200,
        FakeASCServer::page({localization("n", "en-US", {{"name", "App"}, {"subtitle", QJsonValue::Null}})}));
    const ListingFix::Source source = client->listingSource("1", "Name");
    EXPECT_EQ(source.appName, QStringLiteral("Name"));
    EXPECT_EQ(source.primaryLocale, QStringLiteral("de-DE"));
    const QList<ListingFix::Localization> texts = source.versions.value("IOS").localizations;
    // The answer order fr-FR, de-DE, en-US becomes de-DE, en-US, fr-FR, which is why index 2 below
    // is the French entry.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0].locale, QStringLiteral("de-DE"));
    EXPECT_EQ(texts[0].description, QStringLiteral("Text"));
    EXPECT_EQ(texts[0].promotionalText, std::nullopt);
    EXPECT_EQ(texts[2].keywords, QString(""));
    EXPECT_EQ(texts[2].whatsNew, std::nullopt);
    ASSERT_TRUE(source.appInfo);
    EXPECT_TRUE(source.appInfo->editable);
    // Compared as a whole, so a subtitle that was null has to stay unset and no other field may be
    // filled in.
    ListingFix::Localization named;
    named.locale = "en-US";
    named.resourceID = "n";
    named.name = "App";
    EXPECT_EQ(source.appInfo->localizations, QList<ListingFix::Localization>{named});
    const auto first = server.requests()[0];
    EXPECT_EQ(first.query("fields[apps]"), "primaryLocale");
    const auto names = server.requests("GET", "/v1/appInfos/next/appInfoLocalizations").at(0);
    EXPECT_EQ(names.query("fields[appInfoLocalizations]"), "locale,name,subtitle");
    EXPECT_EQ(names.query("limit"), "50");

    // A refusal of any listing read ends the read and names the listing role.
    FakeASCServer refusing;
    refusing.onJSON("GET", "/v1/apps/1", 200, appDocument());
    // An empty version list does not stop listingSource, so the read carries on to the app info
    // and meets the 403 in its last step. listingSnapshot treats the same empty list as an error.
    refusing.onJSON("GET", "/v1/apps/1/appStoreVersions", 200, FakeASCServer::page({}));
    refusing.onJSON("GET", "/v1/apps/1/appInfos", 200, FakeASCServer::page({appInfo("next", "REJECTED")}));
    refusing.on("GET", "/v1/appInfos/next/appInfoLocalizations",
                FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    client->setBaseURL(refusing.baseURL());
    try {
        client->listingSource("1", "Name");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(ASCErrorText::deniedAccess(e), ASCKeyAccess::listing);
    }
}

// The order of preference is the first editable entry, then a live one, then simply the first. The
// flag next to the id is true in the first case alone, so a caller can tell an app info it may
// change from one it can just read. The parser is called directly and no server takes part.
TEST_F(ASCListingTest, AppInfoChoice) {
    using Choice = std::optional<std::pair<QString, bool>>;
    struct Case {
        const char* name;
        QJsonArray infos;
        Choice expected;
    } cases[] = {
        {"editable after live",
         {appInfo("a", "READY_FOR_SALE"), appInfo("b", "PREPARE_FOR_SUBMISSION")},
         std::pair{QStringLiteral("b"), true}},
        {"neither: the first",
         {appInfo("a", "WAITING_FOR_REVIEW"), appInfo("b", "IN_REVIEW")},
         std::pair{QStringLiteral("a"), false}},
        {"live over the first",
         {appInfo("a", "IN_REVIEW"), appInfo("b", "READY_FOR_DISTRIBUTION")},
         std::pair{QStringLiteral("b"), false}},
        {"appStoreState counts",
         {resource("a", {{"appStoreState", "REJECTED"}})},
         std::pair{QStringLiteral("a"), true}},
        {"editable without a string id is passed over",
         {QJsonObject{{"id", 3}, {"attributes", QJsonObject{{"state", "REJECTED"}}}},
          appInfo("b", "READY_FOR_SALE")},
         std::pair{QStringLiteral("b"), false}},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto chosen = ListingFixParser::editableAppInfo(FakeASCServer::page(c.infos));
        // Reduces the chosen entry to id and flag so that it can be compared with the table; no
        // choice stays nullopt, which is what an empty page has to give.
        EXPECT_EQ(chosen ? Choice(std::pair{chosen->id, chosen->editable}) : std::nullopt, c.expected)
            << c.name;
    }
}

TEST_F(ASCListingTest, ListingIdsThatCannotNameAResourceAreAMalformedAnswer) {
    // An empty id would send the change to the collection ("PATCH /v1/appInfoLocalizations/").
    for (const char* id : {"", "a/b", "..", "L 1"}) {
        const QJsonArray entries{QJsonObject{{"id", id}, {"attributes", QJsonObject{{"locale", "en-US"}}}}};
        const QJsonObject page = FakeASCServer::page(entries);
        // Both readers have the same signature and must apply the same check, since the ids they
        // return end up in the paths of later PATCH requests.
        for (const auto read :
             {ListingFixParser::versionLocalizations, ListingFixParser::appInfoLocalizations}) {
            try {
                read(page);
                ADD_FAILURE() << "accepted id '" << id << "'";
            } catch (const ASCError& e) {
                EXPECT_TRUE(e.description().startsWith("Malformed ASC response: ")) << id;
            }
        }
        // Tried with an editable state and then with a live one, because the chosen entry comes
        // from a different step of the selection each time and the id has to be checked in both.
        EXPECT_THROW(ListingFixParser::editableAppInfo(FakeASCServer::page({appInfo(id, "REJECTED")})),
                     ASCError)
            << id;
        EXPECT_THROW(ListingFixParser::editableAppInfo(FakeASCServer::page({appInfo(id, "READY_FOR_SALE")})),
                     ASCError)
            << id;
    }
    const QJsonObject good = FakeASCServer::page(
        {QJsonObject{{"id", "a1B2-c3"}, {"attributes", QJsonObject{{"locale", "en-US"}}}}});
    // Letters, digits and hyphens pass, and the case of the id is kept.
    EXPECT_EQ(ListingFixParser::versionLocalizations(good).value(0).resourceID, QStringLiteral("a1B2-c3"));
}

TEST_F(ASCListingTest, ListingChangesGoOutOnePatchPerResource) {
    // No changes means no failures and no request at all.
    EXPECT_TRUE(client->applyListingChanges({}).isEmpty());
    EXPECT_TRUE(server.requests().empty());

    // The platform defaults to IOS for the texts of a version. Fields of the app info, such as the
    // name, have no platform and pass nullopt.
    const auto change = [](ListingFix::Field field, const QString& locale, std::optional<QString> resourceID,
                           const QString& after, std::optional<QString> platform = QStringLiteral("IOS")) {
        ListingFix::Change made;
        made.target = {field, locale, platform};
        made.after = after;
        made.resourceID = resourceID;
        return made;
    };
    using F = ListingFix::Field;
    // Six changes become three requests, grouped by resource in the order in which each is first
    // seen: B, A, C. For B the later keywords replace the earlier ones, so "c,d" is sent and "a,b"
    // is not. The change without a resource id has nowhere to go: it is not sent and does not show
    // up among the failures.
    const QList<ListingFix::Change> changes{
        change(F::keywords, "de-DE", QStringLiteral("B"), "a,b"),
        change(F::name, "de-DE", QStringLiteral("A"), "Name", std::nullopt),
        change(F::description, "de-DE", QStringLiteral("B"), "Text"),
        change(F::keywords, "de-DE", QStringLiteral("B"), "c,d"),
        change(F::promotionalText, "fr-FR", std::nullopt, "never sent"),
        change(F::whatsNew, "en-US", QStringLiteral("C/../x"), "New"),
    };
    server.on("PATCH", "/v1/appStoreVersionLocalizations/B", FakeASCServer::json(200, {}));
    server.on("PATCH", "/v1/appInfoLocalizations/A", FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    // The message is built from title and detail: "T1 — D1" for the first entry, "D2" for the
    // second, which has no title, and nothing for the third, which has just a code. The parts are
    // joined with a semicolon.
    QJsonArray entries{QJsonObject{{"title", "T1"}, {"detail", "D1"}}, QJsonObject{{"detail", "D2"}},
                       QJsonObject{{"code", "X"}}};
    // The fake server sees the decoded path; the request target shows the id went out as one segment.
    server.on("PATCH", "/v1/appStoreVersionLocalizations/C/../x",
              FakeASCServer::json(409, QJsonObject{{"errors", entries}}));
    // Failures are collected in the returned map instead of being thrown, so the 403 on the second
    // request does not keep the third from being sent.
    const QMap<QString, QString> failures = client->applyListingChanges(changes);

    EXPECT_EQ(paths(server),
              (QStringList{"PATCH /v1/appStoreVersionLocalizations/B", "PATCH /v1/appInfoLocalizations/A",
                           "PATCH /v1/appStoreVersionLocalizations/C/../x"}));
    // The slashes go out as %2F. Left as they are, "C/../x" could be resolved to the path of x,
    // and the change would land on a different resource.
    EXPECT_EQ(server.requests()[2].target, "/v1/appStoreVersionLocalizations/C%2F..%2Fx");
    const QJsonObject first = server.requests()[0].json()["data"].toObject();
    EXPECT_EQ(first,
              (QJsonObject{{"type", "appStoreVersionLocalizations"},
                           {"id", "B"},
                           {"attributes", QJsonObject{{"keywords", "c,d"}, {"description", "Text"}}}}));
    EXPECT_EQ(server.requests()[1].json()["data"].toObject()["type"], QStringLiteral("appInfoLocalizations"));
    // A key is made of field, platform and lower-case locale, with the middle left empty when
    // there is no platform, as in "name||de-de". The 403 is replaced by the text about the role of
    // the key, while the 409 keeps the server's own words.
    EXPECT_EQ(failures, (QMap<QString, QString>{
                            {"name||de-de", ASCErrorText::keyRoleMessage(ASCKeyAccess::listing)},
                            {"whatsNew|IOS|en-us", QString::fromUtf8("T1 \u2014 D1; D2")},
                        }));

    const auto patches = ListingFixParser::patches(changes);
    ASSERT_EQ(patches.size(), 3);
    // One id per change and not per attribute, so keywords is listed twice although it is sent
    // once. If the request fails, each change behind it can be looked up.
    EXPECT_EQ(patches[0].changeIDs,
              (QStringList{"keywords|IOS|de-de", "description|IOS|de-de", "keywords|IOS|de-de"}));
    EXPECT_EQ(patches[2].endpoint, QStringLiteral("/v1/appStoreVersionLocalizations/C%2F..%2Fx"));
}

// A cancellation does not escape from applyListingChanges: it returns normally and both changes
// are in the map, the one that was waiting with the text "Cancelled". A caller has to look at the
// result to learn that the run was cut short.
TEST_F(ASCListingTest, ListingChangeCancelledDuringBackOffFailsThatPatchOnly) {
    server.on("PATCH", "/v1/appStoreVersionLocalizations/B", FakeASCServer::error(503));
    qsw::CancelToken cancel;
    // The hook runs when the client is about to pause after the 503, which places the cancellation
    // between the first attempt and its repeat.
    onWait = [&] { cancel.cancel(); };
    ListingFix::Change one;
    one.target = {ListingFix::Field::keywords, "en-US", std::nullopt};
    one.resourceID = QStringLiteral("B");
    // Another resource and another locale give this change its own request and its own key in the
    // result.
    ListingFix::Change other = one;
    other.resourceID = QStringLiteral("C");
    other.target.locale = "fr-FR";
    const auto failures = client->applyListingChanges({one, other}, cancel);
    EXPECT_EQ(failures.keys(), (QStringList{"keywords||en-us", "keywords||fr-fr"}));
    EXPECT_EQ(failures.value("keywords||en-us"), QStringLiteral("Cancelled"));
}

// The app info is looked up first, then its localizations, then those of the version, and the
// POSTs follow when all reads are done. A live app info cannot take a new name, so a language
// missing there ends in noAppName before anything is created. If the name already exists, a live
// app info is no obstacle and just the version text is added.
TEST_F(ASCListingTest, AddLanguageCreatesWhatIsMissing) {
    struct Case {
        const char* name;
        QJsonArray infos;
        QJsonArray names;
        QJsonArray texts;
        // Expected in this order: the app info localization comes before the one for the version.
        QStringList posts;
        bool noAppName;
        // Shows how far the call got: 1 if there is no app info, 2 if the name is missing and
        // cannot be added, 3 if it went on to the version.
        int reads;
    } cases[] = {
        {"present in both, other case",
         {appInfo("a", "PREPARE_FOR_SUBMISSION")},
         {localization("n", "DE-de")},
         {localization("t", "de-de")},
         {},
         false,
         3},
        {"missing for the version",
         {appInfo("a", "READY_FOR_SALE")},
         {localization("n", "de-DE")},
         {},
         {"/v1/appStoreVersionLocalizations"},
         false,
         3},
        {"missing for the app info",
         {appInfo("a", "PREPARE_FOR_SUBMISSION")},
         {},
         {localization("t", "de-DE")},
         {"/v1/appInfoLocalizations"},
         false,
         3},
        {"missing everywhere, app info live", {appInfo("a", "READY_FOR_SALE")}, {}, {}, {}, true, 2},
        {"no app info", {}, {}, {}, {}, true, 1},
        {"malformed entry counts as absent",
         {appInfo("a", "REJECTED")},
         {QJsonObject{{"attributes", QJsonObject{{"locale", "de-DE"}}}}},
         {},
         {"/v1/appInfoLocalizations", "/v1/appStoreVersionLocalizations"},
         false,
         3},
    };
    for (const Case& c : cases) {
        FakeASCServer local;
        local.onJSON("GET", "/v1/apps/1/appInfos", 200, FakeASCServer::page(c.infos));
        local.onJSON("GET", "/v1/appInfos/a/appInfoLocalizations", 200, FakeASCServer::page(c.names));
        local.onJSON("GET", "/v1/appStoreVersions/v/appStoreVersionLocalizations", 200,
                     FakeASCServer::page(c.texts));
        // Neither answer contains an id, one being an empty object and the other having no body.
        // addLanguage accepts both, so it must not depend on reading back what it created.
        local.on("POST", "/v1/appInfoLocalizations",
                 FakeASCServer::json(201, QJsonObject{{"data", QJsonObject{}}}));
        local.on("POST", "/v1/appStoreVersionLocalizations", FakeASCServer::empty(204));
        client->setBaseURL(local.baseURL());
        try {
            client->addLanguage("1", "v", "de-DE", "Name");
            // Reached when the call returns, so it fails the rows in which noAppName was due; the
            // catch block makes the opposite check.
            EXPECT_FALSE(c.noAppName) << c.name;
        } catch (const NewLanguageError& e) {
            EXPECT_TRUE(c.noAppName) << c.name;
            EXPECT_EQ(e, NewLanguageError::noAppName());
        }
        // The expression matches the start of each string and so puts "POST " in front of each
        // path. The list is copied first because replaceInStrings changes it in place and the row
        // is const.
        EXPECT_EQ(paths(local).filter("POST "),
                  QStringList(c.posts).replaceInStrings(QRegularExpression("^"), "POST "))
            << c.name;
        EXPECT_EQ(paths(local).filter("GET ").size(), c.reads) << c.name;
        for (const auto& post : local.requests()) {
            if (post.method != "POST") continue;
            const QJsonObject data = post.json()["data"].toObject();
            // The locale is sent as the caller wrote it, although the search for an existing one
            // ignores case: "DE-de" counts as de-DE in the first row.
            EXPECT_EQ(data["attributes"]["locale"], QStringLiteral("de-DE"));
            if (post.path == "/v1/appInfoLocalizations") {
                EXPECT_EQ(data["attributes"]["name"], QStringLiteral("Name"));
                EXPECT_EQ(data["relationships"]["appInfo"]["data"]["id"], QStringLiteral("a"));
            } else {
                // The app name belongs to the app info, so it must not slip into the localization
                // of the version.
                EXPECT_FALSE(data["attributes"].toObject().contains("name"));
                EXPECT_EQ(data["relationships"]["appStoreVersion"]["data"]["id"], QStringLiteral("v"));
            }
        }
    }
}

// A 429 turns a request away before it is carried out, so sending it again cannot create a second
// localization. After a 503 it is unknown whether the language was created, and the POST is not
// repeated.
TEST_F(ASCListingTest, AddLanguagePostRetriesOnlyAfter429AndKeepsWhatWasCreated) {
    server.onJSON("GET", "/v1/apps/1/appInfos", 200,
                  FakeASCServer::page({appInfo("a", "PREPARE_FOR_SUBMISSION")}));
    server.onJSON("GET", "/v1/appInfos/a/appInfoLocalizations", 200, FakeASCServer::page({}));
    server.onJSON("GET", "/v1/appStoreVersions/v/appStoreVersionLocalizations", 200, FakeASCServer::page({}));
    server.on("POST", "/v1/appInfoLocalizations", FakeASCServer::error(429));
    server.on("POST", "/v1/appInfoLocalizations", FakeASCServer::empty(201));
    // This refusal comes after the app info localization has been created. The caller sees an
    // error although half of the work is done; a later call would find the existing name and add
    // just what is still missing.
    server.on("POST", "/v1/appStoreVersionLocalizations", FakeASCServer::error(403));
    try {
        client->addLanguage("1", "v", "de-DE", "Name");
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(ASCErrorText::deniedAccess(e), ASCKeyAccess::listing);
    }
    EXPECT_EQ(waits, std::vector<double>{1});

    // No route for the version texts creation is needed here, because the failed first POST ends
    // the call.
    FakeASCServer busy;
    busy.onJSON("GET", "/v1/apps/1/appInfos", 200,
                FakeASCServer::page({appInfo("a", "PREPARE_FOR_SUBMISSION")}));
    busy.onJSON("GET", "/v1/appInfos/a/appInfoLocalizations", 200, FakeASCServer::page({}));
    busy.on("POST", "/v1/appInfoLocalizations", FakeASCServer::error(503));
    client->setBaseURL(busy.baseURL());
    // Removes the wait recorded by the 429 above, which would otherwise hide whether the 503
    // caused one.
    waits.clear();
    EXPECT_THROW(client->addLanguage("1", "v", "de-DE", "Name"), qsw::Error);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(busy.requests("POST", "/v1/appInfoLocalizations").size(), 1u);
}

TEST_F(ASCListingTest, ListingSnapshotReadsTheDisplayedVersion) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    server.onJSON("GET", "/v1/apps/1", 200, appDocument());
    // The displayed version is the live IOS one, "2.0". It is taken over the live MAC_OS version
    // that comes first in the list and over "2.1", which is editable. listingSource would choose
    // the editable one, so the two selections are not interchangeable.
    server.onJSON("GET", "/v1/apps/1/appStoreVersions", 200,
                  FakeASCServer::page({version("mac", "3.0", "READY_FOR_SALE", "MAC_OS"),
                                       version("ios", "2.0", "READY_FOR_SALE", "IOS"),
                                       version("next", "2.1", "PREPARE_FOR_SUBMISSION", "IOS")}));
    // The live app info fills appInfo and the editable one beside it fills pendingAppInfo, so the
    // current name and the coming one can be told apart.
    server.onJSON("GET", "/v1/apps/1/appInfos", 200,
                  FakeASCServer::page(
                      {appInfo("live", "READY_FOR_SALE"), appInfo("pending", "PREPARE_FOR_SUBMISSION")}));
    server.onJSON("GET", "/v1/appInfos/live/appInfoLocalizations", 200,
                  FakeASCServer::page({localization("x", "en-US", {{"name", "Old"}})}));
    server.onJSON("GET", "/v1/appInfos/pending/appInfoLocalizations", 200,
                  FakeASCServer::page({localization("y", "en-US", {{"name", "New"}})}));
    // The locale en-US appears twice and the later entry wins, which leaves two texts with "b" as
    // the keywords. They come back ordered with de-DE first, hence index 1 below.
    server.onJSON(
        "GET", "/v1/appStoreVersions/ios/appStoreVersionLocalizations", 200,
        FakeASCServer::page({localization("1", "en-US", {{"keywords", "a"}}), localization("2", "de-DE"),
                             localization("3", "en-US", {{"keywords", "b"}})}));
    const ListingSnapshot snapshot = client->listingSnapshot("1", now);
    EXPECT_EQ(snapshot.primaryLocale, QStringLiteral("en-US"));
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.versions.size(), 3);
    EXPECT_EQ(snapshot.appInfo.at(0).name, QStringLiteral("Old"));
    ASSERT_TRUE(snapshot.pendingAppInfo);
    EXPECT_EQ(snapshot.pendingAppInfo->at(0).name, QStringLiteral("New"));
    // All three versions are listed in the snapshot, but texts are read for the displayed one
    // alone and stored under its id.
    ASSERT_EQ(snapshot.texts.keys(), QStringList{"ios"});
    const auto texts = snapshot.texts.value("ios").localizations;
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1].locale, QStringLiteral("en-US"));
    EXPECT_EQ(texts[1].keywords, QStringLiteral("b"));
    EXPECT_EQ(server.requests()[0].query("fields[apps]"), "name,primaryLocale");

    // Pending only beside a live one, and only in an editable state.
    struct Case {
        QJsonArray infos;
        // Each localization page below holds one entry, so this number serves both as the count of
        // reads and as the size of appInfo. A pending app info on its own is shown as the current
        // one instead of as pending.
        int appInfoReads;
    } cases[] = {
        {{appInfo("pending", "PREPARE_FOR_SUBMISSION")}, 1},
        {{appInfo("live", "READY_FOR_SALE"), appInfo("pending", "WAITING_FOR_REVIEW")}, 1},
        {{}, 0},
    };
    for (const Case& c : cases) {
        FakeASCServer local;
        local.onJSON("GET", "/v1/apps/1", 200, appDocument());
        // No version is live here, and the snapshot still succeeds with the one in preparation.
        local.onJSON("GET", "/v1/apps/1/appStoreVersions", 200,
                     FakeASCServer::page({version("ios", "1.0", "PREPARE_FOR_SUBMISSION", "IOS")}));
        local.onJSON("GET", "/v1/apps/1/appInfos", 200, FakeASCServer::page(c.infos));
        local.onJSON("GET", "/v1/appInfos/pending/appInfoLocalizations", 200,
                     FakeASCServer::page({localization("y", "en-US")}));
        local.onJSON("GET", "/v1/appInfos/live/appInfoLocalizations", 200,
                     FakeASCServer::page({localization("x", "en-US")}));
        local.onJSON("GET", "/v1/appStoreVersions/ios/appStoreVersionLocalizations", 200,
                     FakeASCServer::page({}));
        client->setBaseURL(local.baseURL());
        const ListingSnapshot read = client->listingSnapshot("1", now);
        // The optional has to hold an empty list. A plain nullopt would not compare equal, so
        // "read, and there is nothing pending" stays distinct from "not known".
        EXPECT_EQ(read.pendingAppInfo, QList<ListingLocalization>{});
        EXPECT_EQ(read.appInfo.size(), c.appInfoReads);
        EXPECT_EQ(paths(local).filter("appInfoLocalizations").size(), c.appInfoReads);
    }

    // Without a version there is nothing to display, so the call throws after the app and its
    // versions; the count of 2 shows that the app infos are not asked for.
    FakeASCServer none;
    none.onJSON("GET", "/v1/apps/1", 200, appDocument());
    none.onJSON("GET", "/v1/apps/1/appStoreVersions", 200, FakeASCServer::page({}));
    client->setBaseURL(none.baseURL());
    try {
        client->listingSnapshot("1", now);
        ADD_FAILURE();
    } catch (const ASCError& e) {
        EXPECT_EQ(e.description(),
                  QStringLiteral("Malformed ASC response: no App Store versions were returned"));
    }
    EXPECT_EQ(none.requests().size(), 2u);
}

// Works on the data store and not on the client, since these checks decide from the stored account
// whether the listing can be read.
class ListingServiceTest : public orvtest::DataStoreFixture {};

TEST_F(ListingServiceTest, RequireAccountAndListingKey) {
    Account account = orvtest::makeAccount("A");
    app().addAccount(account);
    TrackedApp tracked = orvtest::makeApp("42", account.id);
    EXPECT_EQ(ListingService::requireAccount(tracked, app()).id, account.id);
    // The account is still connected at this point, so the refusal can come from the demo flag
    // alone.
    tracked.isDemo = true;
    // The inner handler checks the kind of the error and then throws it on, because EXPECT_THROW
    // has to see the exception leave the statement. If nothing is thrown, EXPECT_THROW is what
    // fails.
    EXPECT_THROW(
        try {
            ListingService::requireAccount(tracked, app());
        } catch (const ListingService::ListingError& e) {
            EXPECT_EQ(e.kind(), ListingService::ListingError::Kind::demoApp);
            throw;
        },
        ListingService::ListingError);
    // A freshly made account id matches no account in the store, which stands for an app whose
    // account has been removed.
    TrackedApp orphan = orvtest::makeApp("43", QUuid::createUuid());
    try {
        ListingService::requireAccount(orphan, app());
        ADD_FAILURE();
    } catch (const ListingService::ListingError& e) {
        EXPECT_EQ(e.description(),
                  QString::fromUtf8("This app\u2019s App Store Connect account is no longer connected."));
    }

    // Access that was never determined passes, so an unchecked key is not blocked. Once it is
    // known, either the list has to contain listing or a separate listing key has to be set:
    // {analyticsReports} alone is refused, and the same list with LISTKEY123 passes.
    struct Case {
        std::optional<QList<ASCKeyAccess>> keyAccess;
        std::optional<QString> listingKeyId;
        bool passes;
    } cases[] = {
        {std::nullopt, std::nullopt, true},
        {QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports}, std::nullopt, false},
        {QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports}, QStringLiteral("LISTKEY123"), true},
        {QList<ASCKeyAccess>{}, QString(""), true},
        {QList<ASCKeyAccess>{}, std::nullopt, false},
        {QList<ASCKeyAccess>{ASCKeyAccess::listing}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        account.keyAccess = c.keyAccess;
        account.listingKeyId = c.listingKeyId;
        bool passed = true;
        try {
            ListingService::requireListingKey(account, tracked);
        } catch (const ListingService::ListingError& e) {
            passed = false;
            EXPECT_EQ(e.kind(), ListingService::ListingError::Kind::noListingKey);
        }
        EXPECT_EQ(passed, c.passes);
    }
    const QString logged = log();
    // Two of the six rows are refused and each refusal writes one line. The rows that pass and the
    // two requireAccount failures above add none with this text.
    EXPECT_EQ(logged.count("Listing: skipped app-"), 2);
    EXPECT_TRUE(logged.contains(", no key reads the listing"));
    // The log must not reveal which account was meant. Searching without braces and without regard
    // to case finds the id in whichever of the usual spellings it was written.
    EXPECT_FALSE(logged.contains(account.id.toString(QUuid::WithoutBraces), Qt::CaseInsensitive));
    // The spaces around the number keep digits inside a timestamp or another value from being
    // taken for the app id.
    EXPECT_FALSE(logged.contains(" 42 "));
}
