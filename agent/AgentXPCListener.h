#pragma once
// The agent's local socket service: listens at the agent's socket, admits only the application and
// the MCP server of our bundle running as our user (the check runs at accept, before any request,
// and tells which of the two the peer is: the MCP server may ask only for what AgentProtocol opens
// to it), answers their requests through AgentXPCServer, and turns the in-process change
// notifications of the agent's stores and schedulers into events for every connection that said
// hello (the MCP server never does, so it gets none).
//
// Each event is built from the state at the moment its notification is handled; only the app ID is
// taken from the notification, and a notification that needs one and has none sends nothing.
//
// Lives on the main thread for the life of the process; the observers live as long as it does.
#include <QObject>
#include <QString>

#include "Model/Agent/AgentEvent.h"
#include "Services/Agent/AgentSocketServer.h"
#include "Services/Storage/NotificationCenter.h"
#include "agent/AgentXPCServer.h"

namespace orv {

class AgentXPCListener : public QObject {
    Q_OBJECT
public:
    AgentXPCListener(AgentSocketServer::PeerCheck peerCheck, DataStore& store,
                     NotificationCenter& notifications, AgentBackends& backends,
                     ASCAppDiscoveryService& discovery, AgentXPCServer::Environment environment,
                     QObject* parent = nullptr);

    // Listens at `path` and installs the event observers (after the current main-thread work, so
    // notifications posted during the rest of start-up are not broadcast). Logs
    // "Agent: listening on com.quistralworks.OrvennaAgent-<digest>.xpc". False, with the reason, when the
    // socket cannot be made.
    bool start(const QString& path, QString* error);

    // Sends one event to every connection that said hello.
    void post(const AgentEvent& event);

private:
    void installObservers();
    void observe(QLatin1String name, std::function<void(const NotificationCenter::Notification&)> handler);

    NotificationCenter& m_notifications;
    AgentBackends& m_backends;
    ASCAppDiscoveryService& m_discovery;
    AgentXPCServer m_server;
    AgentSocketServer m_socket;
};

}  // namespace orv
