#pragma once
// The middle pane of a main window: a stack of the tabs' contents with no tab strip. The sidebar lists
// the tabs of the shown app and the toolbar shows the selected tab's title (toolbarTitleView). Seven
// fixed tabs live as long as the window: Insights, Listing, Reviews, the dashboard's three sections
// (App Store, Sales, Usage) and Territories. Graph and comparison tabs are opened from the dashboard
// and from comparisons, belong to one app, can be closed and reordered, and come back after a relaunch
// (restoreTabs). The tabs themselves, the selection and the seen-marking of insights are the tab
// model's (DetailTabModel); this class keeps the contents and builds the added tabs.
//
// It also tells the rest of the window what it shows: the toolbar title, a sentence and surface for
// the AI chat, and a short text for feedback reports (currentScreenDescription).
//
// Main thread.
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "Model/Metrics/DailyMetrics.h"
#include "app/Models/AI/AISurface.h"
#include "app/Models/Charts/GraphGranularity.h"
#include "app/Models/Common/GraphableColumn.h"
#include "app/Models/Dashboard/ComparisonSnapshot.h"
#include "app/Models/Shell/DetailTabModel.h"
#include "app/ViewControllers/Shell/MainWindowServices.h"

class QStackedWidget;

namespace orv {

class ComparisonViewController;
class DashboardViewController;
class InsightsViewController;
class ListingViewController;
class DetailToolbarTitleView;
class TerritoriesViewController;
class ReviewsViewController;
class TitledEmptyView;

class DetailTabViewController : public QWidget {
    Q_OBJECT
public:
    explicit DetailTabViewController(MainWindowServices services, QWidget* parent = nullptr);
    ~DetailTabViewController() override;

    // Default: writes the descriptors to UIState's tabs. Secondary windows replace it by a no-op.
    std::function<void(const QList<RestorableTab>&)> saveTabs;
    // Runs an action one second later unless the returned function is called first.
    std::function<DetailTabModel::Cancel(std::function<void()>)> makeDelayedInsightSeenTask;

    DetailTabModel& model() { return *m_model; }
    const DetailTabModel& model() const { return *m_model; }
    const std::optional<TrackedApp>& currentApp() const { return m_currentApp; }
    const QString& selectedID() const { return m_model->selectedID(); }
    QList<NavigationDestination> navigationOrder() const { return m_model->navigationOrder(); }
    DetailToolbarTitleView* toolbarTitleView() const;
    QWidget* dashboard() const;
    // The Insights tab, built when it is first shown or asked for here.
    InsightsViewController* insights();
    bool hasBuiltInsights() const { return m_insights; }
    // The Insights tab's cards offer a chat while `available` answers true (the owner opens chats,
    // insightChatRequested); kept for the tab when it is built later.
    void offerInsightChat(std::function<bool()> available);
    // The Listing tab, built after the window's first frame, or when first shown or asked for here.
    ListingViewController* listing();
    // The Reviews and Territories tabs, built like Insights when first shown or asked for here; the
    // Territories tab is there only with a data store and a notification centre.
    ReviewsViewController* reviews();
    TerritoriesViewController* territories();
    // Whether a fixed tab's own view has been built.
    bool hasBuilt(DetailTabModel::Pinned pinned) const;
    // The widget a tab shows (the dashboard for all three sections).
    QWidget* content(const QString& tabID) const;
    QWidget* shownContent() const;

    void setApp(const std::optional<TrackedApp>& app);
    void selectTab(const QString& id, bool userInitiated) { m_model->selectTab(id, userInitiated); }
    void selectDestination(const QString& id);
    void closeTab(const QString& id) { m_model->closeTab(id); }
    void closeAllTabs() { m_model->closeAllTabs(); }
    void moveTab(const QString& id, const std::optional<QString>& beforeID) {
        m_model->moveTab(id, beforeID);
    }
    // Selects the Insights tab and, with an id, reveals and highlights that card once it is there
    // (within 10 seconds).
    void revealInsight(const std::optional<QString>& insightID);

    // ---- graph and comparison tabs ----
    // From the dashboard: a graph of a column (dropped for an integration column).
    void openGraphFromDashboard(const TrackedApp& app, const GraphableColumn& column, const QString& start,
                                const QString& end, GraphGranularity granularity, bool fromSelection);
    void openComparisonFromDashboard(const TrackedApp& app, const ComparisonSnapshot& snapshot);
    // Builds and adds a comparison tab; with a section it links back to it. Answers the tab's id.
    QString openComparison(const TrackedApp& app, const ComparisonSnapshot& snapshot,
                           const std::optional<TimelineSection>& section);
    // A graph of one metric over a comparison's span, linking back to the comparison tab.
    void openGraphFromComparison(const TrackedApp& app, const QString& comparisonTabID,
                                 const ComparisonSnapshot& snapshot, MetricKey key);
    // Brings back the saved graph and comparison tabs as rows (apps no longer tracked and integration
    // columns are dropped, and so disappear from the saved list). Nothing is read for them: a tab's
    // content is made when it is first shown, its figures read on a worker (RestoredTabContent).
    void restoreTabs();
    static bool isIntegrationColumn(const GraphableColumn& column);

