/*
 * Draws an insight's chart and works out its height with the same code. paintContent picks a
 * layout from the chart and its flags, and one paint function per layout walks down from a given y
 * and returns the height it used. A ChartPass carries the painter, fonts, colours and horizontal
 * extent through them. With a null painter the same walk only adds up heights, so measuredHeight()
 * and paintEvent() agree as long as each step advances y whether or not it draws.
 */
#include "app/Views/Insights/InsightChartView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/Models/Insights/InsightChartFigures.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/PaintedText.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Insights/InsightGlyphs.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

using Layout = InsightChartFigures::Layout;
using Point = InsightChart::Point;

// Left free on all four sides of the content; measuring and painting must both use it, or text
// would wrap at different widths.
constexpr double kChartInset = 12;
constexpr double kChartSpacing = 8;

// Keeps NaN and infinity out of the plot coordinates; such a reading is drawn as zero.
double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}

// Everything one pass needs; `p` is null while measuring.
struct ChartPass {
    // Direct painter calls must test this first; the PaintedText helpers are called with it null
    // too and still give their heights. The chart, metrics and flags below are references, so a
    // pass must not outlive the call that builds it.
    QPainter* p = nullptr;
    const InsightChart& chart;
    const InsightCardMetrics& m;
    const InsightCardContent::ChartFlags& flags;
    QColor tint;
    QColor primary;
    QColor secondary;
    double x = 0;
    double width = 0;

    QFont caption() const { return uiFont(m.captionSize); }
    QFont captionMedium() const { return uiFont(m.captionSize, QFont::Medium); }
    QFont captionSemibold() const { return uiFont(m.captionSize, QFont::DemiBold); }
    QFont bodySemibold() const { return uiFont(m.bodySize, QFont::DemiBold); }
    QFont titleSemibold() const { return uiFont(m.titleSize, QFont::DemiBold); }

    // The first row is the reference and stays in the text colour; the rows after it carry the
    // tint.
    QColor valueColor(qsizetype index) const { return index >= 1 ? tint : primary; }

    // A plot's x of position i among n, inside [x, x + width].
    double px(double i, double n) const { return n <= 1 ? x : x + width * i / (n - 1); }

    // The size is an area, not a diameter: the dot is as wide as its square root, so 30 gives
    // about 5.5 pixels and 42 about 6.5.
    void dot(QPointF at, double symbolSize, const QColor& color) const {
        if (!p) return;
        const double d = std::sqrt(symbolSize);
        p->setPen(Qt::NoPen);
        p->setBrush(color);
        p->drawEllipse(at, d / 2, d / 2);
    }

    // Area under a line through `points` down to `baseline`, filled with a vertical gradient.
    void area(const QList<QPointF>& points, double baseline, double top, double high, double low) const {
        if (!p || points.isEmpty()) return;
        // Starts and ends on the baseline under the outer points, so the closing edge runs flat
        // along it.
        QPainterPath path(QPointF(points.first().x(), baseline));
        for (const QPointF& point : points) path.lineTo(point);
        path.lineTo(points.last().x(), baseline);
        path.closeSubpath();
        // The fade spans the whole plot and not the line's own peak, so a low line gets only the
        // paler part of it.
        QLinearGradient gradient(0, top, 0, baseline);
        gradient.setColorAt(0, ColorRoles::withAlphaScaled(tint, high));
        gradient.setColorAt(1, ColorRoles::withAlphaScaled(tint, low));
        p->setPen(Qt::NoPen);
        p->setBrush(gradient);
        p->drawPath(path);
    }

    void polyline(const QList<QPointF>& points, double lineWidth, Qt::PenCapStyle cap,
                  Qt::PenJoinStyle join) const {
        // A single point has no line to draw; its dot alone shows it.
        if (!p || points.size() < 2) return;
        p->setPen(QPen(tint, lineWidth, Qt::SolidLine, cap, join));
        p->setBrush(Qt::NoBrush);
        p->drawPolyline(points.data(), int(points.size()));
    }

