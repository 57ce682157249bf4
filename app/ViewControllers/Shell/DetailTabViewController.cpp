/*
 * Runs a pane whose stack of pages follows the selection in a tab model. The model signals what to
 * show, and showSelected answers by building the page if needed, putting it on the stack and
 * setting the title. Dashboard sections share one widget, the other fixed tabs come from a table
 * of views built on demand, and the remaining tabs' pages are found by id. The current app is
 * stored first, then handed to the dashboard, the views that follow it while hidden, and the
 * model; the other views get it when shown. The constructor needs the model, dashboard and table
 * in place before its first showSelected.
 */
#include "app/ViewControllers/Shell/DetailTabViewController.h"

#include <QDate>
#include <QPointer>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "Model/Reviews/ReviewFilters.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Models/Insights/InsightListHelpers.h"
#include "app/Services/Common/Analytics.h"
#include "app/ViewControllers/Insights/InsightsViewController.h"
#include "app/ViewControllers/Listing/ListingViewController.h"
#include "app/ViewControllers/Reviews/ReviewsViewController.h"
#include "app/ViewControllers/Territories/TerritoriesViewController.h"
#include "app/Views/Shell/DetailToolbarTitleView.h"
#include "app/Views/Shell/TitledEmptyView.h"
#include "platform/AppEnvironment.h"
#include "utils/Dispatch.h"
#include "utils/ui/FirstFrame.h"

namespace orv {

namespace {

// The saveTabs function keeps this reference, so the defaults object has to outlive the pane.
qsw::UserDefaults& detailDefaults(const MainWindowServices& services) {
    return services.defaults ? *services.defaults : AppEnvironment::defaults();
}

// The widgets inside `root` that Tab stops at, in the order of the focus chain.
QList<QWidget*> tabStopsWithin(QWidget* root) {
    QList<QWidget*> stops;
    // Starts after root, so root itself is not listed, and ends at the first widget outside it or
    // on coming round to root again. Descendants that sit later in the chain, behind an outside
    // widget, are therefore not found. A widget with a focus proxy is skipped because focus goes
    // to its proxy.
    for (QWidget* widget = root->nextInFocusChain(); widget != root && root->isAncestorOf(widget);
         widget = widget->nextInFocusChain())
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()) stops.append(widget);
    return stops;
}

// One table, made on first use and kept until the program ends, shared by the panes whose services
// bring no scroll positions.
ScrollPositionTable& fallbackScrollPositions() {
    static ScrollPositionTable table;
    return table;
}

}  // namespace

