/*
 * Holds the drawing pieces that charts put together: a set of colours, the tooltip box, the
 * mapping from buckets and values to points, and functions that each paint one layer. A chart
 * first computes a Frame, which reserves room for the axis labels around the plot, and passes it
 * to the axis, rule and tag functions so that they agree on positions. Layers cover one another in
 * the order they are called. The tooltip is measured from its rows by size() and painted with the
 * same row heights, so the two must change together.
 */
#include "app/Views/Charts/ChartCanvas.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/Views/Charts/EventLabelTag.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/EventColors.h"
#include "app/Views/Common/Typography.h"
#include "platform/ValueFormatting.h"

namespace orv {

// The colours are fixed for the given appearance when the style is made; after a change of
// appearance a new style is needed.
ChartStyle ChartStyle::of(Appearance appearance) {
    ChartStyle style;
    style.appearance = appearance;
    style.accent = ColorRoles::color(ColorRole::systemBlue, appearance);
    style.label = ColorRoles::color(ColorRole::label, appearance);
    style.secondaryLabel = ColorRoles::color(ColorRole::secondaryLabel, appearance);
    style.tertiaryLabel = ColorRoles::color(ColorRole::tertiaryLabel, appearance);
    style.grid = ColorRoles::color(ColorRole::separator, appearance);
    style.background = ColorRoles::color(ColorRole::windowBackground, appearance);
    return style;
}

ChartStyle ChartStyle::of(const QWidget* widget) {
    return of(ColorRoles::appearanceOf(widget));
}

// ---- tooltip box ----

namespace {

constexpr double kDividerHeight = 5;

// The height shared by size() and paint(). A row with a figure is as high as the taller of its two
// fonts, so a large figure is not cut.
double rowHeight(const TooltipRow& row) {
    if (row.kind == TooltipRow::Kind::divider) return kDividerHeight;
    double h = QFontMetricsF(row.font).height();
    if (row.kind != TooltipRow::Kind::text && !row.figure.isEmpty())
        h = std::max(h, QFontMetricsF(row.figureFont).height());
    return h;
}

// Width of the dot, the space after it and the name. The space is 5 for events and 8 otherwise, as
// in paint(): an event with a dot of 6 starts its name 11 from the left.
double leadWidth(const TooltipRow& row) {
    double w = row.dot ? row.dotSize + (row.kind == TooltipRow::Kind::event ? 5 : 8) : 0;
    if (row.kind == TooltipRow::Kind::event && row.event)
        return w + EventNameLabel::widthFor(*row.event, row.font);
    return w + QFontMetricsF(row.font).horizontalAdvance(row.text);
}

double rowWidth(const TooltipRow& row) {
    // A divider asks for no width and later stretches over whatever the other rows need.
    if (row.kind == TooltipRow::Kind::divider) return 0;
    double w = leadWidth(row);
    if (row.kind != TooltipRow::Kind::text && !row.figure.isEmpty())
        w += row.minimumGap + QFontMetricsF(row.figureFont).horizontalAdvance(row.figure);
    return w;
}

}  // namespace

QSizeF TooltipBox::size() const {
    double w = 0;
    double h = 0;
    for (const TooltipRow& row : rows) {
        w = std::max(w, rowWidth(row));
        h += rowHeight(row);
    }
    // Spacing goes between rows and not after the last: heights 15, 5 and 15 with a spacing of 4
    // make 35 + 8 = 43 before the padding. Without rows just the padding remains.
    if (!rows.isEmpty()) h += spacing * double(rows.size() - 1);
    return QSizeF(std::ceil(w + 2 * padX), std::ceil(h + 2 * padY));
}

void TooltipBox::paint(QPainter& p, QPointF origin, const ChartStyle& style) const {
    const QRectF box(origin, size());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A soft shadow, one point down: three widening rings that fade out.
    for (int ring = 3; ring >= 1; --ring) {
        // The alphas come out as 11, 15 and 22 from the outermost ring to the innermost. The rings
        // overlap, so the shadow is darkest next to the box. It reaches up to 4 units beyond
        // size(), which doesn't count it.
        p.setBrush(QColor(0, 0, 0, int(255 * 0.18 / (ring + 1))));
        p.drawRoundedRect(box.translated(0, 1).adjusted(-ring, -ring, ring, ring), radius + ring,
                          radius + ring);
    }
    p.setBrush(style.background);
    p.drawRoundedRect(box, radius, radius);

    double y = box.top() + padY;
    const double innerLeft = box.left() + padX;
    const double innerRight = box.right() - padX;
    for (const TooltipRow& row : rows) {
        const double h = rowHeight(row);
        if (row.kind == TooltipRow::Kind::divider) {
            p.fillRect(QRectF(innerLeft, y + h / 2 - 0.5, innerRight - innerLeft, 1), style.grid);
            y += h + spacing;
            continue;
        }
        double x = innerLeft;
        if (row.dot) {
            p.setPen(Qt::NoPen);
            p.setBrush(*row.dot);
            p.drawEllipse(QRectF(x, y + (h - row.dotSize) / 2, row.dotSize, row.dotSize));
            x += row.dotSize + (row.kind == TooltipRow::Kind::event ? 5 : 8);
        }
        const double figureWidth =
            row.figure.isEmpty() ? 0 : QFontMetricsF(row.figureFont).horizontalAdvance(row.figure);
        const double textRight =
            row.figure.isEmpty() ? innerRight : innerRight - figureWidth - row.minimumGap;
        // The name gets what the figure and its minimum gap leave over, and a width of 0 rather
        // than a negative one when they take everything.
        const QRectF textRect(x, y, std::max(0.0, textRight - x), h);
        if (row.kind == TooltipRow::Kind::event && row.event) {
            EventNameLabel::paint(p, textRect.toAlignedRect(), *row.event, row.font, row.color);
        } else {
            // The text is elided against one unit more than the space it has, so that rounding
            // doesn't shorten a name that fits exactly.
            p.setFont(row.font);
            p.setPen(row.color);
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(row.font).elidedText(row.text, Qt::ElideRight, textRect.width() + 1));
        }
        if (!row.figure.isEmpty()) {
            p.setFont(row.figureFont);
            p.setPen(row.figureColor);
            p.drawText(QRectF(innerRight - figureWidth - 1, y, figureWidth + 2, h),
                       Qt::AlignRight | Qt::AlignVCenter, row.figure);
        }
        y += h + spacing;
    }
    p.restore();
}