    // An empty share draws nothing. The horizontal radius is held to half the width, so a 2-pixel
    // sliver with radius 3 is rounded by 1 across and 3 down.
    void bar(const QRectF& rect, double radius, const QColor& color) const {
        if (!p || rect.width() <= 0) return;
        p->setPen(Qt::NoPen);
        p->setBrush(color);
        p->drawRoundedRect(rect, std::min(radius, rect.width() / 2), radius);
    }
};

// One text column per reading above a plot. In 256 pixels, three readings get columns of (256 -
// 24) / 3 = 77.3, and the middle column's centre falls at 128, right over the middle dot. With
// more readings the inner columns and dots line up only roughly.
double paintReadings(const ChartPass& s, double y) {
    const auto& points = s.chart.points;
    const qsizetype n = points.size();
    const double columnSpacing = 12;
    const double columnWidth = n > 0 ? (s.width - columnSpacing * double(n - 1)) / double(n) : s.width;
    double rowHeight = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double cx = s.x + double(i) * (columnWidth + columnSpacing);
        // The first test wins for a lone reading, which is set left, where px() also puts its dot.
        const Qt::Alignment align = i == 0 ? Qt::AlignLeft : (i == n - 1 ? Qt::AlignRight : Qt::AlignHCenter);
        double h =
            PaintedText::line(s.p, s.caption(), s.secondary, points[i].label, cx, y, columnWidth, align);
        h += 2;
        h += PaintedText::line(s.p, s.bodySemibold(), i == n - 1 ? s.tint : s.primary,
                               s.chart.format(points[i].value), cx, y + h, columnWidth, align);
        rowHeight = std::max(rowHeight, h);
    }
    y += rowHeight + 5;
    const double plotHeight = 72;
    const auto [lo, hi] = InsightChartFigures::readingsDomain(s.chart);
    // Room for the dots: the largest has a radius of about 3.2, so a value at either end of the
    // domain isn't cut by the plot's edge.
    const double inset = 4;
    const double top = y + inset;
    const double bottom = y + plotHeight - inset;
    // Values map linearly from the domain to the plot, upwards from the bottom because y grows
    // downwards. The plot is 72 - 8 = 64 high, so a value halfway through the domain sits 32 above
    // the bottom. The domain's ends must differ, as their difference is the divisor.
    QList<QPointF> line;
    for (qsizetype i = 0; i < n; ++i)
        line.append({s.px(double(i), double(n)),
                     bottom - (finiteOrZero(points[i].value) - lo) / (hi - lo) * (bottom - top)});
    // Painted back to front: the fill, the line over it, then the dots, with the latest one
    // larger.
    s.area(line, bottom, top, 0.18, 0.01);
    s.polyline(line, 2.5, Qt::RoundCap, Qt::MiterJoin);
    for (qsizetype i = 0; i < n; ++i) s.dot(line[i], i == n - 1 ? 42 : 30, s.tint);
    return rowHeight + 5 + plotHeight;
}

// The first value on the left and the last, tinted, on the right, each within half the width.
// Without points the line's height is still returned, so the plot below keeps its place.
double paintEndValues(const ChartPass& s, double y) {
    const auto& points = s.chart.points;
    const double h = PaintedText::lineHeight(s.bodySemibold());
    if (points.isEmpty()) return h;
    PaintedText::line(s.p, s.bodySemibold(), s.primary, s.chart.format(points.first().value), s.x, y,
                      s.width / 2);
    PaintedText::line(s.p, s.bodySemibold(), s.tint, s.chart.format(points.last().value), s.x + s.width / 2,
                      y, s.width / 2, Qt::AlignRight);
    return h;
}

double paintEndLabels(const ChartPass& s, double y) {
    const auto& points = s.chart.points;
    const double h = PaintedText::lineHeight(s.caption());
    if (points.isEmpty()) return h;
    PaintedText::line(s.p, s.caption(), s.secondary, points.first().label, s.x, y, s.width / 2);
    PaintedText::line(s.p, s.caption(), s.secondary, points.last().label, s.x + s.width / 2, y, s.width / 2,
                      Qt::AlignRight);
    return h;
}