DetailTabViewController::DetailTabViewController(MainWindowServices services, QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_title(new DetailToolbarTitleView),
      m_contentView(new QStackedWidget(this)) {
    qsw::UserDefaults& defaults = detailDefaults(m_services);
    // The state is loaded afresh for each save and only its tabs are replaced, so the other fields
    // keep what was last stored.
    saveTabs = [&defaults](const QList<RestorableTab>& tabs) {
        UIState state = UIState::load(defaults);
        state.tabs = tabs;
        state.save(defaults);
    };
    makeDelayedInsightSeenTask = [this](std::function<void()> action) -> DetailTabModel::Cancel {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(1000);
        connect(timer, &QTimer::timeout, this, [timer, action] {
            timer->deleteLater();
            action();
        });
        timer->start();
        const QPointer<QTimer> guard(timer);
        // deleteLater acts only once control is back in the event loop, and stopping the timer
        // keeps it from firing before then. After the timer has fired and been deleted the guard
        // is null, so a late cancel does nothing.
        return [guard] {
            if (guard) guard->deleteLater();
            if (guard) guard->stop();
        };
    };

    // The hooks test this guarded pointer and do nothing or answer an empty value once the pane is
    // gone. They look up saveTabs and makeDelayedInsightSeenTask at each call, so replacing either
    // function takes effect without a new model.
    const QPointer<DetailTabViewController> self(this);
    DetailTabModel::Hooks hooks;
    hooks.saveTabs = [self](const QList<RestorableTab>& tabs) {
        if (self && self->saveTabs) self->saveTabs(tabs);
    };
    hooks.insightsAppID = [self]() -> std::optional<QString> {
        if (!self || !self->m_currentApp) return std::nullopt;
        return self->m_currentApp->id;
    };
    // The model passes only an id, so the app is looked up in the store; an id the store doesn't
    // know counts as having nothing unseen.
    hooks.hasUnseenInsights = [self](const QString& appID) {
        if (!self || !self->m_services.insights || !self->m_services.store) return false;
        const std::optional<TrackedApp> app = self->m_services.store->app(appID);
        return app && self->m_services.insights->hasUnseenInsights(*app);
    };
    hooks.markInsightsSeen = [self](const QString& appID) {
        if (!self || !self->m_services.insights || !self->m_services.store) return;
        if (const std::optional<TrackedApp> app = self->m_services.store->app(appID))
            self->m_services.insights->markInsightsSeen(*app);
    };
    hooks.makeDelayedInsightSeenTask = [self](std::function<void()> action) -> DetailTabModel::Cancel {
        return self && self->makeDelayedInsightSeenTask ? self->makeDelayedInsightSeenTask(std::move(action))
                                                        : DetailTabModel::Cancel();
    };
    // The window opens on the App Store dashboard while the Insights tab has no content of its own.
    m_model = std::make_unique<DetailTabModel>(std::move(hooks),
                                               DetailTabModel::sectionTabID(TimelineSection::appStore));
    // Model and pane live on one thread, so the slot runs inside the call that emits the signal.
    // The pending page in addGraphTab and openComparison relies on this.
    connect(m_model.get(), &DetailTabModel::showRequested, this, &DetailTabViewController::showSelected);
    connect(m_model.get(), &DetailTabModel::showSectionRequested, this,
            &DetailTabViewController::showDashboardSection);
    connect(m_model.get(), &DetailTabModel::tabRemoved, this, &DetailTabViewController::removeContent);
    connect(m_model.get(), &DetailTabModel::navigationDidChange, this,
            &DetailTabViewController::navigationDidChange);
    connect(m_model.get(), &DetailTabModel::contextDidChange, this,
            &DetailTabViewController::contextDidChange);

    m_dashboard = makeDashboard();
    // The fixed tabs with a view of their own; a new one is its row in NavigationDestination and an
    // entry here. Insights, Reviews and Territories take the app when they are shown: hidden, they
    // read and lay out nothing for an app the user may never look at there. They are also built
    // when first shown (insights(), reviews(), territories()), so that the window's first frame
    // waits for none of them. The Listing tab follows the app while hidden, so that its page is laid
    // out before it is first shown: it is built right after the window's first frame (showEvent), or
    // earlier when it is shown or asked for (listing()).
    using Pinned = DetailTabModel::Pinned;
    // A row holds the tab, its widget (null until built), the app setter, whether the app is set
    // on showing instead of while hidden, the chat text and the builder. The setters and chat
    // texts that use a view test it first, since they can be called before it is built.
    m_pinnedViews = {
        {Pinned::insights, nullptr,
         [this](const std::optional<TrackedApp>& app) {
             if (m_insights) m_insights->setCurrentApp(app);
         },
         true, [this] { return m_insights ? m_insights->chatContext() : QString(); },
         [this]() -> QWidget* { return makeInsights(); }},
        {Pinned::listing, nullptr,
         [this](const std::optional<TrackedApp>& app) {
             if (m_listing) m_listing->setCurrentApp(app);
         },
         false,
         [] {
             return QStringLiteral(
                 "The app's App Store listing — name, subtitle, keywords, description, "
                 "promotional text and What's New, as App Store Connect reports them");
         },
         [this]() -> QWidget* {
             m_listing = new ListingViewController(m_services);
             // This view is not among those showSelected gives the app to, so it has to pick up
             // here an app that was set before it was built.
             m_listing->setCurrentApp(m_currentApp);
             return m_listing;
         }},
        {Pinned::reviews, nullptr,
         [this](const std::optional<TrackedApp>& app) {
             if (m_reviews) m_reviews->setCurrentApp(app);
         },
         true,
         [] {
             return QStringLiteral(
                 "The app's App Store customer reviews: star ratings, review text and developer "
                 "responses");
         },
         [this]() -> QWidget* { return m_reviews = new ReviewsViewController(m_services); }},
        {Pinned::territories, nullptr,
         [this](const std::optional<TrackedApp>& app) {
             if (m_territories) m_territories->setApp(app);
         },
         true,
         [this] {
             return m_territories ? m_territories->screenDescription() : QStringLiteral("Territories tab");
         },
         [this]() -> QWidget* {
             // A null answer leaves the row unbuilt: showSelected shows the dashboard instead, and
             // the next showing tries again.
             if (!m_services.store || !m_services.notifications) return nullptr;
             return m_territories = new TerritoriesViewController(
                        TerritoriesViewController::Sources::of(*m_services.store, *m_services.notifications),
                        detailDefaults(m_services),
                        m_services.scrollPositions ? *m_services.scrollPositions : fallbackScrollPositions());
         }},
    };
    if (m_dashboard) m_contentView->addWidget(m_dashboard);
    for (const PinnedView& view : std::as_const(m_pinnedViews))
        if (view.widget) m_contentView->addWidget(view.widget);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_contentView);
    setFocusProxy(m_contentView);
    showSelected();

    if (m_services.store) {
        const DataStoreChanges* changes = &m_services.store->changes();
        for (const auto signal : {&DataStoreChanges::insightsChanged, &DataStoreChanges::metricsChanged,
                                  &DataStoreChanges::syncStateChanged})
            connect(changes, signal, this,
                    [this](const std::optional<QString>& appID) { m_model->insightsChanged(appID); });
    }
    if (m_services.uiState)
        connect(m_services.uiState, &UIStateChanges::insightSeenStateDidChange, this,
                [this](const QString& appID) { m_model->insightSeenStateChanged(appID); });
}

