#pragma once
// The agent's local socket service: listens at the agent's socket, admits only the application and
// the MCP server of our bundle running as our user (the check runs at accept, before any request,
// and tells which of the two the peer is: the MCP server may ask only for what AgentProtocol opens
// to it), answers their requests through AgentXPCServer, and turns the in-process changes of the
// agent's stores, schedulers and app discovery into events for every connection that said hello (the
// MCP server never does, so it gets none). The launches a connection registered end with it.
//
// Each event is built from the state at the moment its change is heard; only the app ID is taken
// from the change, and a change that needs one and has none sends nothing.
//
// Lives on the main thread for the life of the process; the observers live as long as it does.
#include <QObject>
#include <QString>

#include "Model/Agent/AgentEvent.h"
#include "Services/Agent/AgentSocketServer.h"
#include "agent/AgentXPCServer.h"

namespace orv {

class DataStoreChanges;

class AgentXPCListener : public QObject {
    Q_OBJECT
public:
    AgentXPCListener(AgentSocketServer::PeerCheck peerCheck, DataStore& store, AgentBackends& backends,
                     ASCAppDiscoveryService& discovery, AgentXPCServer::Environment environment,
                     QObject* parent = nullptr);

    // Listens at `path` and installs the event observers (after the current main-thread work, so
    // changes made during the rest of start-up are not broadcast). Logs
    // "Agent: listening on com.quistralworks.OrvennaAgent-<digest>.xpc". False, with the reason, when the
    // socket cannot be made.
    bool start(const QString& path, QString* error);

    // Sends one event to every connection that said hello.
    void post(const AgentEvent& event);

private:
    void installObservers();

    DataStoreChanges& m_changes;
    AgentBackends& m_backends;
    ASCAppDiscoveryService& m_discovery;
    std::shared_ptr<MCPLaunchRegistry> m_launches;
    AgentXPCServer m_server;
    AgentSocketServer m_socket;
};

}  // namespace orv
