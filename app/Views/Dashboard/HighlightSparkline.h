#pragma once
// The small chart at the bottom of a highlight card: the card's values as bars or as a line (a
// missing value is a gap that breaks the line), no axes, n bars spread evenly over the width with a
// single one centred. A hovered bar stands out (the others dim, or the line dims and a dot marks the
// point) and a small label above it gives its value and date, kept inside the chart's right edge.
// SparklineView is the widget the card hosts; assistive technology skips it (the card names the
// figures).
//
// Main thread.
#include <QWidget>
#include <optional>

#include "Model/Metrics/HighlightCard.h"
#include "app/Models/Dashboard/HighlightCardPresentation.h"
#include "app/Views/Charts/ChartCanvas.h"
#include "app/Views/Common/LayerCache.h"

namespace orv {

struct HighlightSparkline {
    QList<std::optional<double>> values;
    HighlightCard::ChartStyle style = HighlightCard::ChartStyle::bars;
    QColor tint;
    QList<SparklineLabel> labels;
    std::optional<int> hovered;

    // The value domain the chart takes: the values' extent widened to whole steps, always holding 0.
    std::pair<double, double> yDomain() const;
    // The x of value i's centre in `bounds` on the domain -0.5...max(n, 1) - 0.5.
    double x(const QRectF& bounds, double index) const;
    void paint(QPainter& painter, const QRectF& bounds, const ChartStyle& chartStyle) const;
    // The hover label's rectangle in `bounds`, when a hovered bar has a label.
    std::optional<QRectF> labelRect(const QRectF& bounds) const;
    // Whether a style draws anything (a card hides the chart of one that does not).
    static bool draws(HighlightCard::ChartStyle style);

private:
    void paintBars(QPainter& painter, const QRectF& bounds) const;
    void paintLine(QPainter& painter, const QRectF& bounds) const;
    // Value v's y in `bounds` on the domain.
    double y(const QRectF& bounds, double v) const;
};

class SparklineView : public QWidget {
    Q_OBJECT
public:
    explicit SparklineView(QWidget* parent = nullptr);
    void setSparkline(HighlightSparkline sparkline);
    const HighlightSparkline& sparkline() const { return m_sparkline; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HighlightSparkline m_sparkline;
    quint64 m_version = 0;
    LayerCache m_layer;
};

}  // namespace orv
