/*
 * Checks InsightsFile on its own: reading and writing JSON, the repairs made while reading or
 * constructing, the questions asked of a finished file, and the removal of stale cards. Reading
 * and constructing both derive the launch flag, launch platforms and conflict keys from the cards,
 * but reading alone also raises the report dates. Absent and empty are kept apart throughout: an
 * absent platform list means unknown, an empty one means none.
 */
#include <gtest/gtest.h>

#include "Model/Insights/InsightsFile.h"
#include "support/InsightBuilders.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// Compares keys without regard to order. The list needs a name because begin and end must come
// from the same object, and each call of keys() returns a new list.
QSet<QString> keySet(const QJsonObject& object) {
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// Must equal the createdAt written by insightJson, 2025-03-04T09:15:00Z, because tests compare
// dates read from JSON with it.
const QDateTime kT(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);

Insight card(const QString& kind, const QString& day = "2025-03-04", std::optional<QString> subject = {}) {
    return orvtest::InsightCard(kind, day).subject(subject).created(kT);
}

// Builds a complete card with the required fields. The text in extra is inserted just before the
// closing brace, so it has to start with a comma, as in ,"subject":"platform:IOS". Nothing is
// escaped.
QByteArray insightJson(const char* kind, const char* extra = "") {
    return QByteArray(R"({"kind":")") + kind +
           R"(","severity":"info","day":"2025-03-04","title":"T","detail":"D","createdAt":"2025-03-04T09:15:00Z")" +
           extra + "}";
}

// The parameter does not hide the namespace of the same name, since a name in front of :: is
// looked up among namespaces and types.
InsightsFile read(const QByteArray& json) {
    return json::decodeDocument<InsightsFile>(json);
}

TEST(InsightsFile, EmptyObjectAndNewFile) {
    const InsightsFile file = read("{}");
    EXPECT_TRUE(file.insights.isEmpty());
    EXPECT_TRUE(file.reportGeneratedAt.isEmpty());
    EXPECT_FALSE(file.eligibleReportOfferCadences);
    EXPECT_FALSE(file.downloadMilestoneHighWatermark);
    EXPECT_FALSE(file.appStoreLaunchReported);
    // An empty list and not an absent one: nothing was launched, so there is nothing unknown.
    EXPECT_EQ(file.appStoreLaunchReportedPlatforms, QStringList());
    EXPECT_TRUE(file.reportedListingConflicts.empty());
    EXPECT_FALSE(file.unansweredReviewsReadAt);
    EXPECT_EQ(file, InsightsFile());
    EXPECT_EQ(file, InsightsFile(QList<Insight>{}));

    // A file without marks or read dates writes none of their keys.
    const QJsonObject object = InsightsFile().toJson();
    // The four optional fields without a value (offer cadences, milestone mark and the two reading
    // dates) are left out of the JSON. The others are written even when empty.
    EXPECT_EQ(keySet(object), (QSet<QString>{"insights", "reportGeneratedAt", "appStoreLaunchReported",
                                             "reviewedListingVersionIDs", "reviewedAppInfoTexts",
                                             "appStoreLaunchReportedPlatforms", "reportedListingConflicts",
                                             "listingMeasurementsSeen", "listingTextsJudged"}));
}

