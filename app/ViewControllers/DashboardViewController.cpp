#include "app/ViewControllers/DashboardViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/Services/AgentClient.h"

namespace orv {

DashboardViewController::DashboardViewController(Services services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel(QStringLiteral("Select an app in the sidebar"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}

DashboardViewController::~DashboardViewController() = default;

void DashboardViewController::setApp(const std::optional<TrackedApp>& app) {
    m_app = app;
}

void DashboardViewController::showSection(TimelineSection section) {
    m_section = section;
}

QString DashboardViewController::chatViewDescription() const {
    return QString();
}

void DashboardViewController::refresh() {}

void DashboardViewController::refresh(const TrackedApp&) {}

void DashboardViewController::editEvents(const std::optional<QString>&) {}

}  // namespace orv