// Points are spaced evenly by position, whatever days they stand for; paintAverageRating places
// them by day instead.
double paintWeeklyTrend(const ChartPass& s, double y) {
    const double start = y;
    y += paintEndValues(s, y) + 5;
    const double plotHeight = 65;
    const auto [lo, hi] = InsightChartFigures::weeklyTrendDomain(s.chart);
    const double top = y + 3;
    const double bottom = y + plotHeight - 3;
    const auto& points = s.chart.points;
    QList<QPointF> line;
    for (qsizetype i = 0; i < points.size(); ++i)
        line.append({s.px(double(i), double(points.size())),
                     bottom - (finiteOrZero(points[i].value) - lo) / (hi - lo) * (bottom - top)});
    s.area(line, bottom, top, 0.22, 0.02);
    s.polyline(line, 2, Qt::FlatCap, Qt::MiterJoin);
    for (const QPointF& point : line) s.dot(point, 12, s.tint);
    y += plotHeight + 5;
    y += paintEndLabels(s, y);
    return y - start;
}

// A line over real days with a dashed reference rule. Both the rule and the points go through
// ty(), so they share one scale and can be compared by eye.
double paintAverageRating(const ChartPass& s, double y) {
    const double start = y;
    y += paintEndValues(s, y) + 5;
    const double plotHeight = 65;
    const auto [lo, hi] = InsightChartFigures::averageRatingDomain(s.chart);
    const auto [first, last] = InsightChartFigures::averageRatingDays(s.chart);
    const double top = y + 3;
    const double bottom = y + plotHeight - 3;
    const auto ty = [&](double v) { return bottom - (finiteOrZero(v) - lo) / (hi - lo) * (bottom - top); };
    const double rule = ty(InsightChartFigures::averageRatingRule(s.chart));
    if (s.p) {
        QPen dashed(ColorRoles::withAlphaScaled(s.secondary, 0.6), 1);
        // Qt counts dashes in pen widths; with a pen of 1 this is 3 pixels on, 3 off.
        dashed.setDashPattern({3, 3});
        s.p->setPen(dashed);
        s.p->drawLine(QPointF(s.x, rule), QPointF(s.x + s.width, rule));
    }
    const QFont label = s.captionMedium();
    // Sits 2 pixels above the rule, inside the plot, so it adds nothing to the returned height.
    PaintedText::line(s.p, label, s.secondary, InsightChartFigures::averageRatingRuleLabel(s.chart), s.x,
                      rule - 2 - PaintedText::lineHeight(label), s.width);
    const auto& points = s.chart.points;
    QList<QPointF> line;
    for (const Point& point : points) {
        // Gaps between days stay visible: with first 100 and last 110, day 105 lands at half the
        // width. The two ends must differ, since their distance is the divisor.
        const double day = double(DayMath::dayNumber(point.day.value_or(QString())));
        line.append({s.x + (day - first) / (last - first) * s.width, ty(point.value)});
    }
    s.polyline(line, 2, Qt::FlatCap, Qt::MiterJoin);
    for (qsizetype i = 0; i < line.size(); ++i) s.dot(line[i], i == line.size() - 1 ? 30 : 10, s.tint);
    y += plotHeight + 5;
    y += paintEndLabels(s, y);
    return y - start;
}

