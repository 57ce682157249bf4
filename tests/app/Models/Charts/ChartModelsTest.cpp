// The numbers behind the charts: axis ticks and domains, value runs at gaps, axis and figure texts,
// the breakdown tooltip's rows and colour slots, and pointer input over a plot.
#include <gtest/gtest.h>

#include "app/Models/Charts/AxisTicks.h"
#include "app/Models/Charts/BreakdownChartModel.h"
#include "app/Models/Charts/ChartInteraction.h"
#include "app/Models/Charts/MetricChartModel.h"

using namespace orv;

namespace {

using Point = ComparisonSnapshot::SeriesPoint;

QList<Point> series(const QList<std::optional<double>>& values) {
    QList<Point> out;
    for (qsizetype i = 0; i < values.size(); ++i) {
        Point p;
        p.index = int(i);
        p.start = p.end = QStringLiteral("2025-03-%1").arg(i + 1, 2, 10, QChar(u'0'));
        p.label = p.axisLabel = QStringLiteral("L%1").arg(i);
        p.range = QStringLiteral("R%1").arg(i);
        p.value = values[i];
        out.append(p);
    }
    return out;
}

MetricChartModel chart(const QList<std::optional<double>>& values, MetricKind kind, bool full = true) {
    MetricChartModel m;
    m.series = series(values);
    m.kind = kind;
    m.currency = "USD";
    m.full = full;
    return m;
}

}  // namespace

TEST(AxisTicks, NiceStepsAndDomains) {
    EXPECT_EQ(AxisTicks::ticks(0, 1.1, 6), (QList<double>{0, 0.2, 0.4, 0.6, 0.8, 1.0}));
    EXPECT_EQ(AxisTicks::ticks(0, 3520, 6), (QList<double>{0, 1000, 2000, 3000}));
    EXPECT_EQ(AxisTicks::ticks(0, 3520, 4), (QList<double>{0, 1000, 2000, 3000}));
    EXPECT_EQ(AxisTicks::ticks(0.0425, 0.0575, 4), (QList<double>{0.045, 0.05, 0.055}));
    EXPECT_EQ(AxisTicks::ticks(0, 0.3, 3), (QList<double>{0, 0.1, 0.2, 0.3}));  // no 0.30000000000000004
    EXPECT_TRUE(AxisTicks::ticks(5, 1, 6).isEmpty());
    EXPECT_EQ(AxisTicks::automaticDomain(0, 7085, 6), (std::pair{0.0, 8000.0}));
    EXPECT_EQ(AxisTicks::automaticDomain(-30, 90, 6), (std::pair{-40.0, 100.0}));
    EXPECT_EQ(AxisTicks::automaticDomain(0, 0, 6), (std::pair{0.0, 1.0}));
}

TEST(AxisTicks, RunsBreakAtGaps) {
    const auto runs = AxisTicks::valueRuns({1, std::nullopt, 3, 4, std::nullopt, std::nullopt, 7});
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0], (QList<QPointF>{{0, 1}}));
    EXPECT_EQ(runs[1], (QList<QPointF>{{2, 3}, {3, 4}}));
    EXPECT_EQ(runs[2], (QList<QPointF>{{6, 7}}));
    EXPECT_TRUE(AxisTicks::valueRuns({std::nullopt}).isEmpty());
}

TEST(MetricChartModel, YDomainsOfTheKinds) {
    struct Case {
        const char* name;
        QList<std::optional<double>> values;
        MetricKind kind;
        double lower;
        double upper;
    };
    const QList<Case> cases = {
        {"flat rate pads by 15% of the value", {0.05, 0.05}, MetricKind::rate, 0.0425, 0.0575},
        {"rate pads by 15% of the extent", {0.2, 0.4}, MetricKind::rate, 0.17, 0.43},
        {"zero rate pads by 0.01", {0.0, 0.0}, MetricKind::rate, 0, 0.01},
        {"rate never below 0", {0.01, 0.5}, MetricKind::rate, 0, 0.5735},
        {"counts from 0 to 110%", {10, 200}, MetricKind::count, 0, 220},
        {"count of zeros", {0, 0}, MetricKind::count, 0, 1},
        {"no values", {std::nullopt}, MetricKind::money, 0, 1},
    };
    for (const Case& c : cases) {
        const auto [lower, upper] = chart(c.values, c.kind).yDomain();
        EXPECT_NEAR(lower, c.lower, 1e-9) << c.name;
        EXPECT_NEAR(upper, c.upper, 1e-9) << c.name;
    }
}

