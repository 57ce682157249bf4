// The report views' measurements and texts: a report chart's value range and labels, the "At a
// Glance" grid, app-title and subtitle splits, change tones, and trends prepared for plotting.
#include <gtest/gtest.h>

#include "app/Models/Reports/ReportChartScale.h"
#include "app/Models/Reports/ReportHighlightPlot.h"
#include "app/Models/Reports/ReportHighlightsLayout.h"

namespace {

using orv::ReportChart;
using orv::ReportChartScale;
using orv::ReportHighlightPlot;
using orv::ReportHighlights;
using Layout = orv::ReportHighlightsLayout;
using Point = ReportHighlights::TrendPoint;

// Builds a chart with one point per value. The label is the same for all points because these
// tests look at the values alone.
ReportChart chart(ReportChart::ValueKind kind, QList<double> values) {
    ReportChart c;
    c.valueKind = kind;
    c.currency = "USD";
    for (double v : values) c.points.append({"x", v});
    return c;
}

// A point without a value stands for a missing reading. The estimated flag is set to true or left
// out, but not set to false.
Point point(std::optional<double> value, bool estimated = false) {
    return {"2025-03-01", value, {}, estimated ? std::optional(true) : std::nullopt};
}

}  // namespace

TEST(ReportChartScale, ValueRanges) {
    using K = ReportChart::ValueKind;
    // Counts get 15% headroom: 40 gives 40 * 1.15 = 46, and -20 gives -23. Rates are padded on
    // both sides by 16% of their span, at least 0.005: 0.10 to 0.20 is padded by 0.016, while
    // 0.031 to 0.034 gets the minimum. A rate's lower end stops at 0, so 0.001 - 0.005 becomes 0.
    // Zeros or no values give 0 to 1, which avoids an empty range.
    const struct {
        K kind;
        QList<double> values;
        double lo, hi;
    } cases[] = {{K::count, {0, 0}, 0, 1},
                 {K::count, {0, 40}, 0, 46},
                 {K::count, {-20, 50}, -23, 57.5},
                 {K::ratio, {-0.5, 0.4}, -1, 1},
                 {K::rate, {0.031, 0.034}, 0.026, 0.039},
                 {K::rate, {0.10, 0.20}, 0.084, 0.216},
                 {K::rate, {0.001, 0.002}, 0, 0.007},
                 {K::count, {}, 0, 1}};
    for (const auto& c : cases) {
        const auto [lo, hi] = ReportChartScale::yDomain(chart(c.kind, c.values));
        // The bounds come from floating point sums, so they are compared with a small tolerance.
        EXPECT_NEAR(lo, c.lo, 1e-9);
        EXPECT_NEAR(hi, c.hi, 1e-9);
    }
}

TEST(ReportChartScale, AxisAndBarTexts) {
    using K = ReportChart::ValueKind;
    // Axis and bar texts differ in precision: a rate of 0.126 is 13% on the axis and 12.60% on the
    // bar, and money loses its cents on the axis. The minus sign also sits differently, after the
    // currency sign on the axis and before it on the bar. A negative duration is shown as 0s.
    const struct {
        K kind;
        double value;
        const char* axis;
        const char* bar;
    } cases[] = {{K::count, 2.5, "2.5", "3"},
                 {K::count, 100, "100", "100"},
                 {K::count, 1234.4, "1,234", "1,234"},
                 {K::count, 0, "0", "0"},
                 {K::rate, 0.05, "5.0%", "5.00%"},
                 {K::rate, 0.126, "13%", "12.60%"},
                 {K::duration, 75, "1m 15s", "1m 15s"},
                 {K::duration, -3, "0s", "0s"},
                 {K::money, -1234.4, "$-1,234", "-$1,234.40"},
                 {K::ratio, 2.25, "2.3", "2.3"}};
    for (const auto& c : cases) {
        const ReportChart ch = chart(c.kind, {c.value});
        EXPECT_EQ(ReportChartScale::axisValueText(ch, c.value), QString::fromUtf8(c.axis));
        EXPECT_EQ(ReportChartScale::barValueText(ch, c.value), QString::fromUtf8(c.bar));
    }
}

TEST(ReportHighlightsLayout, GridOfCards) {
    // The column count falls with the width and does not exceed the number of cards: 1000 has room
    // for five, but two cards get two columns. Rows are rounded up, so five cards in four columns
    // need two.
    const struct {
        double width;
        qsizetype items;
        int columns;
        qsizetype rows;
    } cases[] = {{1000, 5, 5, 1}, {900, 5, 4, 2}, {700, 5, 3, 2}, {250, 2, 1, 2}, {1000, 2, 2, 1}};
    for (const auto& c : cases) {
        QList<ReportHighlights::Item> items(c.items);
        EXPECT_EQ(Layout::columnCount(c.width, c.items), c.columns) << c.width;
        EXPECT_EQ(Layout::rows(items, c.width).size(), c.rows) << c.width;
    }
    // Five cards in a row have four gaps between them: 5 * 190.4 = 952, which leaves 48, or 12 for
    // each gap.
    EXPECT_DOUBLE_EQ(Layout::cardWidth(1000, 5), 190.4);
}

