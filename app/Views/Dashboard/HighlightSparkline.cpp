/*
 * Maps a list of optional values onto a rectangle and draws them as bars or a line, with a text
 * label for the hovered entry. The coordinate helpers work from the value index and a domain that
 * is worked out again from the values on every call, so nothing has to be prepared before
 * painting. Bars, line, dot and label share these helpers and therefore line up. The widget keeps
 * one such chart and repaints it through a cached layer, whose key changes with each new chart and
 * with the appearance.
 */
#include "app/Views/Dashboard/HighlightSparkline.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/Models/Charts/AxisTicks.h"
#include "app/Views/Common/Decorative.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

// Half a bar's width in index units: a bar fills 0.7 of its slot. With 10 values over 100 points a
// slot is 10 wide, the bar 7 and the gap between bars 3.
constexpr double kHalfBar = 0.35;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

QFont labelFont() {
    return uiFont(11);
}

}  // namespace

// Both ends start at 0, so all-positive values keep 0 as their low end and all-negative ones as
// their high end. Gaps are skipped, and an empty list passes 0 and 0 on.
std::pair<double, double> HighlightSparkline::yDomain() const {
    double lo = 0;
    double hi = 0;
    for (const auto& v : values)
        if (v) {
            lo = std::min(lo, *v);
            hi = std::max(hi, *v);
        }
    return AxisTicks::automaticDomain(lo, hi, 4);
}

// Four values over a width of 100 put index 0 at 12.5 and index 3 at 87.5. Fractional indexes are
// allowed, which is how bar edges are found. The minimum of 1 prevents a division by zero for an
// empty list.
double HighlightSparkline::x(const QRectF& bounds, double index) const {
    const double n = std::max<double>(double(values.size()), 1);
    return bounds.left() + (index + 0.5) / n * bounds.width();
}

std::optional<QRectF> HighlightSparkline::labelRect(const QRectF& bounds) const {
    // The index is checked against the labels here and against the values further down, as the two
    // lists can differ in length.
    if (!hovered || *hovered < 0 || *hovered >= labels.size()) return std::nullopt;
    const SparklineLabel& label = labels[*hovered];
    const QFontMetricsF metrics(labelFont());
    // The first 6 is the gap between value and date; the 12 is the 6-point inset on both sides.
    // The text drawing in paint() uses the same numbers, so change them together.
    const double width =
        std::ceil(metrics.horizontalAdvance(label.value) + 6 + metrics.horizontalAdvance(label.date)) + 12;
    const double height = std::ceil(metrics.height()) + 2;
    // Every style switches here and in paint(): a new style does not compile until both draw it.
    double left = 0;
    switch (style) {
        case HighlightCard::ChartStyle::line:
        case HighlightCard::ChartStyle::none:
            left = x(bounds, *hovered);
            break;
        case HighlightCard::ChartStyle::bars:
            left = x(bounds, *hovered - kHalfBar);
            break;
    }
    const auto [lower, upper] = yDomain();
    // A gap or a negative value counts as 0, so the label then sits above the zero line instead of
    // following a bar downwards.
    const double value = *hovered < values.size() ? std::max(values[*hovered].value_or(0), 0.0) : 0;
    // A domain without extent would divide by zero, so the label then starts from the bottom edge.
    const double y = upper > lower ? bounds.bottom() - (value - lower) / (upper - lower) * bounds.height()
                                   : bounds.bottom();
    // Kept inside the chart: it shifts left at the right edge and down at the top.
    return QRectF(std::max(bounds.left(), std::min(left, bounds.right() - width)),
                  std::max(bounds.top(), y - 4 - height), width, height);
}

bool HighlightSparkline::draws(HighlightCard::ChartStyle style) {
    switch (style) {
        case HighlightCard::ChartStyle::bars:
        case HighlightCard::ChartStyle::line:
            return true;
        case HighlightCard::ChartStyle::none:
            return false;
    }
    return false;
}