// ---- frame and axes ----

double ChartCanvas::Frame::x(double index) const {
    // The half step puts the point in the middle of its bucket: with the plot starting at 40 and a
    // pitch of 10, bucket 0 is at 45 and bucket 3 at 75.
    return plot.left() + (index + 0.5) * pitch();
}

double ChartCanvas::Frame::y(double value) const {
    const double span = upper - lower;
    // An empty or reversed domain, or one that is not a number, puts every value on the baseline
    // instead of dividing by it.
    if (!(span > 0)) return plot.bottom();
    // Larger values lie higher, so the share is taken off the bottom: 50 in a domain of 0 to 200
    // on a plot 100 high is 25 above it. Values outside the domain land outside the plot.
    return plot.bottom() - (value - lower) / span * plot.height();
}

ChartCanvas::Frame ChartCanvas::frame(const QRectF& bounds, int count, std::pair<double, double> domain,
                                      const QStringList& yLabels, const QFont& yFont,
                                      const QStringList& xLabels, const QFont& xFont, double topPadding) {
    const QFontMetricsF yMetrics(yFont);
    const QFontMetricsF xMetrics(xFont);
    double labelWidth = 0;
    for (const QString& text : yLabels) labelWidth = std::max(labelWidth, yMetrics.horizontalAdvance(text));
    // Bucket labels may have several lines; the one with the most decides the room below the plot.
    int lines = 1;
    for (const QString& text : xLabels) lines = std::max(lines, int(text.count(u'\n')) + 1);
    Frame f;
    f.bounds = bounds;
    f.count = count;
    f.lower = domain.first;
    f.upper = domain.second;
    // The left margin is the widest value label and 6 more: 31.2 gives 32 + 6 = 38. The top adds
    // half a label's height, because value labels are centred on their ticks and the highest one
    // may stick out above the plot. Two label lines of 14 take 2 * 14 + 4 = 32 at the bottom.
    f.plot = bounds.adjusted(std::ceil(labelWidth) + 6, topPadding + std::ceil(yMetrics.height() / 2), -2,
                             -(lines * xMetrics.lineSpacing() + 4));
    // Bounds too small for the margins would give a zero or negative size; a minimum of 1 keeps
    // the plot usable for the mapping.
    if (f.plot.width() < 1) f.plot.setWidth(1);
    if (f.plot.height() < 1) f.plot.setHeight(1);
    return f;
}

