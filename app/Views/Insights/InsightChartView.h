#pragma once
// The small chart of an insight card, painted from its six values: the chart, the card's accent
// colour, the card's size set and the three flags the card sets for some kinds (expectation,
// page conversion, stopped downloads). It picks one of seven layouts (InsightChartFigures), writes
// every figure itself and hides the axes: the marks only give the shape. Its height follows the
// width (the title line wraps). It reads no store, keeps no state and takes no input.
//
// Assistive technology reads it as one element: the chart's title, and as value the points' texts
// and caption (with the change of a page-conversion chart). Main thread.
#include <QColor>

#include "Model/Insights/InsightChart.h"
#include "app/Models/Insights/InsightCardContent.h"
#include "app/Models/Insights/InsightCardMetrics.h"
#include "app/Views/Common/SpokenWidget.h"

namespace orv {

class InsightChartView : public SpokenWidget {
    Q_OBJECT
public:
    InsightChartView(InsightChart chart, QColor tint, InsightCardMetrics metrics,
                     InsightCardContent::ChartFlags flags, QWidget* parent = nullptr);

    // The height the chart takes at a width, without a widget.
    static double measuredHeight(const InsightChart& chart, const InsightCardMetrics& metrics,
                                 const InsightCardContent::ChartFlags& flags, double width);

    const InsightChart& chart() const { return m_chart; }
    QString spokenName() const override { return m_chart.title; }
    QString spokenValue() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InsightChart m_chart;
    QColor m_tint;
    InsightCardMetrics m_metrics;
    InsightCardContent::ChartFlags m_flags;
};

}  // namespace orv
