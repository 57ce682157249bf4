// The detail pane's graph and comparison tabs (built, opened, restored) and the descriptions of what
// the pane shows.
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Services/Storage/DataStore.h"
#include "app/Models/Charts/GraphTabData.h"
#include "app/Models/Common/UIState.h"
#include "app/Services/Common/Analytics.h"
#include "app/ViewControllers/Charts/RangeChartController.h"
#include "app/ViewControllers/Dashboard/ComparisonViewController.h"
#include "app/ViewControllers/Shell/DetailTabViewController.h"
#include "app/ViewControllers/Shell/RestoredTabContent.h"
#include "app/Views/Charts/RangeChartView.h"
#include "platform/AppEnvironment.h"

namespace orv {

namespace {

// A metric column reads as its raw key in brackets, so a key of x gives metric(x); a column
// without a metric key gives its tag. Only currentScreenDescription uses this form, while
// chatViewDescription gives the column's title.
QString columnName(const GraphableColumn& column) {
    if (const std::optional<MetricKey> key = column.metric())
        return QStringLiteral("metric(") + key->rawValue() + u')';
    return column.tag();
}

}  // namespace

// These columns get no graph tab: openGraphFromDashboard stops at them and restoreTabs leaves them
// out. A column added to the enum counts as graphable until it is listed here. addGraphTab makes
// no such test itself.
bool DetailTabViewController::isIntegrationColumn(const GraphableColumn& column) {
    using Case = GraphableColumn::Case;
    switch (column.columnCase()) {
        case Case::activeUsers:
        case Case::activeUsers7Day:
        case Case::activeUsers28Day:
        case Case::stickiness:
        case Case::activationRate:
        case Case::sessionsPerUser:
        case Case::timePerSession:
        case Case::arpu:
            return true;
        default:
            return false;
    }
}

// Builds the page of both new and restored graph tabs. The store is used without a test, so
// callers check it first, as addGraphTab and buildRestored do. The container has no parent yet and
// owns the graph data, which therefore goes when the page is deleted.
QWidget* DetailTabViewController::makeGraph(const TrackedApp& app, const RestorableTab::Graph& graph,
                                            DailyMetricsByDay daily, const std::optional<QString>& backTitle,
                                            const QString& backTabID) {
    DataStore& store = *m_services.store;
    const std::optional<TrackedApp> stored = store.app(app.id);
    auto* container = new QWidget;
    auto* data = new GraphTabData(app.id, graph.column, graph.start, graph.end, std::move(daily),
                                  stored ? stored->events : QList<AppEvent>(), container);
    RangeChartView::Options options;
    options.appID = app.id;
    options.appName = app.name;
    options.currency = app.currency;
    options.openedStart = graph.start;
    options.openedEnd = graph.end;
    options.fromSelection = graph.fromSelection;
    options.backDestinationTitle = backTitle;
    options.granularity = graph.granularity;
    auto* view = new RangeChartView(options, *data, container);
    // An empty id, as a restored graph has, means there is nowhere to go back to. The id is
    // captured by value because the request comes after this call has returned.
    if (!backTabID.isEmpty())
        connect(view, &RangeChartView::backRequested, this,
                [this, backTabID] { selectTab(backTabID, true); });
    std::optional<DataPath> cacheDir;
    // If the cache directory can't be worked out, the graph is still built and the controller is
    // given no directory.
    try {
        cacheDir = store.paths().instanceCache().child(app.id);
    } catch (...) {
        cacheDir.reset();
    }
    new RangeChartController(*view, *data, GraphTabSources::of(store, app.id), std::move(cacheDir));
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return container;
}

// Answers the new tab's id, or an empty string when the store or the notifications are missing.
// The page is built before the row is added, because adding the row can already ask for the page.
QString DetailTabViewController::addGraphTab(const TrackedApp& app, const GraphableColumn& column,
                                             const QString& start, const QString& end,
                                             GraphGranularity granularity, bool fromSelection,
                                             const std::optional<QString>& backTitle,
                                             const QString& backTabID) {
    if (!m_services.store || !m_services.notifications) return {};
    RestorableTab::Graph graph;
    graph.appID = app.id;
    graph.column = column;
    graph.start = start;
    graph.end = end;
    graph.granularity = granularity;
    graph.fromSelection = fromSelection;
    QWidget* container =
        makeGraph(app, graph, m_services.store->dailyMetrics(app.id, true), backTitle, backTabID);
    // The model shows the new tab before it answers its id.
    m_pendingContent = container;
    // During this call showSelected can ask content() for a tab whose id isn't in m_addedContent
    // yet, and content() then answers m_pendingContent. The pointer is cleared straight after, or
    // it would stand in for other tabs that have no page.
    const QString id = m_model->addTab(column.title(), app.id, RestorableTab{graph});
    m_pendingContent = nullptr;
    m_addedContent.insert(id, container);
    // showSelected may have put the page on the stack already.
    if (m_contentView->indexOf(container) < 0) m_contentView->addWidget(container);
    return id;
}

void DetailTabViewController::openGraphFromDashboard(const TrackedApp& app, const GraphableColumn& column,
                                                     const QString& start, const QString& end,
                                                     GraphGranularity granularity, bool fromSelection) {
    if (m_services.analytics)
        m_services.analytics->send(Analytics::Signal::graphOpened,
                                   {{QStringLiteral("metric"), Analytics::columnName(column)},
                                    {QStringLiteral("via"), QStringLiteral("timeline")}});
    // The section gives the graph its back title and target tab. Without one both are left empty
    // and no back link is connected.
    const std::optional<TimelineSection> section = dashboardSection();
    if (isIntegrationColumn(column)) return;
    addGraphTab(app, column, start, end, granularity, fromSelection,
                section ? std::optional(TimelineSection(*section).title()) : std::nullopt,
                section ? DetailTabModel::sectionTabID(*section) : QString());
}

void DetailTabViewController::openComparisonFromDashboard(const TrackedApp& app,
                                                          const ComparisonSnapshot& snapshot) {
    if (m_services.analytics)
        m_services.analytics->send(Analytics::Signal::comparisonOpened,
                                   {{QStringLiteral("mode"), TimelineMode(snapshot.mode).caseName()}});
    openComparison(app, snapshot, dashboardSection());
}

// Makes the controller without a parent, so the caller has to place it in one. Without a section
// there is no back title and backRequested stays unconnected, which is what buildRestored asks
// for.
ComparisonViewController* DetailTabViewController::makeComparison(
    const TrackedApp& app, const ComparisonSnapshot& snapshot, const DailyMetricsByDay& daily,
    const std::optional<TimelineSection>& section) {
    auto* controller = new ComparisonViewController(
        snapshot, daily, app.currency,
        section ? std::optional(TimelineSection(*section).title()) : std::nullopt);
    if (section) {
        const QString backID = DetailTabModel::sectionTabID(*section);
        connect(controller, &ComparisonViewController::backRequested, this,
                [this, backID] { selectTab(backID, true); });
    }
    return controller;
}

// Kept apart from makeComparison because the handler needs the tab's id, which openComparison
// learns only from addTab. The handler holds its own copy of the app, so the caller's reference
// may end before a graph is asked for.
void DetailTabViewController::offerGraphsFrom(ComparisonViewController& comparison, const TrackedApp& app,
                                              const QString& tabID) {
    connect(&comparison, &ComparisonViewController::graphRequested, this,
            [this, app, tabID](const ComparisonSnapshot& shown, MetricKey key) {
                openGraphFromComparison(app, tabID, shown, key);
            });
}

// Works without a store too: the comparison then gets empty daily metrics, where addGraphTab would
// open nothing. As there, the page is pending during addTab and filed under its id afterwards.
QString DetailTabViewController::openComparison(const TrackedApp& app, const ComparisonSnapshot& snapshot,
                                                const std::optional<TimelineSection>& section) {
    const DailyMetricsByDay daily =
        m_services.store ? m_services.store->dailyMetrics(app.id, true) : DailyMetricsByDay();
    ComparisonViewController* controller = makeComparison(app, snapshot, daily, section);
    m_pendingContent = controller;
    const QString id = m_model->addTab(QStringLiteral("Compare"), app.id, RestorableTab{snapshot});
    m_pendingContent = nullptr;
    m_addedContent.insert(id, controller);
    if (m_contentView->indexOf(controller) < 0) m_contentView->addWidget(controller);
    offerGraphsFrom(*controller, app, id);
    return id;
}

// The graph covers both periods: comparing January with February in monthly mode opens a graph by
// month from the start of January to the end of February. Modes other than monthly and yearly use
// weeks. Back leads to the comparison tab.
void DetailTabViewController::openGraphFromComparison(const TrackedApp& app, const QString& comparisonTabID,
                                                      const ComparisonSnapshot& snapshot, MetricKey key) {
    GraphGranularity granularity = GraphGranularity::week;
    if (snapshot.mode == TimelineMode::monthly) granularity = GraphGranularity::month;
    if (snapshot.mode == TimelineMode::yearly) granularity = GraphGranularity::year;
    if (m_services.analytics)
        m_services.analytics->send(Analytics::Signal::graphOpened,
                                   {{QStringLiteral("metric"), key.rawValue()},
                                    {QStringLiteral("via"), QStringLiteral("comparison")}});
    addGraphTab(app, GraphableColumn(key), snapshot.before.start, snapshot.after.end, granularity, true,
                QStringLiteral("Compare"), comparisonTabID);
}

// Adds a row for each saved tab that can still be shown and notes its id in m_restored, where
// buildRestored looks for it. With nothing saved or no store it returns before touching the model,
// so the saved list stays as it is.
void DetailTabViewController::restoreTabs() {
    qsw::UserDefaults& defaults = m_services.defaults ? *m_services.defaults : AppEnvironment::defaults();
    const QList<RestorableTab> saved = UIState::load(defaults).tabs;
    if (saved.isEmpty() || !m_services.store) return;
    // Rows only: a tab's content is made when it is first shown (buildRestored).
    m_model->setRestoring(true);
    // With three saved tabs, one of them for an app the store no longer has, kept ends at 2; as 2
    // is less than 3, the shorter list is written back below.
    qsizetype kept = 0;
    for (const RestorableTab& descriptor : saved) {
        if (const ComparisonSnapshot* comparison = descriptor.comparison()) {
            if (!m_services.store->app(comparison->appID)) continue;
            m_restored.insert(m_model->addTab(QStringLiteral("Compare"), comparison->appID, descriptor));
            ++kept;
        } else if (const RestorableTab::Graph* graph = descriptor.graph()) {
            // The same limits as for opening a graph: openGraphFromDashboard turns integration
            // columns away and addGraphTab needs the notifications.
            if (isIntegrationColumn(graph->column) || !m_services.notifications) continue;
            if (!m_services.store->app(graph->appID)) continue;
            m_restored.insert(m_model->addTab(graph->column.title(), graph->appID, descriptor));
            ++kept;
        }
    }
    m_model->setRestoring(false);
    m_model->selectTab(m_model->lastPinnedID(), false);
    // The state is written back only when it lost a tab (its app gone, its source no longer offered):
    // the tabs just read are what it holds already.
    if (kept < saved.size()) m_model->persistTabs();
}

// Called by showSelected for tabs that aren't pinned. Removing the id first makes the build happen
// once, and a tab opened in this session returns here at once because its id was never in
// m_restored.
void DetailTabViewController::buildRestored(const QString& id) {
    if (!m_restored.remove(id)) return;
    const DetailTabModel::Tab* tab = m_model->tab(id);
    // From here on a return leaves the tab without a page, and showSelected falls back to the
    // dashboard.
    if (!tab || !tab->descriptor || !tab->appID || !m_services.store) return;
    const std::optional<TrackedApp> app = m_services.store->app(*tab->appID);
    if (!app) return;
    // The builder can run after this method has returned, so it holds copies of the app and the
    // descriptor instead of pointers into the model's tab.
    std::function<QWidget*(DailyMetricsByDay)> make;
    if (const ComparisonSnapshot* comparison = tab->descriptor->comparison()) {
        make = [this, app = *app, snapshot = *comparison, id](DailyMetricsByDay daily) -> QWidget* {
            ComparisonViewController* controller = makeComparison(app, snapshot, daily, std::nullopt);
            offerGraphsFrom(*controller, app, id);
            return controller;
        };
    } else if (const RestorableTab::Graph* graph = tab->descriptor->graph()) {
        make = [this, app = *app, graph = *graph](DailyMetricsByDay daily) -> QWidget* {
            return makeGraph(app, graph, std::move(daily), std::nullopt, QString());
        };
    }
    auto* content = new RestoredTabContent(
        [read = m_services.store->dailyRead(app->id)] { return read.read().daily; }, std::move(make));
    m_addedContent.insert(id, content);
    m_contentView->addWidget(content);
}

// Gives a terse line for the selected tab. A fixed tab gives its id, and a dashboard section adds
// the dashboard's mode. A graph adds "from selection" at the end only if it was opened from one.
QString DetailTabViewController::currentScreenDescription() const {
    const DetailTabModel::Tab* tab = m_model->selectedTab();
    if (!tab) return QStringLiteral("none");
    if (tab->pinned) {
        if (DetailTabModel::section(*tab->pinned))
            return tab->id + QStringLiteral(", ") + dashboardModeName();
        return tab->id;
    }
    if (!tab->descriptor) return tab->id;
    if (const RestorableTab::Graph* graph = tab->descriptor->graph())
        return QStringLiteral("graph ") + columnName(graph->column) + u' ' + graph->start +
               QStringLiteral("…") + graph->end + QStringLiteral(" by ") + graph->granularity.word() +
               (graph->fromSelection ? QStringLiteral(" from selection") : QString());
    // A descriptor is taken to be either a graph or a comparison, so the pointer is used directly.
    // The range leaves out where the two periods meet.
    const ComparisonSnapshot* comparison = tab->descriptor->comparison();
    return QStringLiteral("comparison ") + TimelineMode(comparison->mode).caseName() + u' ' +
           comparison->before.start + QStringLiteral("…") + comparison->after.end;
}

// Tries the tab's descriptor first, then the fixed view's own text, then the dashboard, which also
// answers when no tab is selected. A comparison gives the start and end of both periods.
QString DetailTabViewController::chatViewDescription() const {
    const DetailTabModel::Tab* tab = m_model->selectedTab();
    if (tab && tab->descriptor) {
        if (const RestorableTab::Graph* graph = tab->descriptor->graph())
            return QStringLiteral("Graph tab, “") + graph->column.title() + QStringLiteral("” by ") +
                   graph->granularity.word() + QStringLiteral(", spanning ") + graph->start +
                   QStringLiteral(" to ") + graph->end;
        const ComparisonSnapshot* c = tab->descriptor->comparison();
        return QStringLiteral("Compare tab, comparing ") + c->before.start + QStringLiteral(" to ") +
               c->before.end + QStringLiteral(" (before) against ") + c->after.start +
               QStringLiteral(" to ") + c->after.end + QStringLiteral(" (after)");
    }
    // A fixed tab with a view of its own says what it shows; the dashboard tells for its sections.
    if (tab && tab->pinned)
        if (const PinnedView* view = pinnedView(*tab->pinned); view && view->chatDescription)
            return view->chatDescription();
    return dashboardChatDescription();
}

// Asks in the same order as chatViewDescription. A graph passes on its column and granularity, a
// comparison sets the kind alone, and a fixed tab without a surface falls through to the
// dashboard's.
std::optional<AISurface> DetailTabViewController::chatSurface() const {
    const DetailTabModel::Tab* tab = m_model->selectedTab();
    AISurface surface;
    if (tab && tab->descriptor) {
        if (const RestorableTab::Graph* graph = tab->descriptor->graph()) {
            surface.kind = AISurface::Kind::graph;
            surface.column = graph->column;
            surface.granularity = graph->granularity;
        } else {
            surface.kind = AISurface::Kind::comparison;
        }
        return surface;
    }
    if (tab && tab->pinned) {
        if (const auto kind = NavigationDestination::pinnedSection(*tab->pinned).surface) {
            surface.kind = *kind;
            return surface;
        }
    }
    return dashboardChatSurface();
}

}  // namespace orv
