/*
 * Checks the stored snapshot of an app's listing, both its JSON form and the lookups on it. The
 * texts come in two halves: names and subtitles per locale in appInfo, and the rest per version id
 * and locale in texts. The localization lookup joins both halves for one locale. Version ids are
 * compared exactly, locales without regard to letter case. Changes that are not live yet stand
 * apart in pendingAppInfo and are compared with the live entries on request.
 */
#include <gtest/gtest.h>

#include "Model/Listing/ListingSnapshot.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// The JSON form shows whole seconds in UTC. This time has no milliseconds, so it reads back equal.
const QDateTime kFetched(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);

// Builds an entry of the app half; the texts that belong to a version stay absent.
ListingLocalization appLocale(const QString& locale, std::optional<QString> name,
                              std::optional<QString> subtitle = std::nullopt) {
    ListingLocalization l;
    l.locale = locale;
    l.name = std::move(name);
    l.subtitle = std::move(subtitle);
    return l;
}

// Builds an entry of the version half. Name and subtitle stay absent, so a merged result that has
// them must have taken them from the app half.
ListingLocalization versionLocale(const QString& locale, const QString& description) {
    ListingLocalization l;
    l.locale = locale;
    l.description = description;
    l.keywords = "a,b";
    l.promotionalText = "promo";
    l.whatsNew = "fixes";
    return l;
}

// The locales are spread so that each lookup has a case: German is in both halves with different
// spelling, French only in the app half and English only in the version half. The two optional
// parts, versionListFetchedAt and pendingAppInfo, are left absent.
ListingSnapshot sampleSnapshot() {
    ListingSnapshot s;
    s.appID = "42";
    s.primaryLocale = "en-US";
    s.fetchedAt = kFetched;
    s.appInfo = {appLocale("de-de", "Name DE", "Sub DE"), appLocale("fr-FR", "Nom", "Sous-titre")};
    ListingVersion v;
    v.id = "v1";
    v.versionString = "2.0";
    v.state = "READY_FOR_DISTRIBUTION";
    v.platform = "IOS";
    v.createdDate = kFetched.addDays(-3);
    v.downloadable = true;
    s.versions = {v};
    s.texts = {{"v1", ListingVersionText{
                          kFetched, {versionLocale("EN-us", "English"), versionLocale("de-DE", "Deutsch")}}}};
    return s;
}

TEST(ListingSnapshot, AbsentOptionalsAreLeftOutAndReadBackAbsent) {
    const ListingSnapshot s = sampleSnapshot();
    const QJsonObject object = s.toJson();
    EXPECT_EQ(object.keys(),
              QStringList({"appID", "appInfo", "fetchedAt", "primaryLocale", "texts", "versions"}));
    EXPECT_EQ(object.value("fetchedAt"), QJsonValue("2025-03-07T13:05:09Z"));
    EXPECT_EQ(roundTrip(s), s);

    // An explicit null is read like a missing key, so both documents give the same snapshot.
    QJsonObject withNulls = object;
    withNulls.insert("versionListFetchedAt", QJsonValue::Null);
    withNulls.insert("pendingAppInfo", QJsonValue::Null);
    EXPECT_EQ(json::decodeDocument<ListingSnapshot>(json::writeDocument(withNulls)), s);

    ListingSnapshot full = s;
    full.versionListFetchedAt = kFetched.addSecs(-60);
    // The optional holds an empty list here. It must be written as an empty array, because leaving
    // it out would turn it into an absent one when read back.
    full.pendingAppInfo = QList<ListingLocalization>{};
    EXPECT_EQ(roundTrip(full), full);
    EXPECT_NE(full, s);  // an empty pending list is not an absent one
    EXPECT_TRUE(full.toJson().value("pendingAppInfo").isArray());
}

