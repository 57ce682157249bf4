/*
 * Joins the agent's socket to its request server and sends changes in the agent's state out as
 * events. Requests go from the socket straight to the server's handle(). Changes go the other way:
 * a signal runs a lambda that reads the current state, and post() broadcasts the result as JSON.
 * The observers are installed only after the socket listens.
 */
#include "agent/AgentXPCListener.h"

#include <QFileInfo>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "agent/ASCAppDiscoveryService.h"
#include "agent/AgentBackends.h"
#include "agent/MCPLaunchRegistry.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"

namespace orv {

// Members are initialised in the order the class declares them. m_launches comes before m_server
// there, so it copies the registry pointer before `environment` is moved from. m_socket comes
// last, so the server its handler calls already exists, and is destroyed only after the socket.
AgentXPCListener::AgentXPCListener(AgentSocketServer::PeerCheck peerCheck, DataStore& store,
                                   AgentBackends& backends, ASCAppDiscoveryService& discovery,
                                   AgentXPCServer::Environment environment, QObject* parent)
    : QObject(parent),
      m_changes(store.changes()),
      m_backends(backends),
      m_discovery(discovery),
      m_launches(environment.launches),
      m_server(store, backends, discovery, std::move(environment)),
      m_socket(std::move(peerCheck),
               [this](const AgentSocketServer::Request& request, const AgentSocketServer::Reply& reply) {
                   m_server.handle(request, reply);
               }) {
    // A connection's registered launches end with it, however its client ended.
    if (const std::shared_ptr<MCPLaunchRegistry> launches = m_launches)
        connect(&m_socket, &AgentSocketServer::connectionClosed, this,
                [launches](quint64 connection) { launches->endAll(connection); });
}

bool AgentXPCListener::start(const QString& path, QString* error) {
    if (!m_socket.listen(path, error)) return false;
    qsw::mainAsync(this, [this] { installObservers(); });
    ORV_LOG(QStringLiteral("Agent: listening on %1").arg(QFileInfo(path).fileName()));
    return true;
}

void AgentXPCListener::post(const AgentEvent& event) {
    m_socket.broadcast(event.toJson());
}

// Meant to run once per listener: each run adds its connections anew, so a second one would send
// every event twice.
void AgentXPCListener::installObservers() {
    using AppID = const std::optional<QString>&;
    const DataStoreChanges* changes = &m_changes;
    // The signal tells only which app changed. An app no longer among the syncing IDs is sent with
    // false, so the end of a sync goes out by this same path.
    connect(changes, &DataStoreChanges::syncStateChanged, this, [this](AppID appID) {
        if (appID) post(AgentEvent::SyncStateDidChange{*appID, m_backends.syncingAppIDs().contains(*appID)});
    });
    connect(changes, &DataStoreChanges::syncProgressChanged, this, [this](const QString& appID) {
        // One copy of the map serves both the test and the value. An app without an entry sends
        // nothing, rather than a default value that would read as real progress.
        const auto progress = m_backends.syncProgress();
        if (progress.contains(appID)) post(AgentEvent::SyncProgressDidChange{appID, progress.value(appID)});
    });
    connect(changes, &DataStoreChanges::metricsChanged, this, [this](AppID appID) {
        if (appID) post(AgentEvent::MetricsDidChange{*appID});
    });
    connect(changes, &DataStoreChanges::insightsChanged, this, [this](AppID appID) {
        if (appID) post(AgentEvent::InsightsDidChange{*appID});
    });
    connect(changes, &DataStoreChanges::eventsChanged, this, [this](AppID appID) {
        if (appID) post(AgentEvent::EventsDidChange{*appID});
    });
    connect(changes, &DataStoreChanges::reportStatusChanged, this,
            [this] { post(AgentEvent::ReportStatusDidChange{}); });
    connect(changes, &DataStoreChanges::ratingsFetchStateChanged, this,
            [this] { post(AgentEvent::RatingsFetchStateDidChange{m_backends.ratingsFetch()}); });
    connect(changes, &DataStoreChanges::ratingsFetchProgressChanged, this,
            [this] { post(AgentEvent::RatingsFetchProgressDidChange{m_backends.ratingsFetchFraction()}); });
    connect(&m_discovery, &ASCAppDiscoveryService::availableAppsDidChange, this,
            [this] { post(AgentEvent::AvailableAppsDidChange{m_discovery.allPending()}); });
}

}  // namespace orv
