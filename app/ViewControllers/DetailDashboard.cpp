// The detail pane's side of the dashboard: the one widget behind the three section tabs.
#include "app/ViewControllers/DetailTabViewController.h"
#include "app/Views/TitledEmptyView.h"

namespace orv {

QWidget* DetailTabViewController::makeDashboard() {
    return new TitledEmptyView(DetailTabModel::sectionTitle(m_section), QString());
}

void DetailTabViewController::setDashboardApp(const std::optional<TrackedApp>&) {}

// The section is stored before the widget is touched, because dashboardSection(), the chat
// description and the chat surface all read m_section. The cast gives null when m_dashboard is
// unset or another kind of widget; the section then still changes and no title is written.
void DetailTabViewController::showDashboardSection(TimelineSection section) {
    m_section = section;
    if (auto* placeholder = qobject_cast<TitledEmptyView*>(m_dashboard))
        placeholder->titleLabel()->setText(DetailTabModel::sectionTitle(section));
}

std::optional<TimelineSection> DetailTabViewController::dashboardSection() const {
    return m_section;
}

QString DetailTabViewController::dashboardModeName() const {
    return QStringLiteral("weekly");
}

QString DetailTabViewController::dashboardChatDescription() const {
    return DetailTabModel::sectionTitle(m_section) + QStringLiteral(" dashboard");
}

// Built anew from the current m_section on each call, so a caller holding an earlier surface must
// ask again after showDashboardSection().
std::optional<AISurface> DetailTabViewController::dashboardChatSurface() const {
    AISurface surface;
    surface.kind = AISurface::Kind::overview;
    surface.section = m_section;
    return surface;
}

void DetailTabViewController::refreshCurrentApp() {}

void DetailTabViewController::editEvents() {}

void DetailTabViewController::presentEventsEditor(const TrackedApp&) {}

}  // namespace orv