TEST(MetricChartModel, AxisLabelsByKind) {
    EXPECT_EQ(chart({0.05}, MetricKind::rate).axisLabel(0.045), "4.5%");  // domain tops out under 10%
    EXPECT_EQ(chart({0.2, 0.4}, MetricKind::rate).axisLabel(0.25), "25%");
    const MetricChartModel counts = chart({1}, MetricKind::count);
    EXPECT_EQ(counts.axisLabel(0), "0");
    EXPECT_EQ(counts.axisLabel(2), "2.0");
    EXPECT_EQ(counts.axisLabel(1234.5), "1,235");
    EXPECT_EQ(chart({1}, MetricKind::money).axisLabel(1234.4), "$1,234");
    EXPECT_EQ(chart({1}, MetricKind::ratio).axisLabel(150), "150.0");
    EXPECT_EQ(chart({1}, MetricKind::duration).axisLabel(0), "0s");
    EXPECT_EQ(chart({1}, MetricKind::duration).axisLabel(185), "3m 5s");
}

TEST(MetricChartModel, SegmentsGapsAxisMarksAndHover) {
    MetricChartModel m = chart({1, std::nullopt, 3, 4}, MetricKind::count);
    EXPECT_EQ(m.segments(), (QList<QList<QPointF>>{{{0, 1}}, {{2, 3}, {3, 4}}}));
    m.hoveredIndex = 1;
    EXPECT_FALSE(m.hoveredPoint()) << "a bucket without a value draws no hover marks";
    m.hoveredIndex = 2;
    ASSERT_TRUE(m.hoveredPoint());
    EXPECT_EQ(m.hoveredPoint()->index, 2);
    EXPECT_FALSE(m.hasTopPadding());
    m.events = {GraphEventMark{2, {AppEvent{}}}};
    EXPECT_TRUE(m.hasTopPadding());

    EXPECT_FALSE(chart({std::nullopt, std::nullopt}, MetricKind::count).hasValues());
    QList<std::optional<double>> forty(40, 1.0);
    EXPECT_EQ(chart({1}, MetricKind::count, false).xAxisIndices(), (QList<int>{0}));
    EXPECT_EQ(chart(forty, MetricKind::count, false).xAxisIndices(), (QList<int>{0, 39}));
    EXPECT_EQ(chart(forty, MetricKind::count, false).xAxisLabel(39), "L39");
    EXPECT_EQ(chart(forty, MetricKind::count).xAxisIndices().size(), 13);
}

TEST(MetricChartModel, AccessibilityGivesRangeAndLatestValue) {
    MetricChartModel m = chart({5, 1234, std::nullopt}, MetricKind::count);
    EXPECT_EQ(MetricChartModel::accessibleName("Impressions"), "Impressions chart");
    EXPECT_EQ(m.accessibleDescription(), "Mar 1 – 3, 2025. Latest: 1,234 (R1).");
    EXPECT_EQ(chart({std::nullopt}, MetricKind::count).accessibleDescription(),
              "Mar 1, 2025. No data in range.");
}

TEST(BreakdownChartModel, Texts) {
    struct Share {
        double share;
        const char* text;
    };
    for (const Share& s : {Share{0.0049, "0.5%"}, Share{0.1, "10%"}, Share{0.0999, "10.0%"},
                           Share{0.053, "5.3%"}, Share{0.25, "25%"}, Share{0, "0%"}})
        EXPECT_EQ(BreakdownChartModel::shareText(s.share), s.text) << s.share;
    EXPECT_EQ(BreakdownChartModel::axisText(0, MetricKind::count, "USD"), "0");
    EXPECT_EQ(BreakdownChartModel::axisText(2, MetricKind::count, "USD"), "2.0");
    EXPECT_EQ(BreakdownChartModel::axisText(150, MetricKind::count, "USD"), "150");
    EXPECT_EQ(BreakdownChartModel::axisText(1234.6, MetricKind::count, "USD"), "1,235");
    EXPECT_EQ(BreakdownChartModel::axisText(1234.4, MetricKind::money, "USD"), "$1,234");
    EXPECT_EQ(BreakdownChartModel::axisText(0.1234, MetricKind::rate, "USD"), "12.34%");
    EXPECT_EQ(BreakdownChartModel::figureText(12345.4, MetricKind::count, "USD"), "12,345");
    EXPECT_EQ(BreakdownChartModel::figureText(-5, MetricKind::duration, "USD"), "—");
    EXPECT_EQ(BreakdownChartModel::figureText(1234.5, MetricKind::money, "EUR"), "€1,234.50");
}