double HighlightSparkline::y(const QRectF& bounds, double v) const {
    const auto [lower, upper] = yDomain();
    // Painter y grows downwards, hence the subtraction: on a domain of 0 to 8 and a height of 40,
    // the value 2 lies 10 above the bottom.
    return bounds.bottom() - (v - lower) / (upper - lower) * bounds.height();
}

void HighlightSparkline::paintLine(QPainter& p, const QRectF& bounds) const {
    const QColor lineColor = withAlpha(tint, hovered ? 0.5 : 0.75);
    // Each unbroken run of values becomes its own polyline, so no segment bridges a gap. A run's
    // points hold the index as x and the value as y.
    for (const QList<QPointF>& run : AxisTicks::valueRuns(values)) {
        QPolygonF line;
        for (const QPointF& point : run) line.append(QPointF(x(bounds, point.x()), y(bounds, point.y())));
        ChartCanvas::drawSeriesLine(p, line, lineColor, 1.5);
    }
    // Hovering a gap draws no dot, though its label can still appear.
    if (hovered && *hovered >= 0 && *hovered < values.size() && values[*hovered])
        ChartCanvas::drawDot(p, QPointF(x(bounds, *hovered), y(bounds, *values[*hovered])), std::sqrt(30.0),
                             tint);
}

void HighlightSparkline::paintBars(QPainter& p, const QRectF& bounds) const {
    p.setPen(Qt::NoPen);
    // Bars span from the zero line to their value, so negative ones hang below it. The min and max
    // in the rectangle keep its height positive in both cases.
    const double base = y(bounds, 0);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values[i]) continue;
        const double alpha = !hovered ? 0.75 : (*hovered == i ? 1.0 : 0.3);
        const double top = y(bounds, *values[i]);
        p.setBrush(withAlpha(tint, alpha));
        p.drawRect(QRectF(QPointF(x(bounds, double(i) - kHalfBar), std::min(top, base)),
                          QPointF(x(bounds, double(i) + kHalfBar), std::max(top, base))));
    }
}

void HighlightSparkline::paint(QPainter& p, const QRectF& bounds, const ChartStyle& chartStyle) const {
    if (!draws(style)) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (style) {
        case HighlightCard::ChartStyle::bars:
            paintBars(p, bounds);
            break;
        case HighlightCard::ChartStyle::line:
            paintLine(p, bounds);
            break;
        case HighlightCard::ChartStyle::none:
            break;
    }
    // Drawn last so that it covers the chart. A returned rectangle also proves that the hovered
    // index is valid for the labels.
    if (const auto rect = labelRect(bounds)) {
        const SparklineLabel& label = labels[*hovered];
        p.setBrush(chartStyle.background);
        p.setPen(QPen(withAlpha(chartStyle.secondaryLabel, 0.35), 1));
        // The half-point inset keeps the 1-wide border inside the rectangle.
        p.drawRoundedRect(rect->adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const QFontMetricsF metrics(labelFont());
        p.setFont(labelFont());
        p.setPen(chartStyle.label);
        const QRectF inner = rect->adjusted(6, 1, -6, -1);
        p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, label.value);
        p.setPen(chartStyle.secondaryLabel);
        p.drawText(inner.adjusted(metrics.horizontalAdvance(label.value) + 6, 0, 0, 0),
                   Qt::AlignLeft | Qt::AlignVCenter, label.date);
    }
    p.restore();
}

SparklineView::SparklineView(QWidget* parent) : QWidget(parent) {
    markDecorative(this);
    // The mouse passes through to the widget beneath, so the hovered index has to come from
    // outside, as part of the sparkline.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SparklineView::setSparkline(HighlightSparkline sparkline) {
    m_sparkline = std::move(sparkline);
    // Part of the cache key in paintEvent(): without a new number, changed values or a changed
    // hover would leave the key as it was.
    ++m_version;
    update();
}

void SparklineView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ChartStyle style = ChartStyle::of(this);
    m_layer.draw(p, size(), QStringLiteral("%1|%2").arg(m_version).arg(int(style.appearance)),
                 [&](QPainter& layer, QImage&) { m_sparkline.paint(layer, QRectF(rect()), style); });
}

}  // namespace orv
