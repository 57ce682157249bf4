#pragma once
// One metric as a line over buckets. MetricChartPainter draws a MetricChartModel into any rectangle
// (a widget, an exported page, a comparison card): the value grid and labels, the shaded area under a
// full chart's line (not for rates), the 2-point line split at buckets without a value, dots on a
// compact chart, the dashed event rules with their tags, and the hovered point's rule, dot and
// tooltip. MetricChartView is the thin widget around it: it follows the pointer (hover and, with a
// focus callback, drag selection of a bucket range) and writes its width into the model for the tags.
//
// Main thread.
#include <QWidget>
#include <functional>
#include <optional>

#include "app/Models/Charts/MetricChartModel.h"
#include "app/Views/Charts/BucketChartView.h"
#include "app/Views/Charts/ChartCanvas.h"
#include "app/Views/Common/LayerCache.h"

namespace orv {

class MetricChartPainter {
public:
    MetricChartPainter() = delete;

    static ChartCanvas::Frame frame(const QRectF& bounds, const MetricChartModel& model);
    // The whole chart.
    static void paint(QPainter& painter, const QRectF& bounds, const MetricChartModel& model,
                      const ChartStyle& style, const std::optional<QRectF>& selection = std::nullopt);
    // What does not move with the pointer: axes, area, line, events. With `layer` (the image the painter
    // draws into), the series is rasterised into it directly.
    static void paintBase(QPainter& painter, const QRectF& bounds, const MetricChartModel& model,
                          const ChartStyle& style, QImage* layer = nullptr);
    // What does: the drag band and the hovered point's marks and tooltip.
    static void paintOverlay(QPainter& painter, const QRectF& bounds, const MetricChartModel& model,
                             const ChartStyle& style, const std::optional<QRectF>& selection);
    // The tooltip of a point.
    static TooltipBox tooltip(const MetricChartModel& model, const MetricChartModel::SeriesPoint& point,
                              const ChartStyle& style);
};

class MetricChartView : public BucketChartView {
    Q_OBJECT
public:
    explicit MetricChartView(QWidget* parent = nullptr);

    // The model's hovered index is the chart's own (hoveredIndex()); its chart width is the widget's.
    void setModel(MetricChartModel model);
    const MetricChartModel& model() const { return m_model; }
    void setMetricTitle(const QString& title);
    // How often the unchanging part was drawn again.
    int layerBuilds() const { return m_layer.builds(); }

    QSize minimumSizeHint() const override;

protected:
    int itemCount() const override { return int(m_model.series.size()); }
    QRectF plotRect() const override;
    bool isHoverable(int index) const override { return m_model.isHoverable(index); }
    std::optional<std::pair<QString, QString>> days(int first, int last) const override;
    void hoveredChanged() override { m_model.hoveredIndex = hoveredIndex(); }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MetricChartModel m_model;
    quint64 m_version = 0;
    LayerCache m_layer;
};

}  // namespace orv