// Rows of full-width bars, each split into a kept part and the rest, under a shared legend. A
// point's value is the kept share, from 0 to 1.
double paintSaleSplit(const ChartPass& s, double y) {
    const double start = y;
    const QFont caption = s.caption();
    const double lh = PaintedText::lineHeight(caption);
    // The legend, centred.
    const QString keep = QStringLiteral("You keep");
    const QString commission = QStringLiteral("Commission");
    const double itemWidth = 7 + 4 + PaintedText::width(caption, keep);
    // Two items of a 7-pixel dot, a gap of 4 and the text, with 14 between them. The loop below
    // must advance by the same numbers or the legend drifts off centre; one wider than the card
    // starts at the left edge.
    const double total = itemWidth + 14 + 7 + 4 + PaintedText::width(caption, commission);
    double lx = s.x + std::max(0.0, (s.width - total) / 2);
    for (const auto& [text, color] :
         {std::pair{keep, s.tint}, std::pair{commission, ColorRoles::withAlphaScaled(s.secondary, 0.25)}}) {
        if (s.p) {
            s.p->setPen(Qt::NoPen);
            s.p->setBrush(color);
            s.p->drawEllipse(QRectF(lx, y + lh / 2 - 3.5, 7, 7));
        }
        PaintedText::line(s.p, caption, s.secondary, text, lx + 11, y, PaintedText::width(caption, text) + 2);
        lx += 11 + PaintedText::width(caption, text) + 14;
    }
    y += lh + 10;
    const auto& points = s.chart.points;
    // Each row is its name over a 24-pixel bar; the rows take 76 pixels or what their names need.
    const double rowHeight = std::max(points.isEmpty() ? 76.0 : 76.0 / double(points.size()), lh + 3 + 24);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double ry = y + double(i) * rowHeight;
        PaintedText::line(s.p, caption, s.secondary,
                          i == 0 ? QStringLiteral("Previously") : QStringLiteral("Now"), s.x, ry, s.width);
        const double by = ry + lh + 3;
        // Clamped so the two parts always fill the row exactly: at a width of 200, 0.85 gives 170
        // and 30.
        const double v = std::clamp(finiteOrZero(points[i].value), 0.0, 1.0);
        const QRectF kept(s.x, by, s.width * v, 24);
        const QRectF rest(s.x + s.width * v, by, s.width * (1 - v), 24);
        s.bar(kept, 0, s.tint);
        s.bar(rest, 0, ColorRoles::withAlphaScaled(s.secondary, 0.18));
        // The text is centred on the bar's middle, 12 below its top; a share for which shareText
        // gives nothing stays unlabelled.
        if (const auto text = InsightChartFigures::shareText(v))
            PaintedText::line(s.p, s.captionSemibold(), Qt::white, *text, kept.x(), by + 12 - lh / 2,
                              kept.width(), Qt::AlignHCenter);
        if (const auto text = InsightChartFigures::shareText(1 - v))
            PaintedText::line(s.p, s.captionMedium(), s.secondary, *text, rest.x(), by + 12 - lh / 2,
                              rest.width(), Qt::AlignHCenter);
    }
    y += std::max(76.0, rowHeight * double(points.size()));
    return y - start;
}

// A row paintRowHeader: a name on the left and a value on the right.
double paintRowHeader(const ChartPass& s, double y, const QString& name, const QFont& nameFont,
                      const QColor& nameColor, qsizetype index) {
    const QString value = s.chart.format(s.chart.points[index].value);
    // The value is measured first and keeps its full width; the name gets what is left after a gap
    // of 8, never less than zero.
    const double valueWidth = PaintedText::width(s.bodySemibold(), value) + 2;
    const double h = std::max(PaintedText::lineHeight(nameFont), PaintedText::lineHeight(s.bodySemibold()));
    // The shorter name is pushed down so that its line ends level with the value's.
    PaintedText::line(s.p, nameFont, nameColor, name, s.x, y + h - PaintedText::lineHeight(nameFont),
                      std::max(0.0, s.width - valueWidth - 8));
    PaintedText::line(s.p, s.bodySemibold(), s.valueColor(index), value, s.x + s.width - valueWidth, y,
                      valueWidth, Qt::AlignRight);
    return h;
}

