/*
 * Connects a graph tab's data to its sources and to the loader of breakdowns. A metrics or events
 * change is first matched against the tab's app, then read again through the functions in
 * GraphTabSources and put into GraphTabData. A breakdown takes another path: the view asks with a
 * load key, load() builds a request for it, and the loader's signal brings the result back to the
 * view.
 */
#include "app/ViewControllers/Charts/RangeChartController.h"

#include "Services/Insights/ReviewSalesDays.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/FileDigests.h"
#include "app/Models/Charts/GraphTabData.h"
#include "app/Services/Charts/BreakdownLoader.h"
#include "app/ViewControllers/Charts/GraphShareController.h"
#include "app/Views/Charts/RangeChartView.h"

namespace orv {

GraphTabSources GraphTabSources::of(DataStore& store, const QString& appID) {
    GraphTabSources sources;
    sources.changes = &store.changes();
    sources.dailyMetrics = [&store, appID] { return store.dailyMetrics(appID, true); };
    sources.events = [&store, appID]() -> std::optional<QList<AppEvent>> {
        if (const auto app = store.app(appID)) return app->events;
        return std::nullopt;
    };
    // The paths and the digests handle are taken here and kept by value, because this function
    // runs on a worker and so needn't reach into the store from there. The function holds the
    // handle while its raw pointer is in use.
    sources.salesDays = [paths = store.paths(), appID,
                         digests = store.fileDigests()](const DailyMetricsByDay& daily) {
        return ReviewSalesDays::readForMerged(paths, appID, daily, {}, digests.get());
    };
    return sources;
}

RangeChartController::RangeChartController(RangeChartView& view, GraphTabData& data, GraphTabSources sources,
                                           std::optional<DataPath> cacheDir)
    : QObject(&view),
      m_view(view),
      m_data(data),
      m_sources(std::move(sources)),
      m_cacheDir(std::move(cacheDir)),
      m_loader(new BreakdownLoader(this)) {
    // The pointer isn't kept: the new controller makes itself a child of the button and goes with
    // it.
    new GraphShareController(*m_view.shareButton());
    connect(m_loader, &BreakdownLoader::loaded, this,
            [this](const BreakdownLoadKey& key, const DimensionalDaily& byDate) {
                m_view.showBreakdown(key, byDate);
            });
    connect(&m_view, &RangeChartView::breakdownNeeded, this, &RangeChartController::load);
    if (DataStoreChanges* changes = m_sources.changes) {
        const auto reloadEvents = [this] {
            if (m_sources.events) m_data.reloadEvents(m_sources.events());
        };
        connect(changes, &DataStoreChanges::metricsChanged, this,
                [this](const std::optional<QString>& appID) {
                    if (!GraphTabData::concernsApp(appID, m_data.appID())) return;
                    if (m_sources.dailyMetrics) m_data.apply(m_sources.dailyMetrics());
                });
        connect(changes, &DataStoreChanges::appsChanged, this, reloadEvents);
        connect(changes, &DataStoreChanges::eventsChanged, this,
                [this, reloadEvents](const std::optional<QString>& appID) {
                    if (GraphTabData::concernsApp(appID, m_data.appID())) reloadEvents();
                });
    }
}

RangeChartController::~RangeChartController() = default;

void RangeChartController::load(const BreakdownLoadKey& key) {
    const auto source = m_data.column().sourceReports();
    // A column without source reports has nothing to break down, so the view's request ends here
    // without a reply.
    if (!source) return;
    BreakdownLoader::Request request{m_cacheDir, source->report, source->metricKeys,
                                     key,        m_data.daily(), m_sources.salesDays};
    m_loader->load(std::move(request));
}

}  // namespace orv