TEST(InsightsFile, EveryFieldRoundTrips) {
    InsightsFile file({card("newTerritory", "2025-03-04", "FR"), card("weeklyReport")}, 5000);
    file.insights[0].dismissedAt = kT.addSecs(60);
    // The weekly date equals the creation time of the weekly report card above. An earlier date
    // here would be raised on reading, and the file would no longer equal the one written.
    file.reportGeneratedAt = {{"weekly", kT}, {"monthly", kT.addDays(-20)}};
    file.eligibleReportOfferCadences = QStringList{"monthly", "weekly"};
    file.appStoreLaunchReported = true;
    file.appStoreLaunchReportedPlatforms = QStringList{"IOS"};
    // Out of alphabetical order on purpose: the order of the ids must survive the round trip.
    file.reviewedListingVersionIDs = {"v2", "v1"};
    file.reviewedAppInfoTexts = {{"en-us", "lumen photo|photo light"}};
    file.reportedListingConflicts = {"en-us|keywords|photo"};
    file.listingMeasurementsSeen = {{"IOS|en-us|keywordLength", 64}};
    file.listingTextsJudged = {"title|en-us|0011"};
    file.unansweredReviewsReadAt = kT.addDays(1);
    file.listingConflictsReadAt = kT.addDays(2);

    const QByteArray bytes = json::encodeDocument(file);
    // The checks on the raw bytes fix the written form, which reading back alone would not: dates
    // as UTC text with whole seconds and a space after each colon.
    EXPECT_TRUE(bytes.contains(R"("unansweredReviewsReadAt": "2025-03-05T09:15:00Z")"));
    EXPECT_TRUE(bytes.contains(R"("downloadMilestoneHighWatermark": 5000)"));
    EXPECT_EQ(read(bytes), file);
}

TEST(InsightsFile, FailingFiles) {
    // Each row gives a name, the JSON, the expected result and the path to the failing value,
    // which is empty when the document as a whole is at fault. A null is accepted for the
    // top-level keys tried here but not inside a list or map. A fraction in a whole number counts
    // as corrupted data, not as a wrong type.
    expectDecoding<InsightsFile>({
        {"insights not a list", R"({"insights":{}})", typeMismatch, "insights"},
        {"a null insight", R"({"insights":[null]})", valueNotFound, "insights[0]"},
        {"an insight without kind", R"({"insights":[{"severity":"info"}]})", keyNotFound, "insights[0].kind"},
        {"flag as text", R"({"appStoreLaunchReported":"yes"})", typeMismatch, "appStoreLaunchReported"},
        {"report date not ISO", R"({"reportGeneratedAt":{"weekly":"last week"}})", dataCorrupted,
         "reportGeneratedAt.weekly"},
        {"report date null", R"({"reportGeneratedAt":{"weekly":null}})", valueNotFound,
         "reportGeneratedAt.weekly"},
        {"measurement seen as text", R"({"listingMeasurementsSeen":{"k":"3"}})", typeMismatch,
         "listingMeasurementsSeen.k"},
        {"conflicts as text", R"({"reportedListingConflicts":"a"})", typeMismatch,
         "reportedListingConflicts"},
        {"mark with a fraction", R"({"downloadMilestoneHighWatermark":1.5})", dataCorrupted,
         "downloadMilestoneHighWatermark"},
        {"read date as number", R"({"listingConflictsReadAt":12})", typeMismatch, "listingConflictsReadAt"},
        {"nulls and unknown keys", R"({"insights":null,"eligibleReportOfferCadences":null,"x":1})", decodes},
        {"top level array", R"([])", typeMismatch, ""},
        {"not JSON", R"({"insights":[)", dataCorrupted, ""},
        {"no bytes at all", "", dataCorrupted, ""},
    });
}

