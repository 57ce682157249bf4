/*
 * Covers how an insight is written to JSON and read back, how two insights compare and sort, and
 * which field its conversion run lives in. Reading has two levels of strictness: a fault in most
 * keys rejects the whole insight, while an unknown severity word or a broken presentation is
 * replaced or dropped and the rest kept. Kinds are held as raw text, so one that is not known here
 * passes through unchanged. The helpers supply a valid insight or document, and each test alters
 * the part it is about.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Model/Insights/Insight.h"
#include "support/InsightBuilders.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// A set makes the comparison independent of key order.
QSet<QString> keySet(const QJsonObject& object) {
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

using Severity = Insight::Severity;

const QDateTime kCreated(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);

// The defaults give two cards the same day, severity, texts and creation time, so they differ only
// in their kind.
Insight card(const QString& kind, const QString& day = "2025-03-04", Severity severity = Severity::info) {
    return orvtest::InsightCard(kind, day).severity(severity).texts("Title", "Detail").created(kCreated);
}

// Holds just the six required keys. The extra text must start with a comma because it is placed
// right behind the last value.
QByteArray minimal(const QByteArray& extra = {}) {
    return R"({"kind":"newTerritory","severity":"info","day":"2025-03-04","title":"T","detail":"D",)"
           R"("createdAt":"2025-03-04T09:15:00Z")" +
           extra + "}";
}

TEST(InsightJson, EveryFieldRoundTrips) {
    // Fills every optional field, since one left unset would round-trip without being tested.
    Insight insight = card("territoryConversionDropped", "2025-03-04", Severity::problem);
    insight.subject = "FR";
    insight.presentation = InsightPresentation{"Conversion fell", {}, {}, {}, 3, 12};
    insight.dismissedAt = kCreated.addDays(2);
    insight.recordRun = DayMath::DateSpan{"2025-03-01", "2025-03-02"};
    // The three conversion runs start on different days, so a run written under the wrong key
    // shows up as a difference after reading.
    insight.territoryDeclineRun = DayMath::DateSpan{"2025-02-20", "2025-03-04"};
    insight.pageConversionRun = DayMath::DateSpan{"2025-02-21", "2025-03-04"};
    insight.territoryOpportunityRun = DayMath::DateSpan{"2025-02-22", "2025-03-04"};
    insight.listingConflicts = QList<ListingCheck::Conflict>{
        {"de-DE", "Fotos", ListingCheck::Conflict::Fields::untranslatedTitle, "en-US"}};
    insight.listingMeasurements = QList<ListingCheck::Measurement>{
        {"IOS", "en-US", ListingCheck::Measurement::Field::spacesBesideCommas, 2}};
    // The two findings complement each other: members left empty in the first are filled in the
    // second, and the other way round.
    insight.listingJudgments = QList<ListingAICheck::Finding>{
        {ListingAICheck::Field::description,
         "en-US",
         "description|en-us|00",
         QStringList{"IOS"},
         {},
         QList<ListingAICheck::Typo>{{"recieve", "receive", "you will recieve"}},
         {},
         {}},
        {ListingAICheck::Field::title,
         "en-US",
         "title|en-us|01",
         {},
         "Lumen",
         {},
         "unclear",
         "Lumen: Photo Light"}};
    insight.reviewIDs = QStringList{"r1", "r2"};
    insight.listingFixWaiting = ListingCheck::WaitingFix{{"2.1"}};

    const QJsonObject object = insight.toJson();
    // Six required keys and twelve optional ones. Below, the record run turns out to be stored as
    // "downloadRecordRun", and the identity is not stored at all.
    EXPECT_EQ(object.size(), 18);
    EXPECT_EQ(object.value("kind"), QJsonValue("territoryConversionDropped"));
    EXPECT_EQ(object.value("severity"), QJsonValue("problem"));
    EXPECT_EQ(object.value("createdAt"), QJsonValue("2025-03-04T09:15:00Z"));
    EXPECT_TRUE(object.contains("downloadRecordRun"));
    EXPECT_FALSE(object.contains("recordRun"));
    EXPECT_FALSE(object.contains("id"));
    EXPECT_EQ(roundTrip(insight), insight);
}

TEST(InsightJson, WritingLeavesAbsentOut) {
    Insight insight = card("newTerritory");
    // An empty list says something other than no list, so it has to be written as an empty array
    // and come back as a set but empty value.
    insight.listingConflicts = QList<ListingCheck::Conflict>{};
    const QJsonObject object = insight.toJson();
    EXPECT_EQ(keySet(object),
              (QSet<QString>{"kind", "severity", "day", "title", "detail", "createdAt", "listingConflicts"}));
    EXPECT_EQ(object.value("listingConflicts"), QJsonValue(QJsonArray()));
    const Insight back = roundTrip(insight);
    // Stops the test if the list is unset, because the next line dereferences it.
    ASSERT_TRUE(back.listingConflicts.has_value());
    EXPECT_TRUE(back.listingConflicts->isEmpty());
    EXPECT_FALSE(back.listingMeasurements.has_value());
}

TEST(InsightJson, ReadingRules) {
    // The pointers from minimal(...).constData() refer to temporaries that live until the end of
    // this full expression, so they are valid for the whole call. Kept beyond it they would
    // dangle. Faults inside nested lists are reported with their index, as in
    // "listingConflicts[0].fields".
    expectDecoding<Insight>({
        {"minimal", minimal().constData(), decodes},
        {"missing kind",
         R"({"severity":"info","day":"d","title":"T","detail":"D","createdAt":"2025-03-04T09:15:00Z"})",
         keyNotFound, "kind"},
        {"missing severity",
         R"({"kind":"k","day":"d","title":"T","detail":"D","createdAt":"2025-03-04T09:15:00Z"})", keyNotFound,
         "severity"},
        {"severity as number",
         R"({"kind":"k","severity":2,"day":"d","title":"T","detail":"D","createdAt":"2025-03-04T09:15:00Z"})",
         typeMismatch, "severity"},
        {"null title",
         R"({"kind":"k","severity":"info","day":"d","title":null,"detail":"D","createdAt":"2025-03-04T09:15:00Z"})",
         valueNotFound, "title"},
        {"missing createdAt", R"({"kind":"k","severity":"info","day":"d","title":"T","detail":"D"})",
         keyNotFound, "createdAt"},
        {"fractional createdAt",
         R"({"kind":"k","severity":"info","day":"d","title":"T","detail":"D","createdAt":"2025-03-04T09:15:00.5Z"})",
         dataCorrupted, "createdAt"},
        {"subject as number", minimal(R"(,"subject":7)").constData(), typeMismatch, "subject"},
        {"bad conflict field",
         minimal(R"(,"listingConflicts":[{"locale":"en","word":"w","fields":"title"}])").constData(),
         dataCorrupted, "listingConflicts[0].fields"},
        {"measurement value as text",
         minimal(R"(,"listingMeasurements":[{"locale":"en","field":"keywordLength","value":"3"}])")
             .constData(),
         typeMismatch, "listingMeasurements[0].value"},
        {"finding without key",
         minimal(R"(,"listingJudgments":[{"field":"title","locale":"en"}])").constData(), keyNotFound,
         "listingJudgments[0].key"},
        {"run without end", minimal(R"(,"pageConversionRun":{"start":"2025-03-01"})").constData(),
         keyNotFound, "pageConversionRun.end"},
        {"review ids as text", minimal(R"(,"reviewIDs":"r1")").constData(), typeMismatch, "reviewIDs"},
    });

    // Lenient keys: the rest of the insight survives them.
    const Insight lenient = json::decodeDocument<Insight>(
        R"({"kind":"newTerritory","severity":"urgent","day":"2025-03-04","title":"T","detail":"D",)"
        R"("createdAt":"2025-03-04T09:15:00Z","presentation":5,"listingFixWaiting":{"versions":3},)"
        R"("recordRun":{"start":"a","end":"b"},"subject":null,"dismissedAt":null,"future":{"x":1}})");
    // An unknown word such as "urgent" falls back to info, whereas a severity of the wrong type,
    // like the number 2 in the table, rejects the insight.
    EXPECT_EQ(lenient.severity, Severity::info);
    EXPECT_FALSE(lenient.presentation);
    EXPECT_FALSE(lenient.listingFixWaiting);
    // The document uses the name of the field, but the run is stored under "downloadRecordRun", so
    // this key is ignored like any unknown one.
    EXPECT_FALSE(lenient.recordRun);
    EXPECT_FALSE(lenient.subject);
    EXPECT_FALSE(lenient.dismissedAt);
    EXPECT_EQ(lenient.title, "T");
    // The fallback is what gets written, so the word "urgent" does not survive a rewrite.
    EXPECT_EQ(lenient.toJson().value("severity"), QJsonValue("info"));

    const Insight badBody =
        json::decodeDocument<Insight>(minimal(R"(,"presentation":{"summary":"s","chart":{"style":"pie"}})"));
    // One bad part drops the presentation as a whole, including its readable summary.
    EXPECT_FALSE(badBody.presentation);
}

TEST(InsightJson, UnknownKindSurvivesRewriting) {
    const Insight future = json::decodeDocument<Insight>(
        R"({"kind":"futureKind","severity":"problem","day":"2025-03-04","title":"T","detail":"D",)"
        R"("createdAt":"2025-03-04T09:15:00Z"})");
    EXPECT_EQ(future.rawKind, "futureKind");
    // The raw text is kept even though it matches no known kind. Writing from the matched kind
    // would lose it.
    EXPECT_EQ(Insight::Kind::fromRawValue(future.rawKind), std::nullopt);
    EXPECT_EQ(future.toJson().value("kind"), QJsonValue("futureKind"));
}

TEST(InsightJson, PresentationWithoutJsonFormIsLeftOut) {
    Insight insight = card("newTerritory");
    // JSON has no form for NaN, so a presentation that contains one cannot be written. It is left
    // out and the other keys stay.
    insight.presentation = InsightPresentation{"Arrivals", {}, {}, {}, std::nan(""), {}};
    const QJsonObject object = insight.toJson();
    EXPECT_FALSE(object.contains("presentation"));
    EXPECT_EQ(object.value("title"), QJsonValue("Title"));
}

TEST(InsightJson, EqualityAndOrder) {
    Insight a = card("newTerritory");
    Insight b = a;
    EXPECT_EQ(a, b);
    b.dismissedAt = kCreated;
    EXPECT_NE(a, b);
    b = a;
    // The same word in two encodings: one has a single character for the accented letter, the
    // other an "e" followed by a combining accent. Equality must not depend on which form a text
    // arrives in.
    b.title = QString::fromUtf8("Caf\u00e9");
    a.title = QString::fromUtf8("Cafe\u0301");
    EXPECT_EQ(a, b);  // canonically equivalent
    // One hour east of UTC, so 10:15 at that offset is the same moment as 09:15 UTC.
    b.createdAt = kCreated.toOffsetFromUtc(3600);
    EXPECT_EQ(a, b);  // the same instant

    // Sorting looks at the day first, newest in front, so this weaker insight still precedes the
    // problem from the day before. Severity decides only within one day, with problems ahead of
    // celebrations.
    const Insight later = card("downloadsDropped", "2025-03-05", Severity::celebration);
    const Insight problem = card("downloadsDropped", "2025-03-04", Severity::problem);
    const Insight celebration = card("bestDownloadMonth", "2025-03-04", Severity::celebration);
    EXPECT_TRUE(later.sortsBefore(problem));
    EXPECT_FALSE(problem.sortsBefore(later));
    EXPECT_TRUE(problem.sortsBefore(celebration));
    Insight x = card("appFeatured"), y = card("newTerritory");  // same day and severity: by identity
    EXPECT_TRUE(x.sortsBefore(y));
    EXPECT_FALSE(y.sortsBefore(x));
    // An insight must not sort before itself, because std::sort requires a strict order.
    EXPECT_FALSE(x.sortsBefore(x));
}

TEST(InsightJson, ConversionRunBelongsToTheKind) {
    const DayMath::DateSpan run{"2025-03-01", "2025-03-04"};
    struct Case {
        const char* kind;
        // A pointer to member lets each row name the field in which the run is expected.
        std::optional<DayMath::DateSpan> Insight::*field;
    };
    // A kind that is not known here uses the same field as "newTerritory", so its run is not lost.
    const Case cases[] = {
        {"conversionRateDropped", &Insight::pageConversionRun},
        {"conversionRateRose", &Insight::pageConversionRun},
        {"territoryConversionDropped", &Insight::territoryDeclineRun},
        {"newTerritory", &Insight::territoryOpportunityRun},
        {"futureKind", &Insight::territoryOpportunityRun},
    };
    for (const Case& c : cases) {
        Insight insight = card(c.kind);
        // Set beforehand to show that setting the conversion run leaves the record run alone.
        insight.recordRun = DayMath::DateSpan{"2025-01-01", "2025-01-02"};
        insight.setConversionRun(run);
        EXPECT_EQ(insight.*c.field, run) << c.kind;
        EXPECT_EQ(insight.conversionRun(), run);
        // Each set field counts as one, so a sum of 1 shows that the run went into the expected
        // field and no other.
        int present = int(insight.pageConversionRun.has_value()) +
                      int(insight.territoryDeclineRun.has_value()) +
                      int(insight.territoryOpportunityRun.has_value());
        EXPECT_EQ(present, 1) << c.kind;
        EXPECT_EQ(insight.recordRun->start, "2025-01-01");
    }
}

}  // namespace
