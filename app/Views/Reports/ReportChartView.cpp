/*
 * Paints a chart card through one static function, paint, which serves both the live widget and
 * the off-screen picture. It draws the card and its title, gives the space left under the title to
 * the chart, and branches on the chart's kind. Line and bar charts share the axis and category
 * label helpers and take their value range from ReportChartScale; pie and donut charts share one
 * branch and set a legend beside the circle. Colours go by a point's position, so a legend dot
 * matches its sector.
 */
#include "app/Views/Reports/ReportChartView.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/Models/Charts/AxisTicks.h"
#include "app/Models/Reports/ReportChartScale.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/PaintedText.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

// Positions past the end of the list start again: with six colours, index 7 takes colour 1. The
// index must not be negative.
QColor color(qsizetype index) {
    const QList<QColor>& colors = ReportChartView::defaultColors();
    return colors[index % colors.size()];
}

// The value axis and grid of a line or bar chart; answers the plot's rectangle.
QRectF paintValueAxis(QPainter& p, const QRectF& area, const ReportChart& chart, double lo, double hi,
                      const QColor& grid, const QColor& text, double bottomLabels) {
    const QFont font = uiFont(9.5);
    const QList<double> ticks = AxisTicks::ticks(lo, hi, 4);
    double labelWidth = 0;
    // The widest tick label has to be known before the plot can be placed, so the ticks are walked
    // once to measure and once to paint.
    for (double tick : ticks)
        labelWidth =
            std::max(labelWidth, PaintedText::width(font, ReportChartScale::axisValueText(chart, tick)));
    // The plot starts 6 to the right of the labels. The strip of bottomLabels under it is kept
    // free for paintCategoryLabels.
    const QRectF plot(area.left() + labelWidth + 6, area.top() + 6, area.width() - labelWidth - 6,
                      area.height() - 6 - bottomLabels);
    const double lh = PaintedText::lineHeight(font);
    for (double tick : ticks) {
        // Maps a value to a height above the plot's bottom: with a range of 0 to 200 and a plot
        // 160 high, a tick at 50 lies 40 up. The division relies on hi being different from lo.
        const double y = plot.bottom() - (tick - lo) / (hi - lo) * plot.height();
        p.setPen(QPen(grid, 0.5));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        PaintedText::line(&p, font, text, ReportChartScale::axisValueText(chart, tick), area.left(),
                          y - lh / 2, labelWidth, Qt::AlignRight);
    }
    return plot;
}

// Category labels under the plot, skipping labels that would collide.
void paintCategoryLabels(QPainter& p, const QRectF& plot, const QList<double>& xs, const ReportChart& chart,
                         double size, const QColor& text) {
    const QFont font = uiFont(size);
    // Starts far to the left, so the first label is not skipped.
    double lastRight = -1e9;
    for (qsizetype i = 0; i < xs.size(); ++i) {
        // xs runs parallel to the chart's points, so it must not be longer than they are.
        const QString label = chart.points[i].label;
        const double w = PaintedText::width(font, label) + 2;
        const double left = xs[i] - w / 2;
        // With centres at 50 and 80 and labels 40 wide, the first covers 30 to 70 and the second
        // would start at 60, short of the 74 it needs, so it is skipped. The last label is exempt,
        // so the end of the axis is named.
        if (left < lastRight + 4 && i != xs.size() - 1) continue;
        PaintedText::line(&p, font, text, label, left, plot.bottom() + 4, w, Qt::AlignHCenter);
        lastRight = left + w;
    }
}

}  // namespace

ReportChartView::ReportChartView(ReportChart chart, QWidget* parent)
    : SpokenWidget(parent), m_chart(std::move(chart)) {
    // The title comes from the member because the parameter has been moved from by now.
    setAccessibleName(m_chart.title);
}

const QList<QColor>& ReportChartView::defaultColors() {
    static const QList<QColor> colors = {
        QColor::fromRgbF(0.20f, 0.47f, 0.96f), QColor::fromRgbF(0.34f, 0.72f, 0.42f),
        QColor::fromRgbF(0.95f, 0.61f, 0.13f), QColor::fromRgbF(0.60f, 0.35f, 0.85f),
        QColor::fromRgbF(0.90f, 0.30f, 0.42f), QColor::fromRgbF(0.58f, 0.58f, 0.58f)};
    return colors;
}

