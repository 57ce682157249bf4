/*
 * Draws a breakdown model in two passes: a base of value axis, stacked bands, event marks and
 * bucket axis, and an overlay of drag selection, hover rule and tooltip. frame() computes the
 * geometry for both passes and for the widget's plotRect(), so the plot area the widget reports
 * matches what is painted. The widget draws the base through a layer cache and paints the overlay
 * on top, so hovering does not call for new bands. Each setModel() raises a version number that
 * goes into the cache key.
 */
#include "app/Views/Charts/StackedChartView.h"

#include <QPainterPath>
#include <array>

#include "app/Views/Common/EventColors.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

const std::array<QColor, BreakdownChartModel::paletteSize>& categoryPalette() {
    static const std::array<QColor, BreakdownChartModel::paletteSize> palette = {
        QColor::fromRgbF(0.2f, 0.47f, 0.96f),  QColor::fromRgbF(0.34f, 0.72f, 0.42f),
        QColor::fromRgbF(0.95f, 0.61f, 0.13f), QColor::fromRgbF(0.6f, 0.35f, 0.85f),
        QColor::fromRgbF(0.9f, 0.3f, 0.42f),   QColor::fromRgbF(0.15f, 0.68f, 0.72f),
        QColor::fromRgbF(0.85f, 0.45f, 0.72f), QColor::fromRgbF(0.55f, 0.55f, 0.2f),
    };
    return palette;
}

QFont axisFont() {
    return uiFont(11);
}

QFont bucketFont() {
    return uiFont(10);
}

}  // namespace

const QColor& StackedChartPainter::otherCategoryColor() {
    static const QColor grey = QColor::fromRgbF(0.62f, 0.62f, 0.62f);
    return grey;
}

QColor StackedChartPainter::categoryColor(const BreakdownSeries::Category& category) {
    if (const auto slot = BreakdownChartModel::colorSlot(category)) return categoryPalette()[size_t(*slot)];
    return otherCategoryColor();
}

ChartCanvas::Frame StackedChartPainter::frame(const QRectF& bounds, const BreakdownChartModel& model) {
    QStringList yLabels;
    // The labels and fonts here have to be the ones paintBase() draws, since the frame is laid out
    // from them and the painted text has to fit it.
    for (double tick : model.yTicks())
        yLabels.append(BreakdownChartModel::axisText(tick, model.kind, model.currency));
    QStringList xLabels;
    for (int i : model.xAxisIndices()) xLabels.append(model.result.buckets[i].axisLabel);
    return ChartCanvas::frame(bounds, model.bucketCount(), model.yDomain(), yLabels, axisFont(), xLabels,
                              bucketFont(), model.events.isEmpty() ? 0 : 20);
}

TooltipBox StackedChartPainter::tooltip(const BreakdownChartModel& model, int bucket,
                                        const ChartStyle& style) {
    TooltipBox box;
    // Cells carry a category ID rather than the category, so colours are looked up by ID, with
    // grey for an ID that is not among the categories.
    QMap<QString, QColor> colors;
    for (const auto& category : model.result.categories) colors.insert(category.id, categoryColor(category));
    TooltipRow title;
    title.text = model.result.buckets[bucket].label;
    title.font = uiFont(11, QFont::DemiBold);
    title.color = style.label;
    box.rows.append(title);
    const auto entry = [&](const QString& text, double value, QFont font, QFont figureFont) {
        TooltipRow row;
        row.kind = TooltipRow::Kind::entry;
        row.text = text;
        row.font = font;
        row.color = style.label;
        row.figure = BreakdownChartModel::figureText(value, model.kind, model.currency);
        row.figureFont = figureFont;
        row.figureColor = style.label;
        return row;
    };
    for (const BreakdownSeries::Cell& cell : model.tooltipCells(bucket)) {
        TooltipRow row = entry(cell.categoryDisplay, cell.value, uiFont(10.5), uiFont(10.5, QFont::Medium));
        row.dot = colors.value(cell.categoryID, otherCategoryColor());
        box.rows.append(row);
    }
    TooltipRow divider;
    divider.kind = TooltipRow::Kind::divider;
    box.rows.append(divider);
    box.rows.append(entry(QStringLiteral("Total"), model.result.buckets[bucket].total,
                          uiFont(10.5, QFont::DemiBold), uiFont(10.5, QFont::DemiBold)));
    if (const auto mark = model.markAt(bucket)) {
        box.rows.append(divider);
        for (const TooltipRow& row : ChartCanvas::eventRows(*mark, 10.5, 12, style)) box.rows.append(row);
    }
    return box;
}

void StackedChartPainter::paint(QPainter& p, const QRectF& bounds, const BreakdownChartModel& model,
                                const ChartStyle& style, const std::optional<QRectF>& selection) {
    paintBase(p, bounds, model, style);
    paintOverlay(p, bounds, model, style, selection);
}