DetailTabViewController::~DetailTabViewController() {
    // The toolbar owns the title once it took it.
    if (m_title && !m_title->parent()) delete m_title.data();
}

DetailToolbarTitleView* DetailTabViewController::toolbarTitleView() const {
    return m_title;
}

QWidget* DetailTabViewController::dashboard() const {
    return m_dashboard;
}

// Only looks pages up and builds none. A tab that isn't pinned and has no filed page answers the
// pending one, which is set just while addTab runs; a restored tab not yet shown normally gets
// null.
QWidget* DetailTabViewController::content(const QString& tabID) const {
    const DetailTabModel::Tab* tab = m_model->tab(tabID);
    if (!tab) return nullptr;
    if (!tab->pinned) {
        const QPointer<QWidget> added = m_addedContent.value(tabID);
        return added ? added.data() : m_pendingContent.data();
    }
    if (DetailTabModel::section(*tab->pinned)) return m_dashboard;
    const PinnedView* view = pinnedView(*tab->pinned);
    return view ? view->widget.data() : nullptr;
}

const DetailTabViewController::PinnedView* DetailTabViewController::pinnedView(
    DetailTabModel::Pinned pinned) const {
    // Dashboard sections have no row in this table, so they get null.
    for (const PinnedView& view : m_pinnedViews)
        if (view.pinned == pinned) return &view;
    return nullptr;
}

QWidget* DetailTabViewController::shownContent() const {
    return m_contentView->currentWidget();
}

ListingViewController* DetailTabViewController::listing() {
    built(DetailTabModel::Pinned::listing);
    return m_listing;
}

void DetailTabViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown many times, but the listing build is scheduled once. If the tab has
    // been built by the time the wait ends, built() changes nothing.
    if (m_listingScheduled) return;
    m_listingScheduled = true;
    // After the frame and what the event loop already holds: the tab is for later. Both waits end
    // with this pane.
    qsw::afterFirstFrame(window(), qsw::firstFrameWaitLimitMs, this, [this] {
        QTimer::singleShot(0, this, [this] {
            qsw::runCallback("listing tab build", [this] { built(DetailTabModel::Pinned::listing); });
        });
    });
}

InsightsViewController* DetailTabViewController::insights() {
    built(DetailTabModel::Pinned::insights);
    return m_insights;
}

ReviewsViewController* DetailTabViewController::reviews() {
    built(DetailTabModel::Pinned::reviews);
    return m_reviews;
}

TerritoriesViewController* DetailTabViewController::territories() {
    built(DetailTabModel::Pinned::territories);
    return m_territories;
}

bool DetailTabViewController::hasBuilt(DetailTabModel::Pinned pinned) const {
    const PinnedView* view = pinnedView(pinned);
    return view && view->widget;
}

// Builds a fixed tab's view on the first call and answers the same widget after that. It answers
// null when the tab has no row or its builder made nothing. The accessors such as listing() go
// through here, while hasBuilt() only looks.
QWidget* DetailTabViewController::built(DetailTabModel::Pinned pinned) {
    PinnedView* view = pinnedView(pinned);
    if (!view || view->widget || !view->build) return view ? view->widget.data() : nullptr;
    // Where this pane's controls end in the window's Tab order: the new tab's controls go there, not
    // after every other pane's.
    const QList<QWidget*> paneStops = tabStopsWithin(this);
    QWidget* lastStop = paneStops.isEmpty() ? nullptr : paneStops.last();

    QWidget* made = view->build();
    if (!made) return nullptr;
    view->widget = made;
    m_contentView->addWidget(made);
    if (lastStop)
        for (QWidget* stop : tabStopsWithin(made)) {
            QWidget::setTabOrder(lastStop, stop);
            lastStop = stop;
        }
    return made;
}