TEST(ListingSnapshot, ReadingRules) {
    // Holds the required keys that come before versions and texts. Each document adds the rest, so
    // a row differs from a valid one in a single point.
    const char* head =
        R"("appID":"42","primaryLocale":"en-US","fetchedAt":"2025-03-07T13:05:09Z","appInfo":[])";
    auto doc = [&](const char* rest) { return QByteArray("{") + head + rest + "}"; };
    const QByteArray noTexts = doc(R"(,"versions":[])");
    const QByteArray nullTexts = doc(R"(,"versions":[],"texts":null)");
    const QByteArray emptyTexts = doc(R"(,"versions":[],"texts":{},"unknown":1)");
    const QByteArray onlyID = doc(R"(,"versions":[{"id":"v1"}],"texts":{})");
    const QByteArray versionNoID = doc(R"(,"versions":[{"state":"IN_REVIEW"}],"texts":{})");
    const QByteArray textNoFetchedAt = doc(R"(,"versions":[],"texts":{"v1":{"localizations":[]}})");
    const QByteArray localeMissing =
        doc(R"(,"versions":[],"texts":{"v1":{"fetchedAt":"2025-03-07T13:05:09Z",)"
            R"("localizations":[{"name":"x"}]}})");
    const QByteArray downloadableText = doc(R"(,"versions":[{"id":"v1","downloadable":"yes"}],"texts":{})");
    const QByteArray dateNotISO = doc(R"(,"versions":[{"id":"v1","createdDate":"7 March"}],"texts":{})");
    // The error kinds are kept apart: a required key that is missing is keyNotFound, one that is
    // null is valueNotFound, a value of the wrong JSON type is typeMismatch, and a text that can't
    // be read as a date is dataCorrupted.
    expectDecoding<ListingSnapshot>({
        {"no texts", noTexts.constData(), keyNotFound, "texts"},
        {"null texts", nullTexts.constData(), valueNotFound, "texts"},
        {"empty texts, unknown key", emptyTexts.constData(), decodes},
        {"version with only an id", onlyID.constData(), decodes},
        {"version without id", versionNoID.constData(), keyNotFound, "versions[0].id"},
        {"text without fetchedAt", textNoFetchedAt.constData(), keyNotFound, "texts.v1.fetchedAt"},
        {"localization without locale", localeMissing.constData(), keyNotFound,
         "texts.v1.localizations[0].locale"},
        {"downloadable as text", downloadableText.constData(), typeMismatch, "versions[0].downloadable"},
        {"creation date not ISO", dateNotISO.constData(), dataCorrupted, "versions[0].createdDate"},
    });
    const auto s = json::decodeDocument<ListingSnapshot>(onlyID);
    ASSERT_EQ(s.versions.size(), 1);
    ListingVersion onlyIDVersion;
    onlyIDVersion.id = "v1";
    // Apart from the id, a version has no required field, so the rest keeps its defaults.
    EXPECT_EQ(s.versions[0], onlyIDVersion);
    EXPECT_TRUE(s.texts.isEmpty());
}

TEST(ListingSnapshot, TextAndVersionLookupsAreExact) {
    const ListingSnapshot s = sampleSnapshot();
    EXPECT_TRUE(s.text(QString("v1")));
    // Unlike a locale, a version id must match in letter case too. An absent id finds nothing.
    EXPECT_FALSE(s.text(QString("V1")));
    EXPECT_FALSE(s.text(std::nullopt));
    EXPECT_EQ(s.version(QString("v1"))->versionString, QString("2.0"));
    EXPECT_FALSE(s.version(QString("V1")));
    EXPECT_FALSE(s.version(std::nullopt));
}

TEST(ListingSnapshot, LocalesAreListedOnceInOrderOfFirstMention) {
    const ListingSnapshot s = sampleSnapshot();
    // The primary locale comes first, then those of the version's texts, then those of appInfo.
    // "EN-us" repeats the primary one and "de-de" repeats "de-DE", so both are skipped and the
    // spelling met first stays.
    EXPECT_EQ(s.locales(QString("v1")), QStringList({"en-US", "de-DE", "fr-FR"}));
    // Without a version its texts don't take part, so German now appears in the spelling of
    // appInfo. An unknown version id gives the same list.
    EXPECT_EQ(s.locales(std::nullopt), QStringList({"en-US", "de-de", "fr-FR"}));
    EXPECT_EQ(s.locales(QString("unknown")), QStringList({"en-US", "de-de", "fr-FR"}));

    ListingSnapshot withEmpty = s;
    // An empty primary locale must not become an entry of its own.
    withEmpty.primaryLocale = "";
    withEmpty.pendingAppInfo = QList<ListingLocalization>{appLocale("ja", "Pending")};
    EXPECT_EQ(withEmpty.locales(std::nullopt), QStringList({"de-de", "fr-FR"}));  // pending adds nothing
}

