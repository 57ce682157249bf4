/*
 * Connects a range chart to its data: store notifications refresh the graph data, and the view's
 * breakdown requests go to a loader. GraphTabSources::of packs the store reads as functions, and
 * the controller reaches the store only through those. Breakdown requests pass through load() to
 * m_loader, whose loaded signal brings the key and the result back to the view. The view is the
 * controller's QObject parent; the graph data and the notification center are not owned and must
 * outlive it.
 */
#include "app/ViewControllers/RangeChartController.h"

#include "Services/Insights/ReviewSalesDays.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationName.h"
#include "app/Models/GraphTabData.h"
#include "app/Services/BreakdownLoader.h"
#include "app/Views/RangeChartView.h"

namespace orv {

GraphTabSources GraphTabSources::of(DataStore& store, NotificationCenter& notifications,
                                    const QString& appID) {
    GraphTabSources sources;
    sources.notifications = &notifications;
    // This function and the events one capture the store by reference, so the store must outlive
    // the returned sources.
    sources.dailyMetrics = [&store, appID] { return store.dailyMetrics(appID, true); };
    // An unknown app gives nullopt, which stays distinct from an app with an empty event list.
    sources.events = [&store, appID]() -> std::optional<QList<AppEvent>> {
        if (const auto app = store.app(appID)) return app->events;
        return std::nullopt;
    };
    // Holds its own copy of the paths and does not refer to the store.
    sources.salesDays = [paths = store.paths(), appID](const DailyMetricsByDay& daily) {
        return ReviewSalesDays::readForMerged(paths, appID, daily);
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
    connect(m_loader, &BreakdownLoader::loaded, this,
            [this](const BreakdownLoadKey& key, const DimensionalDaily& byDate) {
                m_view.showBreakdown(key, byDate);
            });
    connect(&m_view, &RangeChartView::breakdownNeeded, this, &RangeChartController::load);
    if (NotificationCenter* center = m_sources.notifications) {
        m_observers.append(center->addObserver(NotificationName::dataStoreMetricsDidChange, this,
                                               [this](const NotificationCenter::Notification& n) {
                                                   // Changes to other apps are skipped. The source
                                                   // functions may be unset, so each is tested before
                                                   // its call.
                                                   if (!GraphTabData::concernsApp(n, m_data.appID())) return;
                                                   if (m_sources.dailyMetrics)
                                                       m_data.apply(m_sources.dailyMetrics());
                                               }));
        // Not filtered by app: each of these notifications reads the events again.
        m_observers.append(center->addObserver(NotificationName::dataStoreAppsDidChange, this,
                                               [this](const NotificationCenter::Notification&) {
                                                   if (m_sources.events)
                                                       m_data.reloadEvents(m_sources.events());
                                               }));
        m_observers.append(center->addObserver(NotificationName::dataStoreEventsDidChange, this,
                                               [this](const NotificationCenter::Notification& n) {
                                                   if (!GraphTabData::concernsApp(n, m_data.appID())) return;
                                                   if (m_sources.events)
                                                       m_data.reloadEvents(m_sources.events());
                                               }));
    }
}

// The view deletes this object as its child after its own destructor body has run, so m_view must
// not be used here. The handlers capture this, hence their removal.
RangeChartController::~RangeChartController() {
    if (NotificationCenter* center = m_sources.notifications)
        for (const auto& token : m_observers) center->removeObserver(token);
}

void RangeChartController::load(const BreakdownLoadKey& key) {
    const auto source = m_data.column().sourceReports();
    // A column without source reports starts no load, and the view gets no showBreakdown() from
    // this request.
    if (!source) return;
    // The values are matched by position, so their order has to follow the request's declaration.
    BreakdownLoader::Request request{m_cacheDir, source->report, source->metricKeys,
                                     key,        m_data.daily(), m_sources.salesDays};
    m_loader->load(std::move(request));
}

}  // namespace orv
