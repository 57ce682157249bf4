// The detail pane's side of the dashboard: the one DashboardViewController behind the three section
// tabs.
#include <QLabel>

#include "Model/Accounts/TrackedApp.h"
#include "app/Models/Common/AppRefresher.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Services/Agent/AppRefreshOperations.h"
#include "app/ViewControllers/Dashboard/DashboardViewController.h"
#include "app/ViewControllers/Shell/DetailTabViewController.h"
#include "app/Views/Shell/TitledEmptyView.h"

namespace orv {

namespace {}  // namespace

// Without a store, notifications or scroll positions, a titled placeholder takes the dashboard's
// place. That is why the methods below cast `m_dashboard` and have an answer for when it is no
// dashboard.
QWidget* DetailTabViewController::makeDashboard() {
    if (!m_services.store || !m_services.notifications || !m_services.scrollPositions)
        return new TitledEmptyView(TimelineSection(m_section).title(), QString());
    // The fallbacks are kept in `m_services`, so `refreshCurrentApp` uses the same refresher as
    // the dashboard, and a second call makes no new ones. The toasts come first because the
    // refresher is built with them.
    if (!m_services.toasts) m_services.toasts = new ToastCenter(this);
    if (!m_services.refresher)
        m_services.refresher =
            new AppRefresher(appRefreshOperations(m_services.agent), m_services.toasts, this);
    DashboardViewController::Services services;
    services.store = m_services.store;
    services.notifications = m_services.notifications;
    services.uiState = m_services.uiState;
    services.toasts = m_services.toasts;
    services.scrollPositions = m_services.scrollPositions;
    services.agent = m_services.agent;
    services.refresher = m_services.refresher;
    services.setup = m_services.setup;
    services.icons = m_services.icons;
    services.analytics = m_services.analytics;
    services.defaults = m_services.defaults;
    auto* dashboard = new DashboardViewController(services);
    connect(dashboard, &DashboardViewController::openGraphRequested, this,
            &DetailTabViewController::openGraphFromDashboard);
    connect(dashboard, &DashboardViewController::openComparisonRequested, this,
            &DetailTabViewController::openComparisonFromDashboard);
    connect(dashboard, &DashboardViewController::contextDidChange, this, [this] {
        // Passed on only while the selected tab is a pinned one that stands for a section. With
        // another tab selected, or no model, a change in the dashboard does not alter this
        // controller's context.
        const DetailTabModel::Tab* tab = m_model ? m_model->selectedTab() : nullptr;
        if (tab && tab->pinned && DetailTabModel::section(*tab->pinned)) Q_EMIT contextDidChange();
    });
    return dashboard;
}

void DetailTabViewController::setDashboardApp(const std::optional<TrackedApp>& app) {
    if (auto* dashboard = qobject_cast<DashboardViewController*>(m_dashboard)) dashboard->setApp(app);
}

// `m_section` is recorded whichever view is there, since the placeholder's title and the fallback
// in `dashboardSection` are taken from it.
void DetailTabViewController::showDashboardSection(TimelineSection section) {
    m_section = section;
    if (auto* dashboard = qobject_cast<DashboardViewController*>(m_dashboard))
        dashboard->showSection(section);
    else if (auto* placeholder = qobject_cast<TitledEmptyView*>(m_dashboard))
        placeholder->titleLabel()->setText(TimelineSection(section).title());
}

std::optional<TimelineSection> DetailTabViewController::dashboardSection() const {
    if (auto* dashboard = qobject_cast<DashboardViewController*>(m_dashboard)) return dashboard->section();
    return m_section;
}

// Without a dashboard there is no mode to ask for, so the weekly one's name is given.
QString DetailTabViewController::dashboardModeName() const {
    if (auto* dashboard = qobject_cast<DashboardViewController*>(m_dashboard))
        return TimelineMode(dashboard->mode()).caseName();
    return TimelineMode(TimelineMode::weekly).caseName();
}

QString DetailTabViewController::dashboardChatDescription() const {
    if (auto* dashboard = qobject_cast<DashboardViewController*>(m_dashboard))
        return dashboard->chatViewDescription();
    return TimelineSection(m_section).title() + QStringLiteral(" dashboard");
}

// Returns a surface in every case. The section falls back to `m_section` through
// `dashboardSection`, while the mode is set only from a real dashboard and otherwise keeps the
// surface's default.
std::optional<AISurface> DetailTabViewController::dashboardChatSurface() const {
    AISurface surface;
    surface.kind = AISurface::Kind::overview;
    surface.section = dashboardSection();
    if (auto* dashboard = qobject_cast<DashboardViewController*>(m_dashboard))
        surface.mode = dashboard->mode();
    return surface;
}

// Does nothing until an app is current and a refresher exists, either handed in with the services
// or made by `makeDashboard`.
void DetailTabViewController::refreshCurrentApp() {
    if (m_services.refresher && m_currentApp) m_services.refresher->refresh(*m_currentApp);
}

void DetailTabViewController::editEvents() {
    if (auto* dashboard = qobject_cast<DashboardViewController*>(m_dashboard)) dashboard->editEvents();
}

// Opens the editor only when the dashboard already shows this app, compared by id. A request for
// another app is dropped and does not switch the dashboard, so `setDashboardApp` has to come
// first.
void DetailTabViewController::presentEventsEditor(const TrackedApp& app) {
    auto* dashboard = qobject_cast<DashboardViewController*>(m_dashboard);
    if (dashboard && dashboard->currentApp() && dashboard->currentApp()->id == app.id)
        dashboard->editEvents();
}

}  // namespace orv
