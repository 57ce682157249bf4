#pragma once
// A metric split by a dimension as stacked bands, one per category, over time buckets.
// StackedChartPainter draws a BreakdownChartModel into any rectangle: the value grid and labels, the
// bands (the largest category at the bottom, the folded "Other" on top, each in its category colour),
// the dashed event rules with their tags, and the hovered bucket's rule with a tooltip of its largest
// categories, the bucket total and its events. StackedChartView is the thin widget around it.
//
// Category colours: eight fixed sRGB colours by colour index (the ninth category repeats the first),
// grey (white level 0.62) for the folded category; the same in light and dark.
//
// Main thread.
#include <QColor>

#include "app/Models/Charts/BreakdownChartModel.h"
#include "app/Views/Charts/BucketChartView.h"
#include "app/Views/Charts/ChartCanvas.h"
#include "app/Views/Common/LayerCache.h"

namespace orv {

class StackedChartPainter {
public:
    StackedChartPainter() = delete;

    static QColor categoryColor(const BreakdownSeries::Category& category);
    static const QColor& otherCategoryColor();
    static ChartCanvas::Frame frame(const QRectF& bounds, const BreakdownChartModel& model);
    static void paint(QPainter& painter, const QRectF& bounds, const BreakdownChartModel& model,
                      const ChartStyle& style, const std::optional<QRectF>& selection = std::nullopt);
    // Axes, bands and events; and the drag band with the hovered bucket's rule and tooltip.
    static void paintBase(QPainter& painter, const QRectF& bounds, const BreakdownChartModel& model,
                          const ChartStyle& style);
    static void paintOverlay(QPainter& painter, const QRectF& bounds, const BreakdownChartModel& model,
                             const ChartStyle& style, const std::optional<QRectF>& selection);
    static TooltipBox tooltip(const BreakdownChartModel& model, int bucket, const ChartStyle& style);
};

class StackedChartView : public BucketChartView {
    Q_OBJECT
public:
    explicit StackedChartView(QWidget* parent = nullptr);

    void setModel(BreakdownChartModel model);
    const BreakdownChartModel& model() const { return m_model; }
    void setMetricTitle(const QString& title);
    QSize minimumSizeHint() const override;

protected:
    int itemCount() const override { return m_model.bucketCount(); }
    QRectF plotRect() const override;
    bool isHoverable(int index) const override { return m_model.isHoverable(index); }
    std::optional<std::pair<QString, QString>> days(int first, int last) const override;
    void hoveredChanged() override { m_model.hoveredBucket = hoveredIndex(); }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    BreakdownChartModel m_model;
    quint64 m_version = 0;
    LayerCache m_layer;
};

}  // namespace orv