TEST(InsightsFile, ReadingMigrations) {
    // Report dates are raised to the report cards present, never lowered.
    const QByteArray weekly = insightJson("weeklyReport");
    EXPECT_EQ(read("{\"insights\":[" + weekly + "]}").reportGeneratedAt,
              (QMap<QString, QDateTime>{{"weekly", kT}}));
    // The stored 1 April is later than the card's 4 March and stays. A stored date may belong to a
    // newer report whose card is gone, so it must not be lowered.
    EXPECT_EQ(read("{\"insights\":[" + weekly + R"(],"reportGeneratedAt":{"weekly":"2025-04-01T00:00:00Z"}})")
                  .reportGeneratedAt.value("weekly"),
              QDateTime(QDate(2025, 4, 1), QTime(0, 0), Qt::UTC));

    // The launch flag and platforms follow the launch cards.
    const QByteArray mac = insightJson("appStoreLaunch", R"(,"subject":"platform:MAC_OS")");
    const QByteArray ios = insightJson("appStoreLaunch", R"(,"subject":"platform:IOS")");
    // The stored flag says false, but the two cards prove a launch and override it. The Mac card
    // comes first in the JSON, while the platforms come out sorted.
    const InsightsFile launched =
        read("{\"appStoreLaunchReported\":false,\"insights\":[" + mac + "," + ios + "]}");
    EXPECT_TRUE(launched.appStoreLaunchReported);
    EXPECT_EQ(launched.appStoreLaunchReportedPlatforms, (QStringList{"IOS", "MAC_OS"}));
    // A launch was reported, but neither a list nor a card says for which platform, so the answer
    // is unknown. With the flag false, the next line expects an empty list.
    EXPECT_EQ(read(R"({"appStoreLaunchReported":true})").appStoreLaunchReportedPlatforms, std::nullopt);
    EXPECT_EQ(read(R"({"appStoreLaunchReported":false})").appStoreLaunchReportedPlatforms, QStringList());
    // A list that was stored is kept as it is: the iOS card does not add its platform to it.
    EXPECT_EQ(read("{\"appStoreLaunchReportedPlatforms\":[\"TV_OS\"],\"insights\":[" + ios + "]}")
                  .appStoreLaunchReportedPlatforms,
              QStringList{"TV_OS"});

    // Conflict keys of the cards, normalised.
    const InsightsFile conflicts = read(
        "{\"insights\":[" +
        insightJson("subtitleRepeatsTitle", R"(,"listingConflicts":[)"
                                            R"({"locale":"de-DE","word":"Apps","fields":"titleSubtitle"},)"
                                            R"({"locale":"de-DE","word":"Class","fields":"titleSubtitle"},)"
                                            R"({"locale":"de-DE","word":"Bus","fields":"titleSubtitle"},)"
                                            R"({"locale":"de-DE","word":"Café","fields":"titleSubtitle"}])") +
        R"(],"reportedListingConflicts":["fr-fr|keywords|photo"]})");
    // Words are lowered, lose accents and a plural s: "Apps" becomes "app" and "Café" becomes
    // "cafe". "Class" and "Bus" keep their final s. The key already stored for fr-fr is kept
    // beside the new ones.
    EXPECT_EQ(
        conflicts.reportedListingConflicts,
        (std::set<QString>{"de-de|titleSubtitle|app", "de-de|titleSubtitle|bus", "de-de|titleSubtitle|cafe",
                           "de-de|titleSubtitle|class", "fr-fr|keywords|photo"}));

    // Old title/subtitle cards carried their words only in the subject.
    const InsightsFile legacy = read(
        "{\"insights\":[" + insightJson("subtitleRepeatsTitle", R"(,"subject":"photo,Light")") +
        R"(],"reviewedAppInfoTexts":{"en-US":"lumen photo light|photo light editor","fr-FR":"photo|x|photo","de-DE":"photo|lumen"}})");
    // A locale yields a key when its text has exactly two parts and both contain the word. en-US
    // passes for "photo", fr-FR has three parts, and de-DE has the word in the title alone.
    // "Light", written with a capital in the subject, yields no key.
    EXPECT_EQ(legacy.reportedListingConflicts, (std::set<QString>{"en-us|titleSubtitle|photo"}));
}