    // ---- descriptions ----
    QString currentScreenDescription() const;
    QString chatViewDescription() const;
    std::optional<AISurface> chatSurface() const;

    // ---- the dashboard's commands ----
    void refreshCurrentApp();
    void editEvents();
    void presentEventsEditor(const TrackedApp& app);

Q_SIGNALS:
    // What the pane shows changed in a way the chat context cares about.
    void contextDidChange();
    // The tabs, their order, the selection or the unseen state changed (the sidebar lists them again).
    void navigationDidChange();
    // A card of the Insights tab asked for a chat (InsightsViewController::chatRequested).
    void insightChatRequested(const orv::TrackedApp& app, const orv::Insight& insight,
                              const std::optional<QString>& question);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Added;
    // A fixed tab with a view of its own (the dashboard's sections share the dashboard): the view,
    // how it learns the shown app (at every change, or only while its tab is shown) and what the chat
    // is told it shows. One registration per such tab, made when the pane is built.
    struct PinnedView {
        DetailTabModel::Pinned pinned;
        QPointer<QWidget> widget;
        std::function<void(const std::optional<TrackedApp>&)> setApp;
        bool setsAppWhenShown = false;
        std::function<QString()> chatDescription;
        // Makes the view when the tab is first shown; empty for a view made with the pane.
        std::function<QWidget*()> build;
    };
    const PinnedView* pinnedView(DetailTabModel::Pinned pinned) const;
    PinnedView* pinnedView(DetailTabModel::Pinned pinned) {
        return const_cast<PinnedView*>(std::as_const(*this).pinnedView(pinned));
    }
    // The tab's view, built now when it has not been; null for a tab without a view of its own.
    QWidget* built(DetailTabModel::Pinned pinned);
    QWidget* makeInsights();
    void showSelected();
    void removeContent(const QString& id);
    QString addGraphTab(const TrackedApp& app, const GraphableColumn& column, const QString& start,
                        const QString& end, GraphGranularity granularity, bool fromSelection,
                        const std::optional<QString>& backTitle, const QString& backTabID);
    // A graph tab's content over `daily`.
    QWidget* makeGraph(const TrackedApp& app, const RestorableTab::Graph& graph, DailyMetricsByDay daily,
                       const std::optional<QString>& backTitle, const QString& backTabID);
    ComparisonViewController* makeComparison(const TrackedApp& app, const ComparisonSnapshot& snapshot,
                                             const DailyMetricsByDay& daily,
                                             const std::optional<TimelineSection>& section);
    // The comparison's cards open graphs linking back to its tab.
    void offerGraphsFrom(ComparisonViewController& comparison, const TrackedApp& app, const QString& tabID);
    // Makes the content of a restored tab not shown yet; nothing for any other tab.
    void buildRestored(const QString& id);
    // The dashboard's side (DetailDashboard.cpp).
    QWidget* makeDashboard();
    void setDashboardApp(const std::optional<TrackedApp>& app);
    void showDashboardSection(TimelineSection section);
    QString dashboardModeName() const;
    QString dashboardChatDescription() const;
    std::optional<AISurface> dashboardChatSurface() const;
    std::optional<TimelineSection> dashboardSection() const;

    MainWindowServices m_services;
    std::unique_ptr<DetailTabModel> m_model;
    std::optional<TrackedApp> m_currentApp;
    QPointer<DetailToolbarTitleView> m_title;
    QStackedWidget* m_contentView;
    QWidget* m_dashboard = nullptr;
    InsightsViewController* m_insights = nullptr;
    std::function<bool()> m_insightChatAvailable;
    ListingViewController* m_listing = nullptr;
    bool m_listingScheduled = false;
    ReviewsViewController* m_reviews = nullptr;
    TerritoriesViewController* m_territories = nullptr;
    QList<PinnedView> m_pinnedViews;
    QHash<QString, QPointer<QWidget>> m_addedContent;
    // Restored tabs whose content has not been made: rows until they are first shown.
    QSet<QString> m_restored;
    TimelineSection m_section = TimelineSection::appStore;
    // The content of the tab being added, shown before the model answers its id.
    QPointer<QWidget> m_pendingContent;
};

}  // namespace orv
