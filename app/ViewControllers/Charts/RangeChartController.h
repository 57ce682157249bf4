#pragma once
// What feeds a graph tab: it keeps the tab data current while the tab exists (new metrics for the app
// replace the tab data's daily metrics, raising its revision; changes of apps or events re-read the
// events) and reads the breakdown the view asks for on the pool, handing the result back to the view,
// which keeps it only while its load key still matches.
//
// Main thread; a child of its view. It gives the view's share button its GraphShareController.
#include <QObject>
#include <functional>
#include <optional>

#include "Model/Metrics/AppEvent.h"
#include "Services/Storage/DataPath.h"
#include "app/Models/Charts/BreakdownLoad.h"

namespace orv {

class BreakdownLoader;
class DataStore;
class DataStoreChanges;
class GraphTabData;
class RangeChartView;

// Where a graph tab reads from when the app's data changes.
struct GraphTabSources {
    // Where the app's changes are heard; none: the tab keeps what it was opened with.
    DataStoreChanges* changes = nullptr;
    // The app's daily metrics with its sales days merged in.
    std::function<DailyMetricsByDay()> dailyMetrics;
    // The app's events; nothing when the app is no longer tracked.
    std::function<std::optional<QList<AppEvent>>()> events;
    // Runs on the loader's worker: the sales days with the splits the daily map's sales-report days
    // take (ReviewSalesDays::readForMerged).
    std::function<SalesMetricsFile::Days(const DailyMetricsByDay& daily)> salesDays;

    // Over a data store: its metrics, events and sales days of the app. Both must outlive the tab.
    static GraphTabSources of(DataStore& store, const QString& appID);
};

class RangeChartController : public QObject {
    Q_OBJECT
public:
    // `data` is the view's tab data; `cacheDir` the app's folder under cache/instances, holding its
    // analytics database. The controller becomes a child of `view`.
    RangeChartController(RangeChartView& view, GraphTabData& data, GraphTabSources sources,
                         std::optional<DataPath> cacheDir);
    ~RangeChartController() override;

    BreakdownLoader& loader() const { return *m_loader; }

private:
    void load(const BreakdownLoadKey& key);

    RangeChartView& m_view;
    GraphTabData& m_data;
    GraphTabSources m_sources;
    std::optional<DataPath> m_cacheDir;
    BreakdownLoader* m_loader = nullptr;
};

}  // namespace orv
