/*
 * Draws a metric model in two passes, a base that stays put under the pointer and an overlay for
 * the drag band and hover marks. Both passes and plotRect take their geometry from the same
 * frame(), which keeps marks, line and pointer area aligned as long as they get the same bounds
 * and model. MetricChartView caches the base in m_layer and paints the overlay over it on each
 * paint event. setModel replaces the content but keeps the width and hover that belong to the
 * widget.
 */
#include "app/Views/Charts/MetricChartView.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <cmath>

#include "app/Views/Charts/SeriesRaster.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

QFont yFont(const MetricChartModel& model) {
    return uiFont(model.full ? 11 : 9.5);
}

QFont xFont(const MetricChartModel& model) {
    return uiFont(model.full ? 10 : 9);
}

// Point marks are sized by area, as square points: symbol size 26 is about 5 points across.
double diameterOf(double symbolSize) {
    return std::sqrt(symbolSize);
}

}  // namespace

// Formats the axis labels first, because ChartCanvas::frame takes their texts and fonts along with
// the bucket count and value domain. The fonts have to be the ones paintBase later draws with.
ChartCanvas::Frame MetricChartPainter::frame(const QRectF& bounds, const MetricChartModel& model) {
    QStringList yLabels;
    for (double tick : model.yTicks()) yLabels.append(model.axisLabel(tick));
    QStringList xLabels;
    for (int i : model.xAxisIndices()) xLabels.append(model.xAxisLabel(i));
    return ChartCanvas::frame(bounds, int(model.series.size()), model.yDomain(), yLabels, yFont(model),
                              xLabels, xFont(model),
                              model.hasTopPadding() ? MetricChartModel::topPadding : 0);
}

TooltipBox MetricChartPainter::tooltip(const MetricChartModel& model,
                                       const MetricChartModel::SeriesPoint& point, const ChartStyle& style) {
    TooltipBox box;
    box.spacing = 1;
    box.padX = 8;
    box.padY = 5;
    box.radius = 6;
    TooltipRow value;
    value.text = model.valueText(point);
    value.font = uiFont(12.5, QFont::DemiBold);
    value.color = style.label;
    TooltipRow range;
    range.text = point.range;
    range.font = uiFont(10);
    range.color = style.secondaryLabel;
    box.rows = {value, range};
    if (const auto mark = model.markAt(point.index)) {
        TooltipRow divider;
        divider.kind = TooltipRow::Kind::divider;
        box.rows.append(divider);
        for (TooltipRow row : ChartCanvas::eventRows(*mark, 10.5, 5, style)) box.rows.append(row);
    }
    return box;
}

void MetricChartPainter::paint(QPainter& p, const QRectF& bounds, const MetricChartModel& model,
                               const ChartStyle& style, const std::optional<QRectF>& selection) {
    paintBase(p, bounds, model, style);
    paintOverlay(p, bounds, model, style, selection);
}

void MetricChartPainter::paintBase(QPainter& p, const QRectF& bounds, const MetricChartModel& model,
                                   const ChartStyle& style, QImage* layer) {
    if (!model.hasValues()) {
        ChartCanvas::drawPlaceholder(p, bounds, QStringLiteral("no data in range"), style);
        return;
    }
    const ChartCanvas::Frame f = frame(bounds, model);
    ChartCanvas::drawValueAxis(
        p, f, model.yTicks(), [&](double v) { return model.axisLabel(v); }, yFont(model), style);

    const QList<QList<QPointF>> segments = model.segments();
    QList<QPolygonF> lines;
    for (const QList<QPointF>& segment : segments) {
        // Segment points hold a bucket index and a value; the frame turns them into positions
        // inside bounds. Segments stay separate polygons, so the gap between two of them is not
        // bridged.
        QPolygonF line;
        line.reserve(segment.size());
        for (const QPointF& point : segment) line.append(QPointF(f.x(point.x()), f.y(point.y())));
        lines.append(line);
    }
    const bool shaded = model.full && model.kind != MetricKind::rate;
    QColor top = style.accent;
    top.setAlphaF(0.22f);
    QColor bottom = style.accent;
    bottom.setAlphaF(0.02f);
    // The area closes at the zero line, held inside the plot when zero lies outside it. With a
    // plot from 20 to 220 and f.y(0) at 420, base becomes 220.
    const double base = std::clamp(f.y(0), f.plot.top(), f.plot.bottom());
    if (layer) {
        // The raster and painter branches have to agree on colours, baseline and line width, or a
        // cached chart would look different from one drawn by paint().
        std::optional<SeriesRaster::Area> area;
        if (shaded) area = SeriesRaster::Area{base, f.plot.top(), f.plot.bottom(), top, bottom};
        SeriesRaster::draw(*layer, lines, area, style.accent, 2);
    } else {
        if (shaded) {
            QLinearGradient gradient(0, f.plot.top(), 0, f.plot.bottom());
            gradient.setColorAt(0, top);
            gradient.setColorAt(1, bottom);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(gradient);
            for (const QPolygonF& line : lines) {
                if (line.size() < 2) continue;
                // The polygon runs along the line and back on the baseline: points (10,50) and
                // (30,40) with base 100 add (30,100) and (10,100).
                QPolygonF area = line;
                area.append(QPointF(line.last().x(), base));
                area.append(QPointF(line.first().x(), base));
                p.drawPolygon(area);
            }
            p.restore();
        }
        for (const QPolygonF& line : lines) ChartCanvas::drawSeriesLine(p, line, style.accent, 2);
    }
    if (!model.full)
        for (const QPolygonF& line : lines)
            for (const QPointF& point : line) ChartCanvas::drawDot(p, point, diameterOf(26), style.accent);

    if (model.full) {
        ChartCanvas::drawEventRules(p, f, model.events, style);
        ChartCanvas::drawEventTags(p, f, model.events, model.chartWidth, style);
    }
    ChartCanvas::drawBucketAxis(
        p, f, model.xAxisIndices(), [&](int i) { return model.xAxisLabel(i); }, xFont(model), style);
}