void ChartCanvas::drawValueAxis(QPainter& p, const Frame& f, const QList<double>& ticks,
                                const std::function<QString(double)>& text, const QFont& font,
                                const ChartStyle& style) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen gridPen(style.grid);
    // Width 0 is Qt's cosmetic pen, one device pixel at any scale.
    gridPen.setWidthF(0);
    p.setPen(gridPen);
    for (double tick : ticks) {
        // Places the line on the middle of a pixel row so that it stays sharp: 80.3 becomes 80.5.
        // The labels below use the unrounded position.
        const double y = std::round(f.y(tick)) + 0.5;
        p.drawLine(QPointF(f.plot.left(), y), QPointF(f.plot.right(), y));
    }
    p.setFont(font);
    p.setPen(style.secondaryLabel);
    const double h = QFontMetricsF(font).height();
    for (double tick : ticks)
        p.drawText(QRectF(f.bounds.left(), f.y(tick) - h / 2, f.plot.left() - f.bounds.left() - 5, h),
                   Qt::AlignRight | Qt::AlignVCenter, text(tick));
    p.restore();
}

void ChartCanvas::drawBucketAxis(QPainter& p, const Frame& f, const QList<int>& indices,
                                 const std::function<QString(int)>& text, const QFont& font,
                                 const ChartStyle& style) {
    p.save();
    p.setFont(font);
    p.setPen(style.secondaryLabel);
    const QFontMetricsF metrics(font);
    struct Placed {
        QString text;
        double left;
        double width;
    };
    QList<Placed> placed;
    for (int i : indices) {
        const QString label = text(i);
        if (label.isEmpty()) continue;
        double w = 0;
        for (const QString& line : label.split(u'\n')) w = std::max(w, metrics.horizontalAdvance(line));
        w = std::ceil(w) + 2;
        // Centres the label on its bucket, then pushes it back inside the bounds: 40 wide around
        // 290 in bounds of 0 to 300 starts at 260 and not 270. The left limit is applied last, so
        // a label wider than the chart starts at its left side.
        const double left = std::max(f.bounds.left(), std::min(f.x(i) - w / 2, f.bounds.right() - w));
        placed.append({label, left, w});
    }
    // A narrow chart has no room for every label: one that would run into the label before it is left
    // out, and the last label (the range's end) keeps its place over the one before it.
    constexpr double gap = 4;
    QList<Placed> shown;
    for (qsizetype k = 0; k < placed.size(); ++k) {
        const Placed& label = placed[k];
        const bool last = k + 1 == placed.size() && k > 0;
        // Labels 40 wide at 0, 50 and 80: the second fits, as 0 + 40 + 4 is not past 50. The last
        // collides with it (94 is past 80), so the second goes and the last stays beside the
        // first. The first label is never removed here; if the last runs into that one, the check
        // below leaves the last out.
        while (last && !shown.isEmpty() && shown.size() > 1 &&
               shown.last().left + shown.last().width + gap > label.left)
            shown.removeLast();
        if (!shown.isEmpty() && shown.last().left + shown.last().width + gap > label.left) continue;
        shown.append(label);
    }
    for (const Placed& label : shown)
        p.drawText(
            QRectF(label.left, f.plot.bottom() + 3, label.width, f.bounds.bottom() - f.plot.bottom() - 3),
            Qt::AlignHCenter | Qt::AlignTop, label.text);
    p.restore();
}

void ChartCanvas::drawEventRules(QPainter& p, const Frame& f, const QList<GraphEventMark>& marks,
                                 const ChartStyle& style) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const GraphEventMark& mark : marks) {
        // One rule stands for all events of its bucket and takes the colour of the first; a mark
        // without events gets the colour of `other`.
        QColor color = eventTypeColor(mark.events.isEmpty() ? EventType::other : mark.events.first().type,
                                      style.appearance);
        color.setAlphaF(0.7f);
        QPen pen(color, 1, Qt::CustomDashLine);
        pen.setDashPattern({3, 3});
        p.setPen(pen);
        const double x = std::round(f.x(mark.index)) + 0.5;
        p.drawLine(QPointF(x, f.plot.top()), QPointF(x, f.plot.bottom()));
    }
    p.restore();
}

void ChartCanvas::drawEventTags(QPainter& p, const Frame& f, const QList<GraphEventMark>& marks,
                                double chartWidth, const ChartStyle& style) {
    // Sizes and places each tag 3 above the plot: with the plot's top at 30 and a tag 16 high, it
    // starts at 11. Nothing here holds a tag below the top of the bounds, so that room has to come
    // from the topPadding given to frame().
    for (const GraphEventLabel& label : GraphEventLabel::layout(marks, f.count, chartWidth)) {
        const QSize size = EventLabelTag::sizeFor(label);
        // Inside the chart's sides; a tag wider than the chart starts at its leading side.
        const double left = std::max(f.bounds.left(), std::min(f.x(label.index) - size.width() / 2.0,
                                                               f.bounds.right() - size.width()));
        EventLabelTag::paint(
            p, QRect(QPoint(int(std::round(left)), int(std::round(f.plot.top() - 3 - size.height()))), size),
            label, style.appearance);
    }
}

