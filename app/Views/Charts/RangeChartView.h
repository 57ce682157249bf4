#pragma once
// The graph tab: a header with the way back to where the tab came from, the Back button of the range
// history, the shown range and its length, and the controls (breakdown menu, range menu, granularity
// buttons, export button); under it either the metric's total as a chart with its table, or the
// metric split by the chosen dimension as a stacked chart with its table, or a progress ring while
// that breakdown is read.
//
// A breakdown is asked for (breakdownNeeded) whenever its load key (dimension, range, revision)
// changes while the view has been shown; its controller reads it and hands it back
// (showBreakdown), and a result is kept only while its key still matches. Changes of the tab data
// redraw. A change of granularity re-buckets what is shown without a new read.
//
// Main thread.
#include <QWidget>
#include <functional>
#include <optional>

#include "app/Models/Charts/BreakdownLoad.h"
#include "app/Models/Charts/GraphExportDocument.h"
#include "app/Models/Charts/GraphRangeHistory.h"
#include "app/Models/Charts/GraphTabData.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace orv {

class BreakdownChartWithTable;
class ChartWithTable;
class GraphShareButton;

class RangeChartView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString appID;
        QString appName;
        QString currency;
        QString openedStart;
        QString openedEnd;
        bool fromSelection = false;
        // With a title the header shows "Back to <title>", which reports backRequested.
        std::optional<QString> backDestinationTitle;
        GraphGranularity granularity = GraphGranularity::week;
    };

    // `data` is owned by the caller and must outlive the view.
    RangeChartView(Options options, GraphTabData& data, QWidget* parent = nullptr);

    // ---- state ----
    const GraphRangeHistory& rangeHistory() const { return m_history; }
    GraphGranularity granularity() const { return m_granularity; }
    const std::optional<BreakdownDimension>& breakdown() const { return m_breakdown; }
    const std::optional<LoadedBreakdown>& loaded() const { return m_loaded; }
    DayMath::DateSpan currentRange() const;
    std::optional<BreakdownLoadKey> currentLoadKey() const;
    bool showsLoaded() const;
    std::optional<GraphExportDocument> exportDocument() const;

    // ---- what the controls do ----
    void focus(const QString& start, const QString& end);
    void goBack();
    void selectRange(const GraphRangeChoice& choice);
    void setGranularity(GraphGranularity granularity);
    void setBreakdown(const std::optional<BreakdownDimension>& dimension);
    // A breakdown read for `key`; dropped unless `key` is still the current load key.
    void showBreakdown(const BreakdownLoadKey& key, const DimensionalDaily& byDate);

    // ---- parts, for the window and for tests ----
    QPushButton* backButton() const { return m_back; }
    QToolButton* historyBackButton() const { return m_historyBack; }
    QLabel* rangeLabel() const { return m_rangeLabel; }
    QComboBox* breakdownMenu() const { return m_breakdownMenu; }
    QComboBox* rangeMenu() const { return m_rangeMenu; }
    QList<QAbstractButton*> granularityButtons() const;
    GraphShareButton* shareButton() const { return m_share; }
    ChartWithTable* totalChart() const { return m_total; }
    BreakdownChartWithTable* breakdownChart() const { return m_breakdownChart; }
    // Whether the progress ring shows (a chosen breakdown not read yet).
    bool showsProgress() const;

    // "Mar 1 – Mar 31, 2025  (31 days)".
    static QString rangeText(const DayMath::DateSpan& range);

Q_SIGNALS:
    // "Back to …" was clicked.
    void backRequested();
    // The breakdown of `key` is to be read (the column has a source report); once per new key.
    void breakdownNeeded(const orv::BreakdownLoadKey& key);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void refreshIcons();
    void refreshHeader();
    void refreshContent();
    void runLoadTask();
    void loadBreakdown();
    QList<ComparisonSnapshot::SeriesPoint> totalSeries() const;
    std::optional<BreakdownSeries::Result> breakdownResult() const;
    QList<GraphEventMark> marks() const;

    Options m_options;
    GraphTabData& m_data;
    GraphRangeHistory m_history;
    GraphGranularity m_granularity;
    std::optional<BreakdownDimension> m_breakdown;
    std::optional<LoadedBreakdown> m_loaded;
    // The key the load task last ran for; nothing before the first run.
    std::optional<std::optional<BreakdownLoadKey>> m_taskKey;
    bool m_shown = false;

    QPushButton* m_back = nullptr;
    QToolButton* m_historyBack = nullptr;
    QLabel* m_rangeLabel = nullptr;
    QComboBox* m_breakdownMenu = nullptr;
    QComboBox* m_rangeMenu = nullptr;
    QHBoxLayout* m_granularityRow = nullptr;
    QButtonGroup* m_granularityGroup = nullptr;
    QList<GraphGranularity> m_offeredGranularities;
    QList<GraphRangeHistory::MenuEntry> m_rangeEntries;
    GraphShareButton* m_share = nullptr;
    QStackedWidget* m_content = nullptr;
    ChartWithTable* m_total = nullptr;
    BreakdownChartWithTable* m_breakdownChart = nullptr;
    QWidget* m_progress = nullptr;
    bool m_updatingControls = false;
};

}  // namespace orv
