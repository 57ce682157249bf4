#pragma once
// A stand-in for the background agent: a real AgentSocketServer on a socket in a temporary folder,
// running on a thread of its own so that the blocking reads of the MCP server can wait on the test's
// main thread. It admits only this test process, and the clients are given the same check
// (`admitsThisProcess`), so the peer check runs both ways as it does between the programs.
//
// The handler runs on the stand-in's thread; a request it keeps unanswered (by holding the Reply in
// `held`) stays unanswered until the stand-in is destroyed.
#include <unistd.h>

#include <QObject>
#include <QThread>
#include <mutex>
#include <vector>

#include "Services/Agent/AgentSocketServer.h"
#include "mcp/AgentListingReader.h"

namespace orvtest {

class StandInAgent {
public:
    using Handler = orv::AgentSocketServer::Handler;

    static bool admitsThisProcess(const orv::PeerCredentials& peer) {
        return peer.uid == ::getuid() && peer.pid == ::getpid();
    }
    // The stand-in's check: this process, as the MCP server it talks to.
    static std::optional<orv::AgentProtocol::PeerKind> admitsThisMCPServer(const orv::PeerCredentials& peer) {
        if (!admitsThisProcess(peer)) return std::nullopt;
        return orv::AgentProtocol::PeerKind::mcpServer;
    }

    // `check`: who it admits (this process, by default).
    StandInAgent(const QString& socketPath, Handler handler,
                 orv::AgentSocketServer::PeerCheck check = &StandInAgent::admitsThisMCPServer)
        : m_path(socketPath) {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this, handler = std::move(handler), check = std::move(check)] {
                m_server = new orv::AgentSocketServer(check, handler);
                QString error;
                m_listening = m_server->listen(m_path, &error);
            },
            Qt::BlockingQueuedConnection);
    }
    ~StandInAgent() {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                held.clear();
                delete m_server;
                m_context.moveToThread(QThread::currentThread()->thread());
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool listening() const { return m_listening; }
    orv::mcp::AgentListingReader::Agent agent() const { return {m_path, &StandInAgent::admitsThisProcess}; }

    // Touched on the stand-in's thread only.
    std::vector<orv::AgentSocketServer::Reply> held;

private:
    QString m_path;
    QThread m_thread;
    QObject m_context;
    orv::AgentSocketServer* m_server = nullptr;
    bool m_listening = false;
};

}  // namespace orvtest