TEST(InsightsFile, LaunchedPlatforms) {
    auto version = [](std::optional<QString> state, std::optional<QString> versionString,
                      std::optional<bool> downloadable, std::optional<QString> platform = QString("IOS")) {
        ListingVersion v;
        v.id = "v";
        v.state = state;
        v.versionString = versionString;
        v.downloadable = downloadable;
        v.platform = platform;
        return v;
    };
    auto listing = [](QList<ListingVersion> versions) {
        ListingSnapshot snapshot;
        snapshot.versions = versions;
        return std::optional<ListingSnapshot>(snapshot);
    };
    using Set = std::optional<std::set<QString>>;
    InsightsFile file;
    // With a recorded list the method answers from it and does not look at the listing, as the
    // last check shows. Without this reset the cases would not test the listing at all.
    file.appStoreLaunchReportedPlatforms.reset();
    struct Case {
        const char* name;
        std::optional<ListingSnapshot> listing;
        Set expected;
    };
    // No value means unknown, an empty set means nothing has launched. A live first version counts
    // once it is downloadable, and " v1.0.0" is treated as 1.0. A live later version, or a 1.0
    // already replaced, proves a launch without that flag. One version with a missing or empty
    // platform makes the whole answer unknown.
    const Case cases[] = {
        {"no listing", std::nullopt, std::nullopt},
        {"no versions", listing({}), std::nullopt},
        {"live 1.0, downloadable unknown", listing({version("READY_FOR_SALE", "1.0", {})}), std::nullopt},
        {"live v1.0.0, downloadable unknown", listing({version("READY_FOR_DISTRIBUTION", " v1.0.0", {})}),
         std::nullopt},
        {"live 1.0, downloadable", listing({version("READY_FOR_SALE", "1.0", true)}),
         Set(std::set<QString>{"IOS"})},
        {"live 1.0, not downloadable", listing({version("READY_FOR_SALE", "1.0", false)}),
         Set(std::set<QString>{})},
        {"live 1.2", listing({version("READY_FOR_SALE", "1.2", {}, "MAC_OS")}),
         Set(std::set<QString>{"MAC_OS"})},
        {"replaced 1.0", listing({version("REPLACED_WITH_NEW_VERSION", "1.0", {})}),
         Set(std::set<QString>{"IOS"})},
        {"in review 2.0", listing({version("WAITING_FOR_REVIEW", "2.0", true)}), Set(std::set<QString>{})},
        {"no state", listing({version({}, "2.0", true)}), Set(std::set<QString>{})},
        {"a version without platform",
         listing({version("READY_FOR_SALE", "1.2", {}), version({}, {}, {}, {})}), std::nullopt},
        {"a version with empty platform", listing({version("READY_FOR_SALE", "1.2", {}, "")}), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(file.launchedPlatforms(c.listing), c.expected) << c.name;

    file.appStoreLaunchReportedPlatforms = QStringList{"TV_OS"};
    EXPECT_EQ(file.launchedPlatforms(std::nullopt), Set(std::set<QString>{"TV_OS"}));
}

TEST(InsightsFile, ReportsAndCurrentCards) {
    // The checks below address these cards by index: 1 and 2 are offers with a cadence, 3 is an
    // offer without one, 4 is an unknown kind and 5 an ordinary card.
    InsightsFile file({card("annualReport"), card("reportOffer", "2025-03-04", "monthly"),
                       card("reportOffer", "2025-03-04", "weekly"), card("reportOffer"), card("futureKind"),
                       card("newTerritory", "2025-03-04", "FR")});
    EXPECT_TRUE(file.hasReport("annual"));  // from the card alone
    EXPECT_FALSE(file.hasReport("monthly"));
    EXPECT_FALSE(file.hasReport("daily"));
    EXPECT_TRUE(file.isCurrent(file.insights[1]));
    // While the eligible cadences are absent they restrict nothing, so even an offer without a
    // cadence is current. Once a list is set, that offer is no longer current.
    EXPECT_TRUE(file.isCurrent(file.insights[3]));
    EXPECT_FALSE(file.isCurrent(file.insights[4]));
    EXPECT_TRUE(file.isCurrent(file.insights[5]));

    file.reportGeneratedAt.insert("monthly", kT);
    // A recorded date is enough to count as a report, even with no monthly card in the file, and
    // it makes the monthly offer pointless.
    EXPECT_FALSE(file.isCurrent(file.insights[1]));
    file.eligibleReportOfferCadences = QStringList{"annual"};
    EXPECT_FALSE(file.isCurrent(file.insights[2]));
    EXPECT_FALSE(file.isCurrent(file.insights[3]));
    file.eligibleReportOfferCadences = QStringList{"weekly"};
    EXPECT_TRUE(file.isCurrent(file.insights[2]));

    file.insights[5].dismissedAt = kT;
    EXPECT_FALSE(file.isCurrent(file.insights[5]));
}

TEST(InsightsFile, Constructor) {
    Insight wasted = card("wastedKeywords");
    wasted.listingConflicts =
        QList<ListingCheck::Conflict>{{"en-US", "Free", ListingCheck::Conflict::Fields::wastedKeyword, {}}};
    // Conflict keys, launch flag and platforms are derived from the three cards. The constructor
    // needs this because later merges rely on these fields to decide what has already been told.
    const InsightsFile file(
        {wasted, card("appStoreLaunch", "2025-03-04", "platform:IOS"), card("weeklyReport")}, 10);
    EXPECT_EQ(file.reportedListingConflicts, std::set<QString>{"en-us|wastedKeyword|free"});
    EXPECT_TRUE(file.appStoreLaunchReported);
    EXPECT_EQ(file.appStoreLaunchReportedPlatforms, QStringList{"IOS"});
    EXPECT_EQ(file.downloadMilestoneHighWatermark, 10);
    EXPECT_TRUE(file.reportGeneratedAt.isEmpty());  // the constructor does not raise report dates

    // The third argument sets the launch flag. With no card to name a platform, the list becomes
    // absent, just as when such a file is read.
    EXPECT_EQ(InsightsFile({}, {}, true).appStoreLaunchReportedPlatforms, std::nullopt);
}

// The 180-day rule: what a cut-off of 2025-01-01 keeps and what goes, and the report date a
// removed report card leaves behind.
TEST(InsightsFile, StaleCardsGoAndReportDatesStay) {
    // These two instants lie one second apart on either side of the cut-off, so the cases test the
    // exact boundary.
    const QDateTime recent(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime old(QDate(2024, 12, 31), QTime(23, 59, 59), Qt::UTC);
    auto made = [](const QString& kind, const QString& day, const QDateTime& createdAt) {
        Insight i = card(kind, day);
        i.createdAt = createdAt;
        return i;
    };
    struct Case {
        const char* name;
        Insight insight;
        bool fresh;
    };
    // Ordinary and unknown kinds are judged by their day, and the cut-off day itself is still
    // fresh. Reports and launches are judged by when they were written, because their day can lie
    // far in the past. Help cards do not age.
    const Case cases[] = {
        {"on the cut-off day", made("newTerritory", "2025-01-01", old), true},
        {"the day before", made("newTerritory", "2024-12-31", recent), false},
        {"a help card of any age", made("helpDataTiming", "2019-05-01", old), true},
        {"a report written recently about an old period", made("monthlyReport", "2024-06-30", recent), true},
        {"a report written before the cut-off", made("monthlyReport", "2024-06-30", old), false},
        {"a launch written recently", made("appStoreLaunch", "2024-03-01", recent), true},
        {"an unknown kind", made("someFutureKind", "2024-12-31", recent), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.insight.isFresh("2025-01-01"), c.fresh) << c.name;

    InsightsFile file;
    for (const Case& c : cases) file.insights.append(c.insight);
    // Removed cards come back in file order: the territory card of 31 December, the old monthly
    // report and the unknown kind.
    const QList<Insight> removed = file.removeStale("2025-01-01");
    EXPECT_EQ(removed.size(), 3);
    EXPECT_EQ(removed[0].rawKind, "newTerritory");
    EXPECT_EQ(removed[1].rawKind, "monthlyReport");
    EXPECT_EQ(file.insights.size(), 4);
    EXPECT_EQ(file.insights[0].day, "2025-01-01");
    // Two monthly reports were present, created at old and at recent, and the later date is
    // recorded. The file had no report dates before, so removeStale takes them from the cards.
    EXPECT_EQ(file.reportGeneratedAt.value("monthly"), recent);

    // Nothing stale: nothing removed, and only the report dates may change.
    InsightsFile current;
    // The one card is no report, so no report date can change either and the file must stay equal
    // to its copy.
    current.insights = {made("newTerritory", "2025-02-01", recent)};
    const InsightsFile before = current;
    EXPECT_TRUE(current.removeStale("2025-01-01").isEmpty());
    EXPECT_EQ(current, before);
}

}  // namespace
