#pragma once
// The agent's end of the local socket (protocol: AgentProtocol.h). It admits a connection only when
// the kernel's credentials of the peer pass the peer check (our user, an executable of our bundle:
// PeerRequirement), which also tells the peer's kind; the kind is the connection's for its life. An
// application peer must also live in the agent's own PID namespace (peerRefused otherwise). The MCP
// server's kind runs in the AI tools' box, where a tool can open connections as it likes: at most
// maxMCPServerConnections of them are open at once, and one more is refused (peerRefused), so the
// agent's own work and the application never go without descriptors.
// It reads one request per line, answers an operation the peer's kind may not ask for with a
// failure and one log line, hands each other well-formed request to the handler and
// writes exactly one answer per request, and pushes events to the connections whose "hello" it
// answered with a reply (from that answer on; a refused "hello" subscribes nothing).
//
// Lives on the thread that created it (the agent's main thread); the handler is called there. A
// Reply may be answered later and from any thread; the answer is written on the server's thread and
// dropped when the connection has gone meanwhile. A Reply whose last copy is dropped unanswered
// answers with a failure, so no request is ever left without an answer; a handler that throws
// answers with a failure too and the connection goes on. A malformed or overlong line closes that
// one connection.
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Services/Agent/AgentProtocol.h"
#include "platform/PeerCredentials.h"

class QLocalServer;
class QLocalSocket;

namespace orv {

class PeerRequirement;

class AgentSocketServer : public QObject {
    Q_OBJECT
public:
    // The kind of an admitted peer; nothing refuses it.
    using PeerCheck = std::function<std::optional<AgentProtocol::PeerKind>(const PeerCredentials&)>;
    // The check of `clients`, each admitted program as the kind of its identifier.
    static PeerCheck admitting(const PeerRequirement& clients);

    // Far more than the MCP servers of every run going at once (one connection each).
    static constexpr int maxMCPServerConnections = 64;

    struct Request {
        quint64 connectionID = 0;
        qint64 id = 0;
        QString op;
        QJsonObject args;
        // The row of `op` (AgentProtocol::operations()); the server hands on only requests it has one for.
        const AgentProtocol::Operation* operation = nullptr;
    };

    // The one answer to a request. Copies share the answer: the first send() or fail() wins.
    class Reply {
    public:
        void send(const QJsonValue& value = QJsonValue()) const;
        void fail(const QString& message) const;
        bool answered() const;
        // The connection the request came on (its Request's connectionID), and whether it is still
        // open (on the server's thread only: after it closed, connectionClosed has been emitted).
        quint64 connectionID() const;
        bool isConnectionOpen() const;
        // The process that made the connection, as the kernel gave it when the connection was admitted
        // (SO_PEERCRED, in the agent's PID namespace); 0 when unknown.
        pid_t peerProcess() const;

    private:
        friend class AgentSocketServer;
        struct State;
        std::shared_ptr<State> m_state;
    };

    using Handler = std::function<void(const Request&, const Reply&)>;

    AgentSocketServer(PeerCheck peerCheck, Handler handler, QObject* parent = nullptr);
    ~AgentSocketServer() override;

    // Listens at `path`, making its folder private first. A socket file left by an agent that is no
    // longer running is replaced; a path where another agent answers is an error.
    bool listen(const QString& path, QString* error);
    void close();

    // Sends one event to every connection whose "hello" was answered.
    void broadcast(const QJsonObject& event);

    int connectionCount() const { return static_cast<int>(m_connections.size()); }
    int connectionsOf(AgentProtocol::PeerKind kind) const;
    int subscriberCount() const;

Q_SIGNALS:
    // A peer failed the check; `reason` is for the log.
    void peerRefused(const QString& reason);
    void connectionClosed(quint64 connectionID);

private:
    struct Connection;
    struct Link;

    void accept();
    void readFrom(quint64 connectionID);
    void dispatch(quint64 connectionID, const QByteArray& line);
    void drop(quint64 connectionID, const QString& reason);
    void write(quint64 connectionID, const QByteArray& bytes);

    PeerCheck m_peerCheck;
    Handler m_handler;
    QLocalServer* m_server = nullptr;
    quint64 m_nextConnectionID = 1;
    QHash<quint64, std::shared_ptr<Connection>> m_connections;
    // Whether a refusal for too many MCP servers was logged since they were last below the bound.
    bool m_refusedTooMany = false;
    std::shared_ptr<Link> m_link;  // lets late Replies find (or miss) this object safely
};

}  // namespace orv