void MetricChartPainter::paintOverlay(QPainter& p, const QRectF& bounds, const MetricChartModel& model,
                                      const ChartStyle& style, const std::optional<QRectF>& selection) {
    if (!model.hasValues()) return;
    if (selection) ChartCanvas::drawSelectionBand(p, *selection, style);
    const auto point = model.hoveredPoint();
    if (!point) return;
    const ChartCanvas::Frame f = frame(bounds, model);
    ChartCanvas::drawHoverRule(p, f, point->index, 0.35);
    const QPointF at(f.x(point->index), f.y(*point->value));
    ChartCanvas::drawDot(p, at, diameterOf(95), style.accent);
    // The tooltip offset is measured from the dot's centre: half of the 9.7 diameter plus 6, about
    // 10.9, leaves 6 beyond the dot's edge.
    ChartCanvas::drawTooltip(p, tooltip(model, *point, style), at, 6 + diameterOf(95) / 2, bounds, style);
}

MetricChartView::MetricChartView(QWidget* parent) : BucketChartView(parent) {}

void MetricChartView::setModel(MetricChartModel model) {
    // Width and hover are taken from the widget's own state before m_model is overwritten, so the
    // caller's values for them are ignored.
    model.chartWidth = m_model.chartWidth;
    model.hoveredIndex = hoveredIndex();
    m_model = std::move(model);
    // The version is part of the cache key in paintEvent; without this step the key would not tell
    // the new model from the old one.
    ++m_version;
    setAccessibleDescription(m_model.accessibleDescription());
    contentChanged();
}

void MetricChartView::setMetricTitle(const QString& title) {
    setAccessibleName(MetricChartModel::accessibleName(title));
}

QSize MetricChartView::minimumSizeHint() const {
    return QSize(200, m_model.full ? 300 : 120);
}

QRectF MetricChartView::plotRect() const {
    return m_model.hasValues() ? MetricChartPainter::frame(QRectF(rect()), m_model).plot : QRectF();
}

// Both indices are inclusive: 2 and 4 give the start of bucket 2 and the end of bucket 4. Out of
// range or reversed indices give nothing, as does an empty series.
std::optional<std::pair<QString, QString>> MetricChartView::days(int first, int last) const {
    if (first < 0 || last >= m_model.series.size() || first > last) return std::nullopt;
    return std::pair{m_model.series[first].start, m_model.series[last].end};
}

void MetricChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ChartStyle style = ChartStyle::of(this);
    const QRectF bounds = QRectF(rect());
    // The key holds the model version and the appearance, and the size is passed beside it. Hover
    // and drag change none of these, so they repaint over the cached base. Anything new that
    // paintBase depends on has to change one of them.
    m_layer.draw(p, size(), QStringLiteral("%1|%2").arg(m_version).arg(int(style.appearance)),
                 [&](QPainter& layer, QImage& image) {
                     MetricChartPainter::paintBase(layer, bounds, m_model, style,
                                                   image.isNull() ? nullptr : &image);
                 });
    MetricChartPainter::paintOverlay(p, bounds, m_model, style, interaction().selectionRect());
}

void MetricChartView::resizeEvent(QResizeEvent* event) {
    // Event tags are laid out with chartWidth, so it must match the new width before the next
    // paint.
    m_model.chartWidth = width();
    BucketChartView::resizeEvent(event);
}

}  // namespace orv
