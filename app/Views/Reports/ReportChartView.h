#pragma once
// One chart of an AI report as a small card: its title over a line, bar, pie or donut chart, with
// value-axis labels and bar values written for the chart's value kind (ReportChartScale), in one
// of six colours by position. The report document paints it into a picture of the chart width (at
// most 600) by 260 at twice the pixel density; as a widget it paints itself the same way.
// Main thread.
#include <QColor>
#include <QImage>
#include <QList>

#include "Model/Reports/ReportChart.h"
#include "app/Models/Common/Appearance.h"
#include "app/Views/Common/SpokenWidget.h"

class QPainter;

namespace orv {

class ReportChartView : public SpokenWidget {
    Q_OBJECT
public:
    explicit ReportChartView(ReportChart chart, QWidget* parent = nullptr);

    // Blue, green, orange, purple, rose and grey, used in turn by position.
    static const QList<QColor>& defaultColors();
    static void paint(QPainter& painter, const QRectF& rect, const ReportChart& chart, Appearance appearance);
    // The chart at `size` points, `scale` device pixels per point.
    // On `background` (transparent when invalid), which makes the picture opaque and cheap to write.
    static QImage image(const ReportChart& chart, QSizeF size, Appearance appearance, qreal scale = 2,
                        const QColor& background = QColor());

    QString spokenName() const override { return m_chart.title; }
    QSize sizeHint() const override { return QSize(600, 260); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReportChart m_chart;
};

}  // namespace orv
