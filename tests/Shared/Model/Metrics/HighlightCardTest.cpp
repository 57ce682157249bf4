/*
 * Checks how a highlight card is stored, how tolerantly it is read back, and that its hash agrees
 * with its equality. Writing is tested over every combination of span, comparison and chart style.
 * Reading is tested with a table of JSON texts that either decode to one expected card or fail
 * with a given error and path.
 */
#include <gtest/gtest.h>

#include "Model/Metrics/HighlightCard.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

using Card = HighlightCard;

TEST(HighlightCard, EveryChoiceRoundTrips) {
    Card card;
    card.columnID = "downloads";
    card.colorIndex = 3;
    for (Card::Span span : Card::allSpans())
        for (Card::Comparison comparison : Card::allComparisons())
            for (Card::ChartStyle chart : Card::allChartStyles()) {
                card.span = span;
                card.comparison = comparison;
                card.chart = chart;
                ASSERT_EQ(roundTrip(card), card) << Card::rawValue(span).toStdString();
            }
    // A round trip would also pass if a stored name changed on both sides, so the exact texts are
    // checked here. A choice of none is written as text and not left out.
    card.span = Card::Span::lastMonth;
    card.comparison = Card::Comparison::none;
    card.chart = Card::ChartStyle::none;
    const QJsonObject object = card.toJson();
    EXPECT_EQ(object.value("id"), QJsonValue(json::uuidString(card.id)));
    EXPECT_EQ(object.value("span"), QJsonValue("lastMonth"));
    EXPECT_EQ(object.value("comparison"), QJsonValue("none"));
    EXPECT_EQ(object.value("chart"), QJsonValue("none"));
    EXPECT_EQ(object.value("colorIndex"), QJsonValue(3));
}

TEST(HighlightCard, LenientReading) {
    const Card onlyColumn = json::decodeDocument<Card>(R"({"columnID":"units"})");
    EXPECT_FALSE(onlyColumn.id.isNull());
    EXPECT_EQ(onlyColumn.span, Card::Span::last30);
    EXPECT_EQ(onlyColumn.comparison, Card::Comparison::previousPeriod);
    EXPECT_EQ(onlyColumn.chart, Card::ChartStyle::bars);
    EXPECT_EQ(onlyColumn.colorIndex, 0);
    // The text has no id, so each reading makes a new one, and equality includes it. Cards stored
    // without an id therefore do not compare equal across readings.
    EXPECT_NE(json::decodeDocument<Card>(R"({"columnID":"units"})"), onlyColumn);  // a fresh id each time

    // An unknown text for a choice falls back to its default, but a value of the wrong JSON type
    // fails the card. Only columnID is required.
    expectDecoding<Card>(
        {
            {"unknown texts read as defaults",
             R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","columnID":"c","span":"lastWeek","comparison":"x","chart":"pie","colorIndex":null,"extra":1})",
             decodes},
            {"nulls read as defaults",
             R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","columnID":"c","span":null,"comparison":null,"chart":null})",
             decodes},
            {"span as number", R"({"columnID":"c","span":7})", typeMismatch, "span"},
            {"colour index as text", R"({"columnID":"c","colorIndex":"1"})", typeMismatch, "colorIndex"},
            {"id that is no UUID", R"({"id":"card-1","columnID":"c"})", dataCorrupted, "id"},
            {"without columnID", R"({"span":"last7"})", keyNotFound, "columnID"},
        },
        [](const Card& c) {
            // The two decoding cases carry a fixed id so that the whole card can be compared;
            // fields not set here must have their defaults.
            Card expected;
            expected.id = QUuid::fromString(QStringLiteral("6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B"));
            expected.columnID = "c";
            EXPECT_EQ(c, expected);
        });
}

TEST(HighlightCard, HashingFollowsEquality) {
    Card a;
    a.columnID = "units";
    // The copy keeps the id, so equality and hash start out the same.
    Card b = a;
    EXPECT_EQ(qHash(a), qHash(b));
    b.chart = Card::ChartStyle::line;
    EXPECT_NE(a, b);
    // Hashing permits unequal cards to collide; this check shows that the chart style enters the
    // hash.
    EXPECT_NE(qHash(a), qHash(b));
}

}  // namespace
