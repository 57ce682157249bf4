#pragma once
// The two bodies of a graph tab. ChartWithTable: the full metric chart over a table with one row per
// bucket (its label, its day range, its value); hovering a bucket selects its row and selecting a row
// shows the chart's hover marks for that bucket. BreakdownChartWithTable: the stacked breakdown chart
// over a table of every category's total and share (the table serves as the legend), or the text "no
// breakdown data in range" when there are no categories. Both select ranges by dragging and pass
// the selections on through focusRequested.
//
// Main thread.
#include <QWidget>

#include "app/Models/Charts/BreakdownChartModel.h"
#include "app/Models/Charts/MetricChartModel.h"

class QLabel;
class QStackedLayout;

namespace orv {

class MetricChartView;
class StackedChartView;
class TextTable;

class ChartWithTable : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QList<ComparisonSnapshot::SeriesPoint> series;
        MetricKind kind;
        QString currency;
        QString grainTitle;
        QString valueTitle;
        QList<GraphEventMark> events;
    };

    explicit ChartWithTable(QWidget* parent = nullptr);

    // The hovered bucket is kept while it stays inside the series.
    void setContent(const Content& content);
    std::optional<int> hoveredIndex() const { return m_hovered; }
    void setHoveredIndex(std::optional<int> index);

    MetricChartView* chart() const { return m_chart; }
    TextTable* table() const { return m_table; }

Q_SIGNALS:
    // The days of a drag selection across the chart.
    void focusRequested(const QString& start, const QString& end);

private:
    void refreshTable();

    Content m_content;
    std::optional<int> m_hovered;
    MetricChartView* m_chart;
    TextTable* m_table;
};

class BreakdownChartWithTable : public QWidget {
    Q_OBJECT
public:
    struct Content {
        BreakdownSeries::Result result;
        MetricKind kind;
        QString currency;
        QString dimensionTitle;
        QString metricTitle;
        QList<GraphEventMark> events;
    };

    explicit BreakdownChartWithTable(QWidget* parent = nullptr);

    void setContent(const Content& content);
    bool showsPlaceholder() const;

    StackedChartView* chart() const { return m_chart; }
    TextTable* table() const { return m_table; }

Q_SIGNALS:
    // The days of a drag selection across the chart.
    void focusRequested(const QString& start, const QString& end);

private:
    QStackedLayout* m_stack;
    QLabel* m_placeholder;
    QWidget* m_body;
    StackedChartView* m_chart;
    TextTable* m_table;
};

}  // namespace orv