void StackedChartPainter::paintBase(QPainter& p, const QRectF& bounds, const BreakdownChartModel& model,
                                    const ChartStyle& style) {
    const ChartCanvas::Frame f = frame(bounds, model);
    ChartCanvas::drawValueAxis(
        p, f, model.yTicks(),
        [&](double v) { return BreakdownChartModel::axisText(v, model.kind, model.currency); }, axisFont(),
        style);

    // Bands: positive values stack upwards from 0 and negative ones downwards, in category order.
    const int buckets = model.bucketCount();
    const int categories = int(model.result.categories.size());
    // Running stack heights per bucket. Values 3, -2 and 4 in one bucket give bands from 0 to 3, 0
    // to -2 and 3 to 7, leaving up at 7 and down at -2. A zero counts as positive and gives a band
    // of no height there.
    QList<double> up(buckets, 0.0);
    QList<double> down(buckets, 0.0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int c = 0; c < categories; ++c) {
        QPolygonF band;
        band.reserve(2 * buckets);
        QList<double> lower(buckets);
        for (int b = 0; b < buckets; ++b) {
            const double v = model.cellValue(b, c);
            QList<double>& stack = v >= 0 ? up : down;
            // The lower edge has to be taken before the value is added, as it is where the
            // previous band of that sign ended.
            lower[b] = stack[b];
            stack[b] += v;
            band.append(QPointF(f.x(b), f.y(stack[b])));
        }
        // The first edge ran left to right; this one comes back right to left, so that the two
        // join into one outline.
        for (int b = buckets - 1; b >= 0; --b) band.append(QPointF(f.x(b), f.y(lower[b])));
        // With a single bucket the band has no width, so nothing is drawn for it.
        if (buckets >= 2) {
            p.setBrush(categoryColor(model.result.categories[c]));
            p.drawPolygon(band);
        }
    }
    p.restore();

    ChartCanvas::drawEventRules(p, f, model.events, style);
    ChartCanvas::drawEventTags(p, f, model.events, model.chartWidth, style);
    ChartCanvas::drawBucketAxis(
        p, f, model.xAxisIndices(), [&](int i) { return model.result.buckets[i].axisLabel; }, bucketFont(),
        style);
}

void StackedChartPainter::paintOverlay(QPainter& p, const QRectF& bounds, const BreakdownChartModel& model,
                                       const ChartStyle& style, const std::optional<QRectF>& selection) {
    const ChartCanvas::Frame f = frame(bounds, model);
    if (selection) ChartCanvas::drawSelectionBand(p, *selection, style);
    // tooltip() indexes the buckets unchecked, so a bucket must pass isHoverable() before its rule
    // and tooltip are drawn.
    if (model.hoveredBucket && model.isHoverable(*model.hoveredBucket)) {
        const int b = *model.hoveredBucket;
        ChartCanvas::drawHoverRule(p, f, b, 0.4);
        const TooltipBox box = tooltip(model, b, style);
        ChartCanvas::drawTooltip(p, box, QPointF(f.x(b), f.plot.top() + 6 + box.size().height()), 6, bounds,
                                 style);
    }
}

StackedChartView::StackedChartView(QWidget* parent) : BucketChartView(parent) {}

void StackedChartView::setModel(BreakdownChartModel model) {
    // The view owns the chart width and the hovered bucket, so both are carried into the new model
    // before it replaces the old one; a caller's values for them are dropped.
    model.chartWidth = m_model.chartWidth;
    model.hoveredBucket = hoveredIndex();
    m_model = std::move(model);
    ++m_version;
    setAccessibleDescription(m_model.accessibleDescription());
    contentChanged();
}

void StackedChartView::setMetricTitle(const QString& title) {
    setAccessibleName(title + QStringLiteral(" breakdown chart"));
}

QSize StackedChartView::minimumSizeHint() const {
    return QSize(200, 300);
}

QRectF StackedChartView::plotRect() const {
    return StackedChartPainter::frame(QRectF(rect()), m_model).plot;
}

std::optional<std::pair<QString, QString>> StackedChartView::days(int first, int last) const {
    const auto& buckets = m_model.result.buckets;
    // Both indices are inclusive: buckets 2 to 4 give the start of bucket 2 and the end of bucket
    // 4. A range that is reversed or outside the buckets gives nothing.
    if (first < 0 || last >= buckets.size() || first > last) return std::nullopt;
    return std::pair{buckets[first].start, buckets[last].end};
}

void StackedChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ChartStyle style = ChartStyle::of(this);
    const QRectF bounds = QRectF(rect());
    // Version 7 in appearance 1 gives the key 7|1. Whatever paintBase() reads has to change the
    // key or the size when it changes; hovering needs neither, as only the overlay reads it.
    m_layer.draw(
        p, size(), QStringLiteral("%1|%2").arg(m_version).arg(int(style.appearance)),
        [&](QPainter& layer, QImage&) { StackedChartPainter::paintBase(layer, bounds, m_model, style); });
    StackedChartPainter::paintOverlay(p, bounds, m_model, style, interaction().selectionRect());
}

void StackedChartView::resizeEvent(QResizeEvent* event) {
    // The base drawing passes this width on for the event tags, so it is set before the base class
    // handles the resize.
    m_model.chartWidth = width();
    BucketChartView::resizeEvent(event);
}

}  // namespace orv
