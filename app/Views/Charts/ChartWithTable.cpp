/*
 * Joins a chart and a text table into one widget and keeps the two in step. In the metric variant
 * one optional index, m_hovered, stands for both a bucket and a table row: chart hover and row
 * selection each write it and pass it to the other side, while refreshTable() rebuilds the rows
 * from the stored content. The breakdown variant stores no content; its setContent() fills chart
 * and table directly or switches a stacked layout to the placeholder.
 */
#include "app/Views/Charts/ChartWithTable.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/Views/Charts/MetricChartView.h"
#include "app/Views/Charts/StackedChartView.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/TextTable.h"
#include "app/Views/Common/ToneLabel.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

// The chart with its padding above a table of at least 220 points.
QVBoxLayout* chartOverTable(QWidget* owner, QWidget* chart, QWidget* table) {
    // The chart and table arrive without a parent; installing them in the layout of `owner` makes
    // them its children, so Qt deletes them with it. The minimum heights add up to 8 + 300 + 8 +
    // 220 = 536.
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* padded = new QVBoxLayout;
    padded->setContentsMargins(20, 8, 20, 8);
    chart->setMinimumHeight(300);
    padded->addWidget(chart);
    layout->addLayout(padded, 3);
    table->setMinimumHeight(220);
    layout->addWidget(table, 2);
    return layout;
}

}  // namespace

ChartWithTable::ChartWithTable(QWidget* parent)
    : QWidget(parent), m_chart(new MetricChartView), m_table(new TextTable) {
    chartOverTable(this, m_chart, m_table);
    m_chart->setInteractive(true);
    m_chart->setSelectsRanges(true);
    // The chart already shows this hover, so only the table is rebuilt. The row connection below
    // mirrors it: the table already has its selection, so only the chart is told.
    connect(m_chart, &BucketChartView::hoverChanged, this, [this](std::optional<int> index) {
        m_hovered = index;
        refreshTable();
    });
    connect(m_chart, &BucketChartView::focusRequested, this, &ChartWithTable::focusRequested);
    connect(m_table, &TextTable::selectedRowChanged, this, [this](std::optional<int> row) {
        m_hovered = row;
        m_chart->setHoveredIndex(row);
    });
}

void ChartWithTable::setContent(const Content& content) {
    m_content = content;
    // A kept index must still name a bucket: with 5 buckets, 4 survives and 5 is cleared. The
    // check comes before the index is handed to the chart and the table.
    if (m_hovered && *m_hovered >= content.series.size()) m_hovered.reset();
    MetricChartModel model;
    model.series = content.series;
    model.kind = content.kind;
    model.currency = content.currency;
    model.full = true;
    model.events = content.events;
    m_chart->setMetricTitle(content.valueTitle);
    m_chart->setModel(model);
    // Follows setModel(), so that the index refers to the new series.
    m_chart->setHoveredIndex(m_hovered);
    refreshTable();
}

void ChartWithTable::setHoveredIndex(std::optional<int> index) {
    m_hovered = index;
    m_chart->setHoveredIndex(index);
    refreshTable();
}

void ChartWithTable::refreshTable() {
    TextTable::Content table;
    table.columns = {{m_content.grainTitle, 90}, {QStringLiteral("Range"), 170}, {m_content.valueTitle, 100}};
    // A bucket whose value has no text still gets a row, with a dash in it. Row i is therefore
    // bucket i, which lets m_hovered serve unchanged as the table's selection.
    for (const auto& point : m_content.series) {
        table.rows.append(
            {TableCellSpec{point.label, std::nullopt, false, false},
             TableCellSpec{point.range, std::nullopt, false, true},
             TableCellSpec{
                 m_content.kind.format(point.value, m_content.currency).value_or(QStringLiteral("\u2014")),
                 std::nullopt, true, false}});
    }
    table.selection = m_hovered;
    m_table->update(table);
}

BreakdownChartWithTable::BreakdownChartWithTable(QWidget* parent)
    : QWidget(parent),
      m_stack(new QStackedLayout(this)),
      m_placeholder(new ToneLabel(QStringLiteral("no breakdown data in range"), ColorRole::secondaryLabel)),
      m_body(new QWidget),
      m_chart(new StackedChartView),
      m_table(new TextTable) {
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setFont(uiFont(13));
    m_placeholder->setMinimumHeight(320);
    // The first widget added to a stacked layout becomes the current one, so the placeholder shows
    // until setContent() brings categories.
    m_stack->addWidget(m_placeholder);
    chartOverTable(m_body, m_chart, m_table);
    m_stack->addWidget(m_body);
    m_chart->setInteractive(true);
    m_chart->setSelectsRanges(true);
    // There is no hover link here: the rows are categories, so a bucket index has no matching row.
    connect(m_chart, &BucketChartView::focusRequested, this, &BreakdownChartWithTable::focusRequested);
}

bool BreakdownChartWithTable::showsPlaceholder() const {
    return m_stack->currentWidget() == m_placeholder;
}

void BreakdownChartWithTable::setContent(const Content& content) {
    if (content.result.categories.isEmpty()) {
        m_stack->setCurrentWidget(m_placeholder);
        // The hidden chart and table keep their earlier content until the next result with
        // categories replaces it.
        return;
    }
    m_stack->setCurrentWidget(m_body);
    BreakdownChartModel model;
    model.result = content.result;
    model.kind = content.kind;
    model.currency = content.currency;
    model.events = content.events;
    m_chart->setMetricTitle(content.metricTitle);
    m_chart->setModel(model);
    TextTable::Content table;
    table.columns = {
        {content.dimensionTitle, 170}, {QStringLiteral("Total"), 100}, {QStringLiteral("Share"), 80}};
    for (const auto& category : content.result.categories)
        table.rows.append(
            {TableCellSpec{category.displayName, StackedChartPainter::categoryColor(category)},
             TableCellSpec{BreakdownChartModel::figureText(category.total, content.kind, content.currency),
                           std::nullopt, true, false},
             TableCellSpec{BreakdownChartModel::shareText(category.share), std::nullopt, true, true}});
    m_table->update(table);
}

}  // namespace orv