double paintPageConversion(const ChartPass& s, double y) {
    const double start = y;
    const auto& points = s.chart.points;
    // The tiny floor only prevents a division by zero. Rates are small fractions, so a floor of 1
    // would flatten them: with a largest value of 0.05, a rate of 0.02 fills 40% of the width, not
    // 2%.
    const double scale = std::max(1e-9, InsightChartFigures::largestValue(s.chart));
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i > 0) y += 14;
        y += paintRowHeader(s, y, InsightChartFigures::pageConversionRowName(points[i], i >= 1),
                            s.captionMedium(), s.primary, i) +
             3;
        y += PaintedText::line(s.p, s.caption(), s.secondary, points[i].label, s.x, y, s.width) + 3;
        const double v = std::clamp(finiteOrZero(points[i].value) / scale, 0.0, 1.0);
        // The 16-pixel bar has 4 pixels free above and below, which makes the 24 added to y.
        s.bar(QRectF(s.x, y + 4, s.width * v, 16), 3,
              i >= 1 ? s.tint : ColorRoles::withAlphaScaled(s.tint, 0.35));
        y += 24;
    }
    if (!points.isEmpty()) {
        y += 14;
        // Compares the first row with the last, so rows between them don't affect the sentence.
        const auto change = InsightChartFigures::conversionChange(points.first().value, points.last().value);
        const QFont font = s.titleSemibold();
        double tx = s.x;
        const double lh = PaintedText::lineHeight(font);
        if (change.symbolName) {
            if (s.p)
                InsightGlyphs::paint(*s.p, *change.symbolName, QRectF(s.x, y + lh * 0.2, lh * 0.7, lh * 0.7),
                                     s.tint);
            // The text moves right by the glyph and its gap, and its wrapping width shrinks by as
            // much: a 20-pixel line gives a 14-pixel glyph and text starting 18 in.
            tx += lh * 0.7 + 4;
        }
        y += PaintedText::wrapped(s.p, font, s.tint, change.text, tx, y, s.width - (tx - s.x));
    }
    return y - start;
}

double paintExpectation(const ChartPass& s, double y) {
    const double start = y;
    // The gap of 12 belongs to the headline, so without one the rows start at the top.
    if (const auto headline = InsightChartFigures::expectationHeadline(s.chart))
        y += PaintedText::wrapped(s.p, s.titleSemibold(), s.tint, *headline, s.x, y, s.width) + 12;
    const auto& points = s.chart.points;
    // Never below 1, so a chart of zeros has empty bars instead of a division by zero, and a
    // largest value of 0.5 fills only half the width.
    const double scale = std::max(1.0, InsightChartFigures::largestValue(s.chart));
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i > 0) y += 12;
        y += paintRowHeader(s, y, points[i].label, s.caption(), s.secondary, i) + 5;
        const double v = std::clamp(finiteOrZero(points[i].value) / scale, 0.0, 1.0);
        s.bar(QRectF(s.x, y, s.width * v, 18), 3,
              i >= 1 ? s.tint : ColorRoles::withAlphaScaled(s.secondary, 0.3));
        y += 18;
    }
    return y - start;
}

// Writes its own title and caption, which is why paintContent calls it before drawing the common
// title.
double paintStoppedDownloads(const ChartPass& s, double y) {
    const double start = y;
    y += PaintedText::wrapped(s.p, s.captionSemibold(), s.primary, s.chart.title, s.x, y, s.width) + 12;
    y += PaintedText::wrapped(s.p, s.caption(), s.secondary, s.chart.caption, s.x, y, s.width) + 12;
    const auto& points = s.chart.points;
    const double scale = std::max(1.0, InsightChartFigures::largestValue(s.chart));
    for (qsizetype i = 0; i < points.size(); ++i) {
        y += paintRowHeader(s, y, i == 0 ? QStringLiteral("Expected") : QStringLiteral("Current"),
                            s.caption(), s.secondary, i) +
             5;
        // The full-width track goes first and the fill over it, so a current value of zero still
        // shows as an empty bar.
        s.bar(QRectF(s.x, y, s.width, 16), 3, ColorRoles::withAlphaScaled(s.secondary, 0.18));
        const double v = std::clamp(finiteOrZero(points[i].value) / scale, 0.0, 1.0);
        s.bar(QRectF(s.x, y, s.width * v, 16), 3,
              i >= 1 ? s.tint : ColorRoles::withAlphaScaled(s.secondary, 0.4));
        // The gap follows the last row too, where it sets off the closing note.
        y += 16 + 12;
    }
    y += PaintedText::wrapped(s.p, s.caption(), s.secondary,
                              QStringLiteral("Expected from this device\u2019s usual share of downloads."),
                              s.x, y, s.width);
    return y - start;
}

