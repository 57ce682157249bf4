// The chart widgets offscreen: pointer hover and drag selection, the line's weight at 1x and 2x
// (rasterised per segment or stroked by Qt alike), the cached layer, and the category colours.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QToolButton>

#include "app/Views/Charts/ChartWithTable.h"
#include "app/Views/Charts/MetricChartView.h"
#include "app/Views/Charts/SeriesRaster.h"
#include "app/Views/Charts/StackedChartView.h"
#include "app/Views/Common/TextTable.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Dashboard/ComparisonView.h"

using namespace orv;

namespace {

// One bucket per day from 2025-03-01, at most 31 for real dates. Values rise by ten, so index 5 is
// 2025-03-06 with 150, but index 3 has none. The tests below rely on that gap.
QList<ComparisonSnapshot::SeriesPoint> points(int count) {
    QList<ComparisonSnapshot::SeriesPoint> out;
    for (int i = 0; i < count; ++i) {
        ComparisonSnapshot::SeriesPoint p;
        p.index = i;
        p.start = QStringLiteral("2025-03-%1").arg(i + 1, 2, 10, QChar(u'0'));
        p.end = p.start;
        p.label = p.axisLabel = p.range = p.start;
        p.value = i == 3 ? std::nullopt : std::optional(100.0 + 10 * i);
        out.append(p);
    }
    return out;
}

// The thickness of dark pixels in one image column.
int columnThickness(const QImage& image, int x) {
    // A pixel on a blurred edge counts once it is more than about half black, so smoothing does
    // not widen the measured line.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark;
}

// A horizontal series line 2 points wide, drawn into a white image at a pixel ratio, either way.
QImage horizontalLine(qreal ratio, bool rasterised) {
    QImage image(QSize(100, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    // Three points make two segments that meet at x = 50. At y = 20 a width of 2 covers 19 to 21,
    // which falls on whole pixels at both ratios.
    const QPolygonF line{{10, 20}, {50, 20}, {90, 20}};
    if (rasterised) {
        SeriesRaster::draw(image, {line}, std::nullopt, Qt::black, 2);
    } else {
        QPainter p(&image);
        ChartCanvas::drawSeriesLine(p, line, Qt::black, 2);
    }
    return image;
}

}  // namespace

TEST(MetricChartView, MouseMovesHoverAndDragsReportTheirDays) {
    MetricChartView chart;
    chart.resize(600, 300);
    chart.setInteractive(true);
    MetricChartModel model;
    model.series = points(10);
    model.kind = MetricKind::count;
    chart.setModel(model);
    // Starts at a value no bucket has, so a signal that never came is not mistaken for a hover
    // that ended.
    std::optional<int> hovered = -1;
    QObject::connect(&chart, &BucketChartView::hoverChanged,
                     [&](std::optional<int> index) { hovered = index; });
    QStringList focused;
    chart.setSelectsRanges(true);
    QObject::connect(&chart, &BucketChartView::focusRequested, [&](const QString& start, const QString& end) {
        focused = {start, end};
    });
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));

    // The plot's rectangle is asked of the painter, so the test keeps working when margins or
    // labels change.
    const QRectF plot = MetricChartPainter::frame(QRectF(chart.rect()), chart.model()).plot;
    // The middle of a bucket, the 10 being the number of points in the model. In a plot 500 wide
    // that starts at 60, bucket 6 is at 60 + 6.5 × 50 = 385.
    const auto xOf = [&](int bucket) { return int(plot.left() + (bucket + 0.5) * plot.width() / 10); };
    const int y = int(plot.center().y());
    QTest::mouseMove(&chart, QPoint(xOf(6), y));
    EXPECT_EQ(hovered, 6);
    EXPECT_EQ(chart.hoveredIndex(), 6);
    QTest::mouseMove(&chart, QPoint(xOf(3), y));
    EXPECT_EQ(hovered, std::nullopt) << "a bucket without a value is not hovered";

    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(xOf(2), y));
    QTest::mouseMove(&chart, QPoint(xOf(5), y));
    EXPECT_TRUE(chart.interaction().isDragging());
    // The release goes further than the last move, and its own position decides the end: buckets 2
    // to 7 are 3 to 8 March.
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(xOf(7), y));
    EXPECT_EQ(focused, (QStringList{"2025-03-03", "2025-03-08"}));

    // Emptied so that the days of the first drag cannot pass for a result of the second.
    focused.clear();
    QTest::mousePress(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(2, y));  // on the value labels
    QTest::mouseMove(&chart, QPoint(xOf(5), y));
    QTest::mouseRelease(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(xOf(5), y));
    EXPECT_TRUE(focused.isEmpty()) << "a drag that starts beside the plot selects nothing";
}

TEST(MetricChartView, TheLineIsTwoPointsWideAtEveryScale) {
    for (const qreal ratio : {1.0, 2.0})
        for (const bool rasterised : {true, false}) {
            const QImage image = horizontalLine(ratio, rasterised);
            // Measured where the two segments meet, since overlapping ends could thicken the line
            // there. Expected are 2 pixels at 1x and 4 at 2x.
            EXPECT_EQ(columnThickness(image, int(50 * ratio)), int(2 * ratio))
                << ratio << "x, " << (rasterised ? "rasterised" : "stroked");
        }
    // Round caps: the line reaches one point past its ends.
    const QImage image = horizontalLine(2, true);
    // The line begins at 10 and its cap has a radius of 1, so it reaches 9. Column 19 of the 2x
    // image (9.5) is touched, column 17 (8.5) is not.
    EXPECT_GT(columnThickness(image, int(9.5 * 2)), 0);
    EXPECT_EQ(columnThickness(image, int(8.5 * 2)), 0);
}