QWidget* DetailTabViewController::makeInsights() {
    m_insights = new InsightsViewController(InsightsViewController::Operations::of(m_services));
    // An insight card's Fix… opens the review of its changes over this window; the card clears
    // once they are live.
    InsightsModel& insights = m_insights->model();
    // The second and third offers are passed back as they stand, so only the first changes.
    insights.setOffers(true, insights.offersReviews(), insights.offersChat());
    // offerInsightChat may have been called before this view existed; it kept the function for
    // this moment.
    if (m_insightChatAvailable) m_insights->offerChat(m_insightChatAvailable);
    const QPointer<DetailTabViewController> self(this);
    connect(&insights, &InsightsModel::fixRequested, this, [self](const Insight& insight) {
        // listing() builds the Listing view if it isn't there yet, so a fix can be presented
        // before that tab was ever shown.
        if (self && self->m_currentApp)
            self->listing()->presentInsightFix(*self->m_currentApp, insight, true);
    });
    // "Open Reviews" on an insight card: the Reviews tab with the insight's filter.
    connect(&insights, &InsightsModel::showReviewsRequested, this, [this](const Insight& insight) {
        const std::optional<ReviewFilterRequest> filter = insight.reviewFilter();
        if (!filter) return;
        // The Reviews view takes the app only when shown. If its tab is already selected the app
        // is set directly; otherwise selecting the tab lets showSelected do it. The filter comes
        // last, after the app. Without a current app the tab doesn't change and just the filter is
        // set.
        if (m_currentApp) {
            if (m_model->selectedID() == QLatin1String("reviews"))
                reviews()->setCurrentApp(m_currentApp);
            else
                selectTab(QStringLiteral("reviews"), true);
        }
        reviews()->model().showReviews(*filter);
    });
    connect(m_insights, &InsightsViewController::contextDidChange, this,
            &DetailTabViewController::contextDidChange);
    connect(m_insights, &InsightsViewController::chatRequested, this,
            &DetailTabViewController::insightChatRequested);
    return m_insights;
}

void DetailTabViewController::offerInsightChat(std::function<bool()> available) {
    m_insightChatAvailable = available;
    if (m_insights) m_insights->offerChat(std::move(available));
}

// The builds come first because content() only looks up what exists. When the tab has no page, or
// no tab is selected, the dashboard is shown, though the title still names the selected tab.
void DetailTabViewController::showSelected() {
    const DetailTabModel::Tab* tab = m_model->selectedTab();
    if (tab && tab->pinned) built(*tab->pinned);
    if (tab && !tab->pinned) buildRestored(tab->id);
    m_title->setTitle(tab ? tab->title : QString());
    QWidget* shown = tab ? content(tab->id) : nullptr;
    if (!shown) shown = m_dashboard;
    if (!shown) return;
    if (m_contentView->indexOf(shown) < 0) m_contentView->addWidget(shown);
    m_contentView->setCurrentWidget(shown);
    // These views missed the app changes made while they were hidden, so the shown one is given
    // the current app every time.
    for (const PinnedView& view : std::as_const(m_pinnedViews))
        if (view.setsAppWhenShown && view.widget == shown) view.setApp(m_currentApp);
}

// Dropping the id from m_restored covers a tab closed before its page was built. removeWidget
// takes the page off the stack without deleting it, and deleteLater lets a handler still running
// in that page finish first.
void DetailTabViewController::removeContent(const QString& id) {
    m_restored.remove(id);
    const QPointer<QWidget> widget = m_addedContent.take(id);
    if (!widget) return;
    m_contentView->removeWidget(widget);
    widget->deleteLater();
}

// m_currentApp must be set first, because the model's insightsAppID hook and showSelected read it.
// The closing showSelected hands the app to a visible view that takes it only on showing.
void DetailTabViewController::setApp(const std::optional<TrackedApp>& app) {
    m_currentApp = app;
    setDashboardApp(app);
    for (const PinnedView& view : std::as_const(m_pinnedViews))
        if (!view.setsAppWhenShown) view.setApp(app);
    m_model->setApp(app ? std::optional(app->id) : std::nullopt);
    showSelected();
}

void DetailTabViewController::selectDestination(const QString& id) {
    const DetailTabModel::Tab* tab = m_model->tab(id);
    // Copied before the selection, which may change the model's tabs and leave the pointer stale.
    // Analytics gets "graph" or "comparison" for tabs with a descriptor and the id for the others,
    // and nothing when the model refuses the selection.
    const std::optional<RestorableTab> descriptor = tab ? tab->descriptor : std::nullopt;
    if (!m_model->selectDestination(id) || !m_services.analytics) return;
    const QString destination = !descriptor           ? id
                                : descriptor->graph() ? QStringLiteral("graph")
                                                      : QStringLiteral("comparison");
    m_services.analytics->send(Analytics::Signal::sidebarSelected,
                               {{QStringLiteral("destination"), destination}});
}

// Does nothing without a current app. The tab is selected before the insight is revealed, and
// without an insight id the tab is simply shown.
void DetailTabViewController::revealInsight(const std::optional<QString>& insightID) {
    if (!m_currentApp) return;
    if (m_model->selectedID() != QLatin1String("insights"))
        m_model->selectTab(QStringLiteral("insights"), true);
    if (insightID) insights()->revealInsight(*insightID);
}

}  // namespace orv