TEST(BreakdownChartModel, ColourSlotsTooltipRowsAndDomain) {
    BreakdownChartModel m;
    for (int c = 0; c < 12; ++c)
        m.result.categories.append({QString::number(c), QStringLiteral("C%1").arg(c), 1, 0.1, c});
    m.result.categories.append({BreakdownSeries::otherID(), "Other", 1, 0.1, 12});
    EXPECT_EQ(BreakdownChartModel::colorSlot(m.result.categories[8]), 0)
        << "the ninth repeats the first colour";
    EXPECT_EQ(BreakdownChartModel::colorSlot(m.result.categories[12]), std::nullopt) << "Other is grey";

    m.result.buckets = {BreakdownSeries::Bucket{0, "Jan", "Jan", "r", "2025-01-01", "2025-01-31", 91},
                        BreakdownSeries::Bucket{1, "Feb", "Feb", "r", "2025-02-01", "2025-02-28", 0}};
    for (int b = 0; b < 2; ++b)
        for (int c = 0; c < 13; ++c)
            m.result.cells.append({QStringLiteral("%1|%2").arg(b).arg(c), b, QString::number(c),
                                   QString::number(c), b == 0 ? double(c % 7 + 1) : 0});
    const auto rows = m.tooltipCells(0);
    ASSERT_EQ(rows.size(), 8) << "at most eight of twelve categories";
    EXPECT_EQ(rows[0].value, 7);
    EXPECT_EQ(rows[0].categoryID, "6") << "the largest first";
    EXPECT_EQ(rows[1].categoryID, "5");
    EXPECT_EQ(rows[2].categoryID, "12") << "equal values keep category order";
    EXPECT_TRUE(m.tooltipCells(1).isEmpty()) << "categories with nothing are left out";
    EXPECT_EQ(m.yDomain(), (std::pair{0.0, 50.0})) << "the stacked total of 49 widened to a whole step";
    EXPECT_EQ(m.cellValue(0, 3), 4);
    EXPECT_EQ(m.cellValue(5, 3), 0);
}

TEST(ChartInteraction, BucketUnderThePointer) {
    ChartInteraction i;
    i.itemCount = 10;
    i.plot = QRectF(50, 10, 500, 200);
    EXPECT_EQ(i.index(0), 0) << "left of the plot";
    EXPECT_EQ(i.index(900), 9) << "right of the plot";
    EXPECT_EQ(i.index(50 + 25), 0);
    EXPECT_EQ(i.index(50 + 149), 2);
    EXPECT_EQ(i.index(50 + 150), 3) << "halves round away from zero";
    i.itemCount = 0;
    EXPECT_EQ(i.index(100), std::nullopt);
    EXPECT_FALSE(i.hover({100, 50}));
}

TEST(ChartInteraction, DragsSelectOnlyFromInsideThePlotAfterSixPoints) {
    ChartInteraction i;
    i.itemCount = 10;
    i.plot = QRectF(50, 10, 500, 200);
    i.isHoverable = [](int index) { return index != 4; };
    i.selectsRanges = true;

    i.press({80, 50});
    EXPECT_TRUE(i.move({84, 52}));  // under six points: still hovering
    EXPECT_EQ(i.hoveredIndex, 0);
    EXPECT_FALSE(i.isDragging());
    i.move({330, 60});
    EXPECT_TRUE(i.isDragging());
    EXPECT_EQ(i.hoveredIndex, std::nullopt) << "nothing is hovered while dragging";
    i.move({900, 60});
    EXPECT_EQ(i.selectionRect(), QRectF(80, 10, 470, 200)) << "clamped to the plot";
    EXPECT_EQ(i.release({900, 60}), (std::pair{0, 9}));
    EXPECT_FALSE(i.selectionRect());

    i.press({400, 50});
    i.move({60, 50});
    EXPECT_EQ(i.release({60, 50}), (std::pair{0, 7})) << "right to left gives the same range";
    i.press({300, 50});
    i.move({306, 50});
    EXPECT_EQ(i.selectionRect()->width(), 6);
    EXPECT_EQ(i.release({306, 50}), (std::pair{5, 5})) << "one bucket";

    i.press({20, 50});  // on the axis labels
    i.move({300, 50});
    EXPECT_FALSE(i.isDragging());
    EXPECT_EQ(i.release({300, 50}), std::nullopt);

    i.hover({50 + 225, 50});
    EXPECT_EQ(i.hoveredIndex, std::nullopt) << "bucket 4 is not hoverable";
    i.selectsRanges = false;
    i.press({80, 50});
    i.move({330, 50});
    EXPECT_FALSE(i.isDragging()) << "without a focus callback a drag only hovers";
    EXPECT_EQ(i.hoveredIndex, 5);
    EXPECT_EQ(i.helpText(), "Move across the chart to inspect values");
    EXPECT_EQ(i.release({330, 50}), std::nullopt);
}
