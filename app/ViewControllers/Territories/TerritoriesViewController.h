#pragma once
// The Territories tab: for the app chosen in the sidebar and a chosen range of days, each country's
// figures in a shaded world map and in a sortable striped table, with a one-line summary above them
// and a caption under the map. The figures come from a TerritoryReport built on the pool from the
// app's stored data, read there too; a result is shown only while it belongs to the latest load for
// the shown app.
//
// The table and the map move together: selecting a row outlines its territory, clicking a territory
// selects (and scrolls to) its row, clicking the ocean clears both, and hovering the map shows the
// territory's figures. A click on a metric column's header sorts by it (largest first for a newly
// chosen column, reversed by a second click) and maps it. The range and the sorted column are kept
// in the UI state; the table's scroll position is remembered per app.
//
// Main thread.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Territories/TerritoryTable.h"

class QComboBox;
class QLabel;
class QItemSelection;

namespace qsw {
class UserDefaults;
}

namespace orv {

class DataStore;
class DataStoreChanges;
class ElidedLabel;
class ScrollAreaTarget;
class StripedTableView;
class TerritoryMapView;
class TerritoryReportLoader;
class TimelineHeaderView;
class ToneLabel;

class TerritoriesViewController : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        NotificationCenter* notifications = nullptr;
        // The store's typed changes (its metrics); none: the tab does not follow them.
        DataStoreChanges* changes = nullptr;
        // The read of the app's daily metrics with its sales days merged in: made on the main thread,
        // run on the pool.
        std::function<std::function<DailyMetricsByDay()>(const QString& appID)> dailyMetrics;
        // The reader of per-territory figures for an app over that map. Made and run on the pool, so
        // neither it nor what it makes may touch main-thread objects.
        std::function<TerritoryReport::Reader(const TrackedApp& app, const DailyMetricsByDay& daily)> reader;
        // The demo app's reader over its daily metrics (its fixed territory split); the app's stored
        // breakdowns when unset. On the pool, as `reader`.
        std::function<TerritoryReport::Reader(const DailyMetricsByDay& daily)> demoReader;

        // Over a data store: its metrics, the breakdown totals of the app's analytics database, and the
        // demo app's territory split.
        static Sources of(DataStore& store, NotificationCenter& notifications);
    };

    TerritoriesViewController(Sources sources, qsw::UserDefaults& defaults,
                              ScrollPositionTable& scrollPositions, QWidget* parent = nullptr);
    ~TerritoriesViewController() override;

    void setApp(const std::optional<TrackedApp>& app);
    void reload();
    // What the AI chat is told this tab shows.
    QString screenDescription() const;
    // The range pop-up's action.
    void chooseRange(TerritoryReport::Range range);
    // A click on a column header that asks for a direction.
    void headerClicked(int section, Qt::SortOrder order);
    // The map reported a click.
    void mapSelected(const std::optional<QString>& code);

    const std::optional<TrackedApp>& currentApp() const { return m_app; }
    const std::optional<TerritoryReport>& report() const { return m_report; }
    TerritoryReport::Range range() const { return m_range; }
    TerritoryReport::Column sortColumn() const { return m_sort.column; }
    bool ascending() const { return m_sort.ascending; }
    quint64 loadGeneration() const { return m_generation; }
    bool isLoading() const;

    TerritoryTableModel* tableModel() const { return m_model; }
    StripedTableView* tableView() const { return m_table; }
    TerritoryMapView* mapView() const { return m_map; }
    QComboBox* rangePopup() const { return m_rangePopup; }
    QLabel* summaryLabel() const;
    QLabel* captionLabel() const;
    QLabel* placeholderLabel() const;
    QLabel* emptyLabel() const;
    QWidget* content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const std::optional<TerritoryReport>& report, const QString& appID, quint64 generation);
    void clearShown();
    void showReport();
    void tableSelectionChanged();
    void layoutMap();
    void fitColumns();

    Sources m_sources;
    qsw::UserDefaults& m_defaults;
    std::optional<TrackedApp> m_app;
    std::optional<TerritoryReport> m_report;
    TerritoryReport::Range m_range;
    TerritorySort m_sort;
    quint64 m_generation = 0;
    quint64 m_loaderGeneration = 0;

    TerritoryTableModel* m_model;
    TerritoryReportLoader* m_loader;
    QWidget* m_content;
    QComboBox* m_rangePopup;
    ElidedLabel* m_summary;
    TerritoryMapView* m_map;
    ToneLabel* m_caption;
    StripedTableView* m_table;
    TimelineHeaderView* m_header;
    ToneLabel* m_placeholder;
    ToneLabel* m_empty;
    std::unique_ptr<ScrollAreaTarget> m_scrollTarget;
    std::unique_ptr<ScrollRestorer> m_scrollRestorer;
};

}  // namespace orv