void ChartCanvas::drawHoverRule(QPainter& p, const Frame& f, int index, double opacity) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor::fromRgbF(0.5f, 0.5f, 0.5f, float(opacity)), 1, Qt::CustomDashLine);
    pen.setDashPattern({4, 3});
    p.setPen(pen);
    const double x = std::round(f.x(index)) + 0.5;
    p.drawLine(QPointF(x, f.plot.top()), QPointF(x, f.plot.bottom()));
    p.restore();
}

void ChartCanvas::drawSelectionBand(QPainter& p, const QRectF& band, const ChartStyle& style) {
    QColor fill = style.accent;
    fill.setAlphaF(0.14f);
    QColor edge = style.accent;
    edge.setAlphaF(0.55f);
    p.fillRect(band, fill);
    // Both edges lie inside the band, so it covers exactly the rectangle it was given.
    p.fillRect(QRectF(band.left(), band.top(), 1, band.height()), edge);
    p.fillRect(QRectF(band.right() - 1, band.top(), 1, band.height()), edge);
}

void ChartCanvas::drawSeriesLine(QPainter& p, const QPolygonF& points, const QColor& color, double width) {
    if (points.size() < 2) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Runs share their end points; the round caps there make the same joint a round join would.
    constexpr qsizetype run = 16;
    // Each run draws up to 17 points, the last of which begins the next run. Forty points give 0
    // to 16, 16 to 32 and 32 to 39. The loop's condition guarantees at least two points per run,
    // so 33 points end after the second.
    for (qsizetype start = 0; start + 1 < points.size(); start += run)
        p.drawPolyline(points.constData() + start, int(std::min(run + 1, points.size() - start)));
    p.restore();
}

void ChartCanvas::drawTooltip(QPainter& p, const TooltipBox& box, QPointF anchor, double gap,
                              const QRectF& bounds, const ChartStyle& style) {
    const QSizeF size = box.size();
    // Centred on the anchor, then kept inside the bounds: 120 wide around 280 in bounds of 0 to
    // 300 moves from 220 to 180. The inner max keeps the upper limit from falling below the lower
    // one, which std::clamp requires, when the box is larger than the bounds.
    const double left = std::clamp(anchor.x() - size.width() / 2, bounds.left(),
                                   std::max(bounds.left(), bounds.right() - size.width()));
    // The box sits `gap` above the anchor. Near the top it is pushed down instead and may then
    // cover the anchor.
    const double top = std::clamp(anchor.y() - gap - size.height(), bounds.top(),
                                  std::max(bounds.top(), bounds.bottom() - size.height()));
    box.paint(p, QPointF(std::round(left), std::round(top)), style);
}

QList<TooltipRow> ChartCanvas::eventRows(const GraphEventMark& mark, double nameSize, double minimumGap,
                                         const ChartStyle& style) {
    QList<TooltipRow> rows;
    for (const AppEvent& event : mark.events) {
        TooltipRow row;
        row.kind = TooltipRow::Kind::event;
        // Names of event rows are measured and painted from the event itself, so row.text stays
        // unset. The day goes into the figure and lines up at the right.
        row.event = event;
        row.font = uiFont(nameSize);
        row.color = style.label;
        row.dot = eventTypeColor(event.type, style.appearance);
        row.dotSize = 6;
        row.figure = shortDayLabel(event.date);
        row.figureFont = uiFont(10);
        row.figureColor = style.secondaryLabel;
        row.minimumGap = minimumGap;
        rows.append(row);
    }
    return rows;
}

void ChartCanvas::drawDot(QPainter& p, QPointF centre, double diameter, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, diameter / 2, diameter / 2);
    p.restore();
}

void ChartCanvas::drawTintedPanel(QPainter& p, const QRectF& rect, double radius, const QColor& tint,
                                  double fillOpacity, double edgeOpacity) {
    QColor fill = tint;
    fill.setAlphaF(float(fillOpacity));
    QColor edge = tint;
    edge.setAlphaF(float(edgeOpacity));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    // The inset of 0.5 keeps the 1 wide edge inside `rect`.
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

void ChartCanvas::drawPlaceholder(QPainter& p, const QRectF& bounds, const QString& text,
                                  const ChartStyle& style) {
    p.save();
    p.setFont(uiFont(13));
    p.setPen(style.secondaryLabel);
    p.drawText(bounds, Qt::AlignCenter, text);
    p.restore();
}

}  // namespace orv