TEST(ListingSnapshot, LocalizationMergesAppAndVersionHalves) {
    const ListingSnapshot s = sampleSnapshot();

    const auto appOnly = s.localization(QString("v1"), QString("fr-fr"));
    ASSERT_TRUE(appOnly);
    // The result carries the locale as it was asked for, not as it is stored.
    EXPECT_EQ(appOnly->locale, "fr-fr");
    EXPECT_EQ(appOnly->name, QString("Nom"));
    EXPECT_EQ(appOnly->subtitle, QString("Sous-titre"));
    EXPECT_FALSE(appOnly->description || appOnly->keywords || appOnly->promotionalText || appOnly->whatsNew);

    // The request matches "de-de" in the app half and "de-DE" in the version half, and the result
    // takes its fields from both.
    const auto both = s.localization(QString("v1"), QString("DE-DE"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->locale, "DE-DE");
    EXPECT_EQ(both->name, QString("Name DE"));
    EXPECT_EQ(both->description, QString("Deutsch"));
    EXPECT_EQ(both->whatsNew, QString("fixes"));

    const auto versionOnly = s.localization(QString("v1"), QString("en-us"));
    ASSERT_TRUE(versionOnly);
    // English has no app entry, so the name stays absent while the version's texts are still
    // returned.
    EXPECT_FALSE(versionOnly->name);
    EXPECT_EQ(versionOnly->description, QString("English"));

    EXPECT_FALSE(s.localization(QString("v1"), std::nullopt));
    EXPECT_FALSE(s.localization(QString("v1"), QString("ja")));
    // A result needs at least one half. For "fr-FR" the same unknown version would still find the
    // app entry.
    EXPECT_FALSE(s.localization(QString("v2"), QString("en-US")));  // no texts and no app entry
}

TEST(ListingSnapshot, PendingAppInfoValueIsTheTrimmedChange) {
    ListingSnapshot s = sampleSnapshot();
    s.appInfo = {appLocale("en-US", "Name", "Live subtitle")};
    // Pointers to members choose the field to compare, so one function serves both name and
    // subtitle.
    const auto subtitle = &ListingLocalization::subtitle;
    const auto name = &ListingLocalization::name;

    EXPECT_FALSE(s.pendingAppInfoValue(subtitle, QString("en-US")));  // nothing pending at all

    s.pendingAppInfo = QList<ListingLocalization>{appLocale("EN-us", "Name", "  Live subtitle\n"),
                                                  appLocale("ja", std::nullopt, "  新しい \n")};
    // Both sides are trimmed before they are compared, and an equal pair means no change, so the
    // result is absent.
    EXPECT_EQ(s.pendingAppInfoValue(subtitle, QString("en-US")), std::nullopt);    // differs only by spaces
    EXPECT_EQ(s.pendingAppInfoValue(subtitle, QString("ja")), QString("新しい"));  // no live entry
    EXPECT_FALSE(s.pendingAppInfoValue(subtitle, QString("de")));
    EXPECT_FALSE(s.pendingAppInfoValue(subtitle, std::nullopt));

    (*s.pendingAppInfo)[0].subtitle.reset();
    // An absent pending value counts as an empty text. Against the live "Live subtitle" that is a
    // change, so the result is an empty string; callers must tell it apart from an absent one,
    // which means there is no change.
    EXPECT_EQ(s.pendingAppInfoValue(subtitle, QString("en-US")), QString(""));  // the change clears it
    (*s.pendingAppInfo)[0].name = "New name ";
    // The name is compared on its own and returned without the space at its end.
    EXPECT_EQ(s.pendingAppInfoValue(name, QString("en-us")), QString("New name"));
}

TEST(ListingLocalization, KeywordList) {
    ListingLocalization l;
    EXPECT_TRUE(l.keywordList().isEmpty());
    // The text is split at commas, each part is trimmed of spaces, tabs and line breaks, and empty
    // parts are dropped. Order and repeats are kept, so "a" appears twice.
    l.keywords = "a, b,, \n c \t,a,";
    EXPECT_EQ(l.keywordList(), QStringList({"a", "b", "c", "a"}));
}

}  // namespace
