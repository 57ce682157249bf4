#include "agent/AgentXPCListener.h"

#include <QFileInfo>

#include "Services/Storage/NotificationName.h"
#include "agent/ASCAppDiscoveryService.h"
#include "agent/AgentBackends.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"

namespace orv {

AgentXPCListener::AgentXPCListener(AgentSocketServer::PeerCheck peerCheck, DataStore& store,
                                   NotificationCenter& notifications, AgentBackends& backends,
                                   ASCAppDiscoveryService& discovery, AgentXPCServer::Environment environment,
                                   QObject* parent)
    : QObject(parent),
      m_notifications(notifications),
      m_backends(backends),
      m_discovery(discovery),
      m_server(store, backends, discovery, std::move(environment)),
      m_socket(std::move(peerCheck),
               [this](const AgentSocketServer::Request& request, const AgentSocketServer::Reply& reply) {
                   m_server.handle(request, reply);
               }) {}

bool AgentXPCListener::start(const QString& path, QString* error) {
    if (!m_socket.listen(path, error)) return false;
    qsw::mainAsync(this, [this] { installObservers(); });
    ORV_LOG(QStringLiteral("Agent: listening on %1").arg(QFileInfo(path).fileName()));
    return true;
}

void AgentXPCListener::post(const AgentEvent& event) {
    m_socket.broadcast(event.toJson());
}

void AgentXPCListener::observe(QLatin1String name,
                               std::function<void(const NotificationCenter::Notification&)> handler) {
    m_notifications.addObserver(name, this, std::move(handler));
}

void AgentXPCListener::installObservers() {
    using Notification = NotificationCenter::Notification;
    observe(NotificationName::syncStateDidChange, [this](const Notification& n) {
        if (const auto appID = n.appID())
            post(AgentEvent::SyncStateDidChange{*appID, m_backends.syncingAppIDs().contains(*appID)});
    });
    observe(NotificationName::syncProgressDidChange, [this](const Notification& n) {
        const auto appID = n.appID();
        if (!appID) return;
        const auto progress = m_backends.syncProgress();
        if (progress.contains(*appID))
            post(AgentEvent::SyncProgressDidChange{*appID, progress.value(*appID)});
    });
    observe(NotificationName::dataStoreMetricsDidChange, [this](const Notification& n) {
        if (const auto appID = n.appID()) post(AgentEvent::MetricsDidChange{*appID});
    });
    observe(NotificationName::dataStoreInsightsDidChange, [this](const Notification& n) {
        if (const auto appID = n.appID()) post(AgentEvent::InsightsDidChange{*appID});
    });
    observe(NotificationName::dataStoreEventsDidChange, [this](const Notification& n) {
        if (const auto appID = n.appID()) post(AgentEvent::EventsDidChange{*appID});
    });
    observe(NotificationName::reportStatusDidChange,
            [this](const Notification&) { post(AgentEvent::ReportStatusDidChange{}); });
    observe(NotificationName::ratingsFetchStateDidChange, [this](const Notification&) {
        post(AgentEvent::RatingsFetchStateDidChange{m_backends.ratingsFetch()});
    });
    observe(NotificationName::ratingsFetchProgressDidChange, [this](const Notification&) {
        post(AgentEvent::RatingsFetchProgressDidChange{m_backends.ratingsFetchFraction()});
    });
    observe(ASCAppDiscoveryService::availableAppsDidChange, [this](const Notification&) {
        post(AgentEvent::AvailableAppsDidChange{m_discovery.allPending()});
    });
}

}  // namespace orv
