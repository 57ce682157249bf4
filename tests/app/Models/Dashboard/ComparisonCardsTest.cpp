// The comparison of two runs: set lengths, the note, the cards' changes, badges and series.
#include <gtest/gtest.h>

#include "app/Common/TimelineFixture.h"
#include "app/Models/Dashboard/ComparisonCards.h"

using namespace orv;

namespace {

// The metrics stay at their defaults, so a test sets only those it compares. The dates are kept as
// text and are not checked here, which lets the note's test pass plain letters.
SpanAggregate set(const char* start, const char* end, int daysWithData, bool partial = false) {
    SpanAggregate s;
    s.start = QString::fromLatin1(start);
    s.end = QString::fromLatin1(end);
    s.daysWithData = daysWithData;
    s.partial = partial;
    return s;
}

ComparisonSnapshot snapshot(SpanAggregate before, SpanAggregate after,
                            TimelineMode mode = TimelineMode::weekly) {
    ComparisonSnapshot s;
    s.mode = mode;
    s.before = std::move(before);
    s.after = std::move(after);
    return s;
}

// Indexes by the enum's number, so it holds only while make returns one card per metric in
// MetricKey order. A card left out or moved would make every later lookup read the wrong card.
const ComparisonCard& cardOf(const QList<ComparisonCard>& cards, MetricKey key) {
    return cards[int(MetricKey::Value(key))];
}

}  // namespace

TEST(ComparisonCards, LengthsAndTheNote) {
    EXPECT_EQ(ComparisonCards::lengthText(set("2025-03-01", "2025-03-01", 1)), "1 day");
    // Both end days count, so March 1 to March 9 is 9 days. The 2 days with data play no part, and
    // the partial flag adds "so far".
    EXPECT_EQ(ComparisonCards::lengthText(set("2025-03-01", "2025-03-09", 2, true)), "9 days so far");
    const QString plain =
        "Δ = later set vs earlier set. Counts and sales are each set’s totals, and rates are recomputed from "
        "those "
        "totals.";
    EXPECT_EQ(ComparisonCards::note(snapshot(set("a", "b", 1), set("c", "d", 1))), plain);
    EXPECT_EQ(
        ComparisonCards::note(snapshot(set("a", "b", 1, true), set("c", "d", 1, true))),
        plain + " Note: earlier set includes an open/partial span, later set includes an open/partial span.");
}

TEST(ComparisonCards, BadgesFollowWhetherHigherIsBetter) {
    SpanAggregate before = set("2025-02-01", "2025-02-07", 7);
    SpanAggregate after = set("2025-02-08", "2025-02-14", 7);
    // Refunds are a metric where higher is worse: 2 to 5 is a rise of 3 over 2, so +150% with a
    // bad tone. Revenue from 100 to 80 is -20% and also bad, so the tone can't be read from the
    // arrow alone.
    before.metrics.refunds = 2;
    after.metrics.refunds = 5;
    before.metrics.revenue = 100;
    after.metrics.revenue = 80;
    before.metrics.refundedSales = 30;
    after.metrics.refundedSales = 10;
    // A rise from zero has no percentage, as it would divide by zero, so the badge says "new"
    // instead.
    before.metrics.firstTimeDownloads = 0;
    after.metrics.firstTimeDownloads = 12;
    before.metrics.totalDownloads = 0;
    after.metrics.totalDownloads = 12;
    const auto cards = ComparisonCards::make(snapshot(before, after), {}, "USD");
    // Stops the test on a wrong count, before first, last and cardOf read from the list.
    ASSERT_EQ(cards.size(), 13);
    EXPECT_EQ(cards.first().title, "Impressions");
    EXPECT_EQ(cards.last().key, MetricKey::refundedSales);

    EXPECT_EQ(cardOf(cards, MetricKey::refunds).badgeText, "▲ +150%");
    EXPECT_EQ(cardOf(cards, MetricKey::refunds).badgeTone, ChangeTone::bad);
    EXPECT_EQ(cardOf(cards, MetricKey::revenue).badgeText, "▼ -20%");
    EXPECT_EQ(cardOf(cards, MetricKey::revenue).badgeTone, ChangeTone::bad);
    EXPECT_EQ(cardOf(cards, MetricKey::refundedSales).badgeTone, ChangeTone::good);
    EXPECT_EQ(cardOf(cards, MetricKey::firstTimeDownloads).badgeText, "▲ new");
    EXPECT_EQ(cardOf(cards, MetricKey::firstTimeDownloads).valuesText, "0 → 12");
    EXPECT_EQ(cardOf(cards, MetricKey::impressions).badgeText, "0") << "level";
    EXPECT_EQ(cardOf(cards, MetricKey::impressions).badgeTone, ChangeTone::neutral);
    // Counts default to 0 and compare as level, while a rate that was never set has no value and
    // shows a dash.
    EXPECT_EQ(cardOf(cards, MetricKey::conversionRate).badgeText, "—") << "a rate absent from a set";
    EXPECT_EQ(cardOf(cards, MetricKey::conversionRate).valuesText, "—");
}

TEST(ComparisonCards, NoDataInOneSetAndTheChartsBuckets) {
    // The 120 days end on March 31 and reach back to December 2, so January does have days here
    // although the earlier set below says it has none.
    const DailyMetricsByDay daily = orvtest::timelineDays("2025-03-31", 120);
    const auto cards =
        ComparisonCards::make(snapshot(set("2025-01-01", "2025-01-31", 0),
                                       set("2025-02-01", "2025-03-31", 59), TimelineMode::monthly),
                              daily, "USD");
    // One set with zero days of data is enough to blank every badge, including those of metrics
    // the later set could show.
    for (const ComparisonCard& card : cards) {
        EXPECT_EQ(card.badgeText, "—") << card.title.toStdString();
        EXPECT_EQ(card.badgeTone, ChangeTone::neutral);
    }
    const auto& impressions = cardOf(cards, MetricKey::impressions);
    // January, February and March give the three buckets. They come from the daily map, not from
    // the sets' totals.
    ASSERT_EQ(impressions.series.size(), 3) << "month buckets from the earlier start to the later end";
    EXPECT_TRUE(impressions.series[0].value) << "the charts still show the buckets that have data";
    EXPECT_EQ(impressions.series[0].range, "Jan 1 – 31, 2025");
    EXPECT_EQ(ComparisonCards::granularity(TimelineMode::byEvent), GraphGranularity::week);
    EXPECT_EQ(ComparisonCards::granularity(TimelineMode::yearly), GraphGranularity::year);
}