// Returns the height used from y down, without the insets, which the callers account for. A new
// layout needs a case here; otherwise it is drawn as readings.
double paintContent(const ChartPass& s, double y) {
    const Layout layout = InsightChartFigures::layout(s.chart, s.flags);
    if (layout == Layout::stoppedDownloads) return paintStoppedDownloads(s, y);
    // The title may wrap, so its measured height decides where the body starts.
    const double title = PaintedText::wrapped(s.p, s.captionSemibold(), s.primary,
                                              InsightChartFigures::titleText(s.chart), s.x, y, s.width);
    y += title + kChartSpacing;
    double body = 0;
    switch (layout) {
        case Layout::pageConversion:
            body = paintPageConversion(s, y);
            break;
        case Layout::expectation:
            body = paintExpectation(s, y);
            break;
        case Layout::weeklyTrend:
            body = paintWeeklyTrend(s, y);
            break;
        case Layout::saleSplit:
            body = paintSaleSplit(s, y);
            break;
        case Layout::averageRating:
            body = paintAverageRating(s, y);
            break;
        default:
            body = paintReadings(s, y);
            break;
    }
    return title + kChartSpacing + body;
}

}  // namespace

InsightChartView::InsightChartView(InsightChart chart, QColor tint, InsightCardMetrics metrics,
                                   InsightCardContent::ChartFlags flags, QWidget* parent)
    : SpokenWidget(parent), m_chart(std::move(chart)), m_tint(tint), m_metrics(metrics), m_flags(flags) {
    // Reads the member, because the chart argument has already been moved from.
    setAccessibleName(m_chart.title);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Makes layouts ask heightForWidth(), since wrapped text makes the chart taller as it narrows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Runs the layout without a painter, so the colours can stay empty. A width of 280 leaves 256 for
// content, the same sum as in paintEvent(). The result is rounded up so a fraction of a pixel
// isn't cut off, and the floor of 1 keeps very narrow widths from going negative.
double InsightChartView::measuredHeight(const InsightChart& chart, const InsightCardMetrics& metrics,
                                        const InsightCardContent::ChartFlags& flags, double width) {
    ChartPass pass{
        nullptr, chart, metrics, flags, {}, {}, {}, kChartInset, std::max(1.0, width - 2 * kChartInset)};
    return std::ceil(paintContent(pass, kChartInset) + 2 * kChartInset);
}

QString InsightChartView::spokenValue() const {
    return InsightChartFigures::spokenValue(m_chart, m_flags);
}

int InsightChartView::heightForWidth(int width) const {
    return int(measuredHeight(m_chart, m_metrics, m_flags, width));
}

// 280 is just a nominal width; the height is the one that belongs to it.
QSize InsightChartView::sizeHint() const {
    return QSize(280, heightForWidth(280));
}

void InsightChartView::paintEvent(QPaintEvent*) {
    QPainter outer(this);
    paintCached(outer, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = ColorRoles::appearanceOf(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ColorRoles::withAlphaScaled(m_tint, 0.055));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        // Content that runs past the widget, such as a long unbroken line, is cut at its edge.
        painter.setClipRect(rect());
        // Filled by position, so the order must follow ChartPass's fields. Swapping two of the
        // colours would still compile and only show on screen.
        ChartPass pass{&painter,
                       m_chart,
                       m_metrics,
                       m_flags,
                       m_tint,
                       ColorRoles::color(ColorRole::label, appearance),
                       ColorRoles::color(ColorRole::secondaryLabel, appearance),
                       kChartInset,
                       std::max(1.0, double(width()) - 2 * kChartInset)};
        paintContent(pass, kChartInset);
    });
}

}  // namespace orv