TEST(MetricChartView, HoverRepaintsReuseTheChartLayer) {
    MetricChartView chart;
    chart.resize(400, 300);
    MetricChartModel model;
    model.series = points(30);
    model.kind = MetricKind::count;
    chart.setModel(model);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    // Takes the image by reference, so the larger one assigned further down is painted by the same
    // lambda. The white fill removes the previous picture, which render would otherwise draw over.
    const auto paint = [&] {
        image.fill(Qt::white);
        chart.render(&image);
    };
    paint();
    const QImage plain = image;
    chart.setHoveredIndex(5);
    paint();
    EXPECT_NE(image, plain) << "the hover marks show";
    chart.setHoveredIndex(std::nullopt);
    paint();
    EXPECT_EQ(image, plain) << "and go again over the same layer";
    // Three paints, with the hover set and cleared between them, have cost one build: hover marks
    // are drawn over the layer and are not part of it.
    EXPECT_EQ(chart.layerBuilds(), 1);
    chart.resize(420, 300);
    image = QImage(chart.size(), QImage::Format_ARGB32_Premultiplied);
    paint();
    EXPECT_EQ(chart.layerBuilds(), 2) << "a new size draws the layer again";
    // The model is the same one as before, so setting a model discards the layer without regard to
    // whether the figures differ.
    chart.setModel(model);
    paint();
    EXPECT_EQ(chart.layerBuilds(), 3) << "and so do new figures";
}

TEST(ChartWithTable, HoverAndTableSelectionMoveTogether) {
    ChartWithTable view;
    view.resize(700, 700);
    view.setContent({points(10), MetricKind::count, "USD", "Day", "Impressions", {}});
    view.chart()->setHoveredIndex(std::nullopt);
    // First from the table to the chart: row 4 stands for bucket 4.
    view.table()->selectRow(4);
    EXPECT_EQ(view.chart()->hoveredIndex(), 4) << "selecting a row shows the chart's hover marks";
    EXPECT_EQ(view.table()->model()->index(3, 2).data().toString(), "—") << "a bucket without a value";
    // Then from the chart to the table. The signal is emitted by hand, so what is tested is the
    // table's answer to it, with no pointer involved.
    Q_EMIT view.chart()->hoverChanged(7);
    EXPECT_EQ(view.table()->selectionModel()->selectedRows().value(0).row(), 7);
}

TEST(StackedChartPainter, CategoryColours) {
    const BreakdownSeries::Category first{"a", "A", 1, 0.5, 0};
    const BreakdownSeries::Category ninth{"i", "I", 1, 0.5, 8};
    // Carries colour index 3, but the expected grey shows that the id decides and the index is
    // ignored.
    const BreakdownSeries::Category other{BreakdownSeries::otherID(), "Other", 1, 0.5, 3};
    EXPECT_EQ(StackedChartPainter::categoryColor(first), QColor::fromRgbF(0.2f, 0.47f, 0.96f));
    // Index 8 comes round to the colour of index 0.
    EXPECT_EQ(StackedChartPainter::categoryColor(ninth), StackedChartPainter::categoryColor(first));
    EXPECT_EQ(StackedChartPainter::categoryColor(other), QColor::fromRgbF(0.62f, 0.62f, 0.62f));
}

TEST(BreakdownChartWithTable, PlaceholderWithoutCategories) {
    BreakdownChartWithTable view;
    view.setContent({{}, MetricKind::count, "USD", "Territory", "Downloads", {}});
    EXPECT_TRUE(view.showsPlaceholder());
    BreakdownSeries::Result result;
    // One category whose figures are all zero. Its share is 0 of 0, which the table has to show as
    // 0% and not as the result of a division by zero.
    result.categories = {{"US", "United States", 0, 0, 0}};
    result.buckets = {BreakdownSeries::Bucket{0, "W", "W", "r", "2025-03-03", "2025-03-09", 0}};
    result.cells = {{"0|US", 0, "US", "United States", 0}};
    view.setContent({result, MetricKind::count, "USD", "Territory", "Downloads", {}});
    EXPECT_FALSE(view.showsPlaceholder()) << "all-zero cells still show the chart and table";
    EXPECT_EQ(view.table()->model()->index(0, 2).data().toString(), "0%");
}

// The expand button of a comparison card keeps its corner, 12 from the right edge and centred on the
// title line, as the card is resized.
TEST(ComparisonCardView, TheExpandButtonKeepsItsCorner) {
    ComparisonCard card;
    card.key = MetricKey::totalDownloads;
    card.title = QStringLiteral("Downloads");
    ComparisonCardView view(card, QStringLiteral("USD"));
    // The title line starts at 16 and the button is 22 high. With a line height of 16 the top is
    // 16 + (16 - 22) / 2 = 13. Taking the height from the font keeps the test independent of the
    // machine's fonts.
    const int top = int(16 + (QFontMetricsF(uiFont(13, QFont::DemiBold)).height() - 22) / 2);
    // The second width reaches a card that is already shown, which is the resize in question: the
    // button's left edge goes from 326 to 483.
    for (const int width : {360, 517}) {
        view.resize(width, ComparisonCardView::cardHeight);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_EQ(view.expandButton()->geometry(), QRect(width - 12 - 22, top, 22, 22));
    }
}