TEST(ReportHighlightsLayout, TitlesSubtitlesAndTones) {
    using Split = std::pair<QString, std::optional<QString>>;
    EXPECT_EQ(Layout::splitAppTitle("Foo: Bar"), (Split{"Foo", "Bar"}));
    // Spaces around the dash mark it as a separator and are trimmed from both parts. The hyphen in
    // "Foo-Bar" has none and belongs to the name.
    EXPECT_EQ(Layout::splitAppTitle(" Levenry – Baking  "), (Split{"Levenry", "Baking"}));
    EXPECT_EQ(Layout::splitAppTitle("Foo-Bar"), (Split{"Foo-Bar", std::nullopt}));
    // An empty first part is refused, so the title stays whole instead of leaving the app without
    // a name.
    EXPECT_EQ(Layout::splitAppTitle(": Bar"), (Split{": Bar", std::nullopt}));
    // The split is made at the first separator; a later one stays in the second part.
    EXPECT_EQ(Layout::splitAppTitle("A - B: C"), (Split{"A", "B: C"}));
    // The split is at the first comma, so the comma before the year survives. The first part is
    // put in capitals.
    EXPECT_EQ(Layout::splitSubtitle("Weekly Report, Mar 3 – 9, 2025"),
              (Split{"WEEKLY REPORT", "Mar 3 – 9, 2025"}));
    EXPECT_EQ(Layout::splitSubtitle("Annual Report"), (Split{"ANNUAL REPORT", std::nullopt}));

    ReportHighlights::Item item;
    item.value = 120;
    item.prior = 100;
    EXPECT_EQ(Layout::changeTone(item), Layout::Tone::positive);
    item.value = 80;
    EXPECT_EQ(Layout::changeTone(item), Layout::Tone::negative);
    // The value is still 80 against 100. A partial period cannot be compared fairly with a full
    // one, so the fall is shown in a neutral tone.
    item.partial = true;
    EXPECT_EQ(Layout::changeTone(item), Layout::Tone::secondary);

    ReportHighlights weekly;
    weekly.cadence = orv::ReportCadence::weekly;
    EXPECT_EQ(Layout::description(weekly), "Key metrics for this week, with changes from the previous week.");
    // No trend at all asks for the report to be regenerated, while a trend whose points have no
    // values says that there are no readings.
    EXPECT_EQ(Layout::emptyTrendText(ReportHighlights::Item{}, std::nullopt), "Regenerate for trend");
    ReportHighlights::Item gaps;
    gaps.trend = QList<Point>{point(std::nullopt)};
    EXPECT_EQ(Layout::emptyTrendText(gaps, ReportHighlights::TrendInterval::weekly), "No weekly readings");
    // The currency code is matched without regard to case; a currency without an icon of its own
    // gets the banknote.
    EXPECT_EQ(Layout::currencyIconName("jpy"), "yensign");
    EXPECT_EQ(Layout::currencyIconName("CHF"), "banknote");
}

TEST(ReportHighlightPlot, SegmentsAndGaps) {
    // A missing fourth point: two segments bridged by one gap, dots needed.
    const ReportHighlightPlot missing(
        {point(1), point(2), point(3), point(std::nullopt), point(5), point(6), point(7)});
    // The missing point gives no sample, so positions in samples shift: samples[3] is the fifth
    // point. The index inside a sample keeps the original place, which is why the gap runs from 2
    // to 4.
    ASSERT_EQ(missing.samples.size(), 6);
    EXPECT_EQ(missing.samples[2].segment, missing.samples[0].segment);
    EXPECT_NE(missing.samples[3].segment, missing.samples[2].segment);
    ASSERT_EQ(missing.gaps.size(), 1);
    EXPECT_EQ(missing.gaps[0].start.index, 2);
    EXPECT_EQ(missing.gaps[0].end.index, 4);
    EXPECT_TRUE(missing.hasGaps);

    // An estimated sample stands alone, bridged on both sides.
    const ReportHighlightPlot estimated({point(1), point(2), point(3, true), point(4)});
    // The segments are points 1 and 2, the estimated 3 alone, and 4 alone, which makes two gaps
    // even though no value is missing.
    EXPECT_EQ(estimated.samples[0].segment, estimated.samples[1].segment);
    EXPECT_NE(estimated.samples[2].segment, estimated.samples[1].segment);
    EXPECT_NE(estimated.samples[3].segment, estimated.samples[2].segment);
    EXPECT_EQ(estimated.gaps.size(), 2);
    EXPECT_TRUE(estimated.hasGaps);
    EXPECT_FALSE(ReportHighlightPlot({point(1), point(2)}).hasGaps);

    // The padding is 8% of the span on both sides: 400 to 420 gives 20 * 0.08 = 1.6.
    const auto [lo, hi] = ReportHighlightPlot::valueDomain({400, 420}, false);
    EXPECT_NEAR(lo, 398.4, 1e-9);
    EXPECT_NEAR(hi, 421.6, 1e-9);
    // With the flag set, zero joins the range before padding: 0 to 20 again spans 20, so the lower
    // end falls to -1.6.
    const auto [zlo, zhi] = ReportHighlightPlot::valueDomain({10, 20}, true);
    EXPECT_NEAR(zlo, -1.6, 1e-9);
    EXPECT_NEAR(zhi, 21.6, 1e-9);
}