QImage ReportChartView::image(const ReportChart& chart, QSizeF size, Appearance appearance, qreal scale,
                              const QColor& background) {
    // The size is rounded up to whole device pixels: 600 by 260 at scale 2 gives 1200 by 520.
    QImage image(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
                 background.isValid() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // The caller has to check for a null image; ReportDocument writes a text in its place.
    if (image.isNull()) return image;
    // Set before the painter is opened, so that paint works in points and not in device pixels.
    image.setDevicePixelRatio(scale);
    image.fill(background.isValid() ? background : QColor(Qt::transparent));
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), size), chart, appearance);
    return image;
}

void ReportChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_chart, ColorRoles::appearanceOf(this));
}

void ReportChartView::paint(QPainter& p, const QRectF& rect, const ReportChart& chart,
                            Appearance appearance) {
    // The painter belongs to the caller, so the clip, hints, pen and brush set below are undone at
    // the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor primary = ColorRoles::color(ColorRole::label, appearance);
    const QColor secondary = ColorRoles::color(ColorRole::secondaryLabel, appearance);
    const QColor separator = ColorRoles::color(ColorRole::separator, appearance);
    const QColor accent = ColorRoles::color(ColorRole::systemBlue, appearance);
    const QColor background = ColorRoles::color(ColorRole::controlBackground, appearance);
    QPainterPath card;
    // The inset of 0.25 is half the border's width, which keeps the border inside the rectangle.
    card.addRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawPath(card);
    p.setPen(QPen(separator, 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
    // The clip holds until the final restore, so a chart that overruns the card is cut at its
    // rounded edge.
    p.setClipPath(card);

    const QRectF inner = rect.adjusted(16, 16, -16, -16);
    // The title's height is the one it took when wrapped, so a title of several lines pushes the
    // chart down.
    const double titleHeight = PaintedText::wrapped(&p, uiFont(15, QFont::DemiBold), primary, chart.title,
                                                    inner.left(), inner.top(), inner.width());
    const QRectF area(inner.left(), inner.top() + titleHeight + 12, inner.width(),
                      inner.height() - titleHeight - 12);
    const qsizetype n = chart.points.size();
    switch (chart.kind) {
        case ReportChart::Kind::line: {
            const auto [lo, hi] = ReportChartScale::yDomain(chart);
            // The space reserved for labels is measured in the size they are painted in, 9.5 here
            // and 10 for bars; change both together.
            const QRectF plot = paintValueAxis(p, area, chart, lo, hi, separator, secondary,
                                               PaintedText::lineHeight(uiFont(9.5)) + 4);
            QList<double> xs;
            // A lone point goes in the middle, which also avoids dividing by n - 1 = 0. Otherwise
            // the points keep 8 clear at both ends: a plot 416 wide with five points has them 100
            // apart.
            for (qsizetype i = 0; i < n; ++i)
                xs.append(n <= 1 ? plot.center().x()
                                 : plot.left() + 8 + (plot.width() - 16) * double(i) / double(n - 1));
            QList<QPointF> line;
            for (qsizetype i = 0; i < n; ++i)
                line.append(
                    {xs[i], plot.bottom() - (chart.points[i].value - lo) / (hi - lo) * plot.height()});
            p.setPen(QPen(accent, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            if (line.size() > 1) p.drawPolyline(line.data(), int(line.size()));
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            // The radius is about 2.96, so a dot is just under 6 wide.
            const double r = std::sqrt(35.0) / 2;
            for (const QPointF& point : line) p.drawEllipse(point, r, r);
            paintCategoryLabels(p, plot, xs, chart, 9.5, secondary);
            break;
        }
        case ReportChart::Kind::bar: {
            const auto [lo, hi] = ReportChartScale::yDomain(chart);
            const QRectF plot = paintValueAxis(p, area, chart, lo, hi, separator, secondary,
                                               PaintedText::lineHeight(uiFont(10)) + 4);
            // Leaves 44 free on both sides. A plot 538 wide with five points has 450 to use: slots
            // of 90, bars of 54, and the first centre 89 from the left. The two lower limits keep
            // the slot positive in a narrow plot and avoid a division by zero without points.
            const double usable = std::max(1.0, plot.width() - 88);
            const double slot = usable / double(std::max<qsizetype>(1, n));
            const double barWidth = slot * 0.6;
            // The bars' foot is zero held inside the range: halfway up for -50 to 50, at the
            // bottom for 20 to 100.
            const double zero = plot.bottom() - (std::clamp(0.0, lo, hi) - lo) / (hi - lo) * plot.height();
            QList<double> xs;
            const QFont valueFont = uiFont(10, QFont::Medium);
            for (qsizetype i = 0; i < n; ++i) {
                const double cx = plot.left() + 44 + slot * (double(i) + 0.5);
                xs.append(cx);
                const double y = plot.bottom() - (chart.points[i].value - lo) / (hi - lo) * plot.height();
                // A negative value puts y below the foot, so the smaller of the two is the top and
                // the height is taken without its sign.
                const QRectF bar(cx - barWidth / 2, std::min(y, zero), barWidth, std::fabs(zero - y));
                p.setPen(Qt::NoPen);
                p.setBrush(color(i));
                // The radii are limited to half the bar, so a bar 2 high is rounded by 1
                // vertically.
                p.drawRoundedRect(bar, std::min(4.0, barWidth / 2), std::min(4.0, bar.height() / 2));
                const QString text = ReportChartScale::barValueText(chart, chart.points[i].value);
                const double tw = PaintedText::width(valueFont, text) + 2;
                // Sits above the higher of the value and the foot, so a negative bar has its text
                // above the zero line and not inside the bar.
                PaintedText::line(&p, valueFont, secondary, text, cx - tw / 2,
                                  std::min(y, zero) - 4 - PaintedText::lineHeight(valueFont), tw,
                                  Qt::AlignHCenter);
            }
            paintCategoryLabels(p, plot, xs, chart, 10, secondary);
            break;
        }
        case ReportChart::Kind::pie:
        case ReportChart::Kind::donut: {
            const QFont legendFont = uiFont(11);
            double legendWidth = 0;
            // The 16 covers the 14 from the dot's left edge to the text, plus 2 to spare.
            for (const ReportChart::Point& point : chart.points)
                legendWidth = std::max(legendWidth, PaintedText::width(legendFont, point.label) + 16);
            legendWidth = std::min(legendWidth, area.width() * 0.45);
            // The circle takes the full height unless the width left beside the legend and a gap
            // of 16 is smaller.
            const double diameter = std::min(area.height(), area.width() - legendWidth - 16);
            const QRectF circle(area.left() + (area.width() - legendWidth - 16 - diameter) / 2,
                                area.top() + (area.height() - diameter) / 2, diameter, diameter);
            double total = 0;
            // Negative values count as zero here and in the spans below, so the spans add up to
            // 360.
            for (const ReportChart::Point& point : chart.points) total += std::max(0.0, point.value);
            // Qt counts angles anticlockwise from three o'clock, so 90 is the top and a negative
            // sweep runs clockwise. Values 1 and 3 give a first sector from 90 to 0 and a second
            // one that sweeps the remaining 270.
            double angle = 90;
            // With a total of zero no sector is drawn, which avoids the division, but the legend
            // still is.
            for (qsizetype i = 0; i < n && total > 0; ++i) {
                const double span = std::max(0.0, chart.points[i].value) / total * 360;
                QPainterPath sector;
                sector.moveTo(circle.center());
                sector.arcTo(circle, angle, -span);
                sector.closeSubpath();
                if (chart.kind == ReportChart::Kind::donut) {
                    QPainterPath hole;
                    const double r = diameter * 0.56 / 2;
                    hole.addEllipse(circle.center(), r, r);
                    sector = sector.subtracted(hole);
                }
                // An outline in the card's colour reads as a thin gap between neighbouring
                // sectors.
                p.setPen(QPen(background, 1.5));
                p.setBrush(color(i));
                p.drawPath(sector);
                angle -= span;
            }
            const double lh = PaintedText::lineHeight(legendFont);
            const double legendHeight = double(n) * lh + double(std::max<qsizetype>(0, n - 1)) * 8;
            // A legend higher than the area starts at its top, and the loop stops at its bottom.
            double y = area.top() + std::max(0.0, (area.height() - legendHeight) / 2);
            const double lx = area.right() - legendWidth;
            for (qsizetype i = 0; i < n && y < area.bottom(); ++i) {
                p.setPen(Qt::NoPen);
                p.setBrush(color(i));
                p.drawEllipse(QRectF(lx, y + lh / 2 - 4, 8, 8));
                PaintedText::line(&p, legendFont, secondary, chart.points[i].label, lx + 14, y,
                                  legendWidth - 14);
                y += lh + 8;
            }
            break;
        }
    }
    p.restore();
}

}  // namespace orv
