/*
 * Carries requests from local clients to a handler and the answers back. Control runs from
 * accept(), which admits or refuses a peer, to readFrom(), which cuts its bytes into lines, to
 * dispatch(), which checks a line and calls the handler with a Reply. These steps look the
 * connection up by number, so one that runs after a drop() finds nothing and returns. A Reply
 * holds no pointer to the server: it goes through the shared Link and posts a queued call, so its
 * bytes are written on the server's thread.
 */
#include "Services/Agent/AgentSocketServer.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "Model/Agent/PeerRequirement.h"
#include "Services/Agent/AgentSocketPath.h"
#include "platform/AppLog.h"
#include "platform/LineBuffer.h"
#include "utils/Dispatch.h"

namespace orv {

// Cleared by the server's destructor under the mutex, so a Reply answered on another thread either
// posts to a live server (which cannot be destroyed while the mutex is held) or finds it gone.
struct AgentSocketServer::Link {
    std::mutex mutex;
    AgentSocketServer* server = nullptr;  // guarded by mutex
};

// Held by shared_ptr, so a function that has copied the pointer can go on using it after drop() or
// close() took the entry out of the hash. The socket is not owned here: it is a child of the
// server and is ended with deleteLater().
struct AgentSocketServer::Connection {
    quint64 id = 0;
    QLocalSocket* socket = nullptr;
    AgentProtocol::PeerKind peer = AgentProtocol::PeerKind::mcpServer;
    pid_t process = 0;
    // Keeps an unfinished line between reads; once it has overflowed, readFrom() closes the
    // connection.
    LineBuffer lines{AgentProtocol::maxServerLineBytes};
    bool subscribed = false;
};

// Everything an answer needs is copied here when the request is dispatched, so a late answer does
// not need the Connection. The link is weak, so a Reply kept for long does not keep the Link
// alive.
struct AgentSocketServer::Reply::State {
    std::weak_ptr<Link> link;
    quint64 connectionID = 0;
    pid_t peerProcess = 0;
    qint64 requestID = 0;
    QString op;
    // A reply to it subscribes its connection to the events (the request is a "hello").
    bool subscribes = false;
    // exchange(true) lets exactly one caller see false, so send(), fail() and the destructor
    // cannot answer twice, even from different threads.
    std::atomic<bool> answered{false};

    // `subscribe`: the connection gets events from this answer on (a "hello" answered with a reply).
    void deliver(const QByteArray& bytes, bool subscribe = false) {
        // A server that is gone shows in two ways: the Link has expired, or someone still holds it
        // for a moment and its server pointer is already null. Both must be tested.
        const auto strong = link.lock();
        if (!strong) return;
        std::lock_guard lock(strong->mutex);
        AgentSocketServer* server = strong->server;
        if (!server) return;
        // Copied to a local because the lambda runs later, when this State may be destroyed: the
        // destructor itself calls deliver(), so capturing `this` would dangle.
        const quint64 connection = connectionID;
        // Queued even when the answer is given on the server's own thread inside the handler. Qt
        // discards the posted call if the server is destroyed before it runs.
        QMetaObject::invokeMethod(
            server,
            [server, connection, bytes, subscribe] {
                // Set in the same call that writes the answer, so no broadcast() on this thread
                // can slip between the two and send an event ahead of the "hello" answer.
                if (subscribe)
                    if (const auto found = server->m_connections.find(connection);
                        found != server->m_connections.end())
                        (*found)->subscribed = true;
                server->write(connection, bytes);
            },
            Qt::QueuedConnection);
    }

    // Runs on whichever thread lets the last copy go. A handler that returns without answering or
    // keeping a copy ends up here as soon as dispatch() gives up its own Reply.
    ~State() {
        if (!answered.exchange(true)) {
            ORV_LOG(QStringLiteral("Agent: operation %1 ended without an answer").arg(op));
            deliver(AgentProtocol::encodeFailure(requestID, QStringLiteral("The agent did not answer.")));
        }
    }
};

// A default-made Reply has no state, and answering it does nothing. The subscription flag is
// passed on here and not in fail(), which is why a refused "hello" gets no events.
void AgentSocketServer::Reply::send(const QJsonValue& value) const {
    if (!m_state || m_state->answered.exchange(true)) return;
    m_state->deliver(AgentProtocol::encodeReply(m_state->requestID, value), m_state->subscribes);
}

void AgentSocketServer::Reply::fail(const QString& message) const {
    if (!m_state || m_state->answered.exchange(true)) return;
    m_state->deliver(AgentProtocol::encodeFailure(m_state->requestID, message));
}

// True once an answer is claimed, which is earlier than its being written: delivery is queued, and
// the bytes are dropped if the connection closes first.
bool AgentSocketServer::Reply::answered() const {
    return m_state && m_state->answered.load();
}

quint64 AgentSocketServer::Reply::connectionID() const {
    return m_state ? m_state->connectionID : 0;
}

pid_t AgentSocketServer::Reply::peerProcess() const {
    return m_state ? m_state->peerProcess : 0;
}

// The mutex keeps the server from being destroyed during the lookup but does not guard
// m_connections, which accept(), drop() and close() change without it.
bool AgentSocketServer::Reply::isConnectionOpen() const {
    const auto strong = m_state ? m_state->link.lock() : nullptr;
    if (!strong) return false;
    std::lock_guard lock(strong->mutex);
    return strong->server && strong->server->m_connections.contains(m_state->connectionID);
}

// The requirement is captured by value, so the check may outlive the argument. A peer is refused
// when no identifier is admitted for it, and also when its identifier has no peer kind.
AgentSocketServer::PeerCheck AgentSocketServer::admitting(const PeerRequirement& clients) {
    return [clients](const PeerCredentials& peer) -> std::optional<AgentProtocol::PeerKind> {
        const auto identifier = clients.admittedIdentifier(peer.uid, peer.executable);
        return identifier ? AgentProtocol::peerKind(*identifier) : std::nullopt;
    };
}

AgentSocketServer::AgentSocketServer(PeerCheck peerCheck, Handler handler, QObject* parent)
    : QObject(parent),
      m_peerCheck(std::move(peerCheck)),
      m_handler(std::move(handler)),
      m_link(std::make_shared<Link>()) {
    m_link->server = this;
}

// The Link is cleared before close(), so no Reply can post to the server while its connections are
// being taken down.
AgentSocketServer::~AgentSocketServer() {
    {
        std::lock_guard lock(m_link->mutex);
        m_link->server = nullptr;
    }
    close();
}

// The first two failures return before close(), so a server that is already listening goes on
// undisturbed. A failure of the listen itself comes after it and leaves neither a listener nor
// connections.
bool AgentSocketServer::listen(const QString& path, QString* error) {
    if (!AgentSocketPath::preparePrivateFolder(QFileInfo(path).absolutePath(), error)) return false;
    if (QFileInfo::exists(path)) {
        QLocalSocket probe;
        probe.connectToServer(path);
        // The file alone proves nothing, since a socket file outlives a process that crashed; only
        // an accepted connection shows a live agent. This blocks the calling thread for up to 500
        // ms.
        if (probe.waitForConnected(500)) {
            probe.abort();
            if (error) *error = QStringLiteral("another agent is listening at %1").arg(path);
            return false;
        }
        // A leftover file would make the listen below fail with the address in use.
        QLocalServer::removeServer(path);
    }
    close();
    m_server = new QLocalServer(this);
    // The options are applied when the socket is created, so they must be set before listen().
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &AgentSocketServer::accept);
    if (!m_server->listen(path)) {
        if (error) *error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

// Empties the hash and cuts the signals before abort(), so no drop() runs for these connections
// and connectionClosed is not emitted for them.
void AgentSocketServer::close() {
    const auto connections = m_connections;
    m_connections.clear();
    for (const auto& connection : connections) {
        connection->socket->disconnect(this);
        connection->socket->abort();
        // Deferred, because close() can be reached from a handler while readFrom() for this very
        // socket is still on the stack.
        connection->socket->deleteLater();
    }
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

int AgentSocketServer::connectionsOf(AgentProtocol::PeerKind kind) const {
    int n = 0;
    for (const auto& connection : m_connections) n += connection->peer == kind ? 1 : 0;
    return n;
}

int AgentSocketServer::subscriberCount() const {
    int n = 0;
    for (const auto& connection : m_connections) n += connection->subscribed ? 1 : 0;
    return n;
}

// One newConnection signal may stand for several waiting clients, hence the loop. m_server is
// tested again each round because a handler or a slot run from here may have called close().
void AgentSocketServer::accept() {
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!socket) return;
        const auto peer = PeerCredentials::ofSocket(static_cast<int>(socket->socketDescriptor()));
        std::optional<AgentProtocol::PeerKind> admitted;
        // A check that throws leaves `admitted` empty, and so does a missing check or missing
        // credentials; each of these refuses the peer.
        qsw::runCallback("agent peer check", [&] {
            if (peer && m_peerCheck) admitted = m_peerCheck(*peer);
        });
        // The application's rights go only to a process beside the agent: one in a PID namespace of
        // its own runs in an AI tool's box, whatever executable it shows.
        const bool boxed = admitted == AgentProtocol::PeerKind::application && !peer->inOwnPidNamespace;
        // Counted before the newcomer is inserted: with 63 open it becomes the 64th, with 64 open
        // it is refused.
        const bool tooMany = admitted == AgentProtocol::PeerKind::mcpServer &&
                             connectionsOf(AgentProtocol::PeerKind::mcpServer) >= maxMCPServerConnections;
        if (!admitted || boxed || tooMany) {
            QString reason =
                peer ? QStringLiteral("uid %1, executable %2")
                           .arg(peer->uid)
                           .arg(peer->executable.isEmpty() ? QStringLiteral("unknown") : peer->executable)
                     : QStringLiteral("no peer credentials");
            if (boxed) reason += QStringLiteral(", in another PID namespace");
            if (tooMany)
                reason +=
                    QStringLiteral(", with %1 MCP servers connected already").arg(maxMCPServerConnections);
            // A tool opening connections in a loop is logged once until they go below the bound again.
            if (!tooMany || !std::exchange(m_refusedTooMany, true))
                ORV_LOG(QStringLiteral("Agent: refused a client (%1)").arg(reason));
            socket->abort();
            socket->deleteLater();
            Q_EMIT peerRefused(reason);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        // Numbers start at 1 and go up, so 0 can stand for no connection, and a late answer cannot
        // reach a client that connected afterwards.
        connection->id = m_nextConnectionID++;
        connection->socket = socket;
        connection->peer = *admitted;
        connection->process = peer->pid;
        // The pending socket is a child of the QLocalServer, which close() deletes at once; as a
        // child of this object it lasts until its own deferred deletion.
        socket->setParent(this);
        const quint64 id = connection->id;
        m_connections.insert(id, connection);
        if (connectionsOf(AgentProtocol::PeerKind::mcpServer) < maxMCPServerConnections)
            m_refusedTooMany = false;
        connect(socket, &QLocalSocket::readyRead, this, [this, id] { readFrom(id); });
        connect(socket, &QLocalSocket::disconnected, this, [this, id] { drop(id, QString()); });
        ORV_LOG(QStringLiteral("Agent: client connected"));
        // Bytes may have arrived before the signal was connected.
        if (socket->bytesAvailable() > 0) readFrom(id);
    }
}

void AgentSocketServer::readFrom(quint64 connectionID) {
    const auto connection = m_connections.value(connectionID);
    if (!connection) return;
    const QList<QByteArray> lines = connection->lines.append(connection->socket->readAll());
    for (const QByteArray& line : lines) {
        // A line may close the connection. If the second of three lines is malformed, the third is
        // never dispatched.
        if (!m_connections.contains(connectionID)) return;
        dispatch(connectionID, line);
    }
    // Tested after the loop, so the lines that append() returned are served before the connection
    // is closed.
    if (connection->lines.overflowed()) drop(connectionID, QStringLiteral("a line over the size limit"));
}

// A line that is no request closes the connection; each later check has a request id to answer and
// leaves it open. The permission check comes before the arguments, so a peer without the right
// gets the same refusal whatever it sent.
void AgentSocketServer::dispatch(quint64 connectionID, const QByteArray& line) {
    const auto connection = m_connections.value(connectionID);
    if (!connection) return;
    QString problem;
    const auto message = AgentProtocol::decode(line, &problem);
    if (!message || message->kind != AgentProtocol::Message::Kind::request) {
        drop(connectionID, message ? QStringLiteral("a message that is not a request") : problem);
        return;
    }
    const AgentProtocol::Operation* operation = AgentProtocol::operation(message->op);
    if (!operation) {
        // Written at once, while a Reply's answer is queued, so this failure can overtake the
        // answer to an earlier request. The id ties each answer to its request.
        write(connectionID, AgentProtocol::encodeFailure(message->id, QStringLiteral("Unknown operation.")));
        return;
    }
    if (!AgentProtocol::allows(*operation, connection->peer)) {
        ORV_LOG(QStringLiteral("Agent: refused operation %1 from %2")
                    .arg(operation->name, AgentProtocol::peerName(connection->peer)));
        write(connectionID,
              AgentProtocol::encodeFailure(message->id, QString::fromLatin1(AgentProtocol::refusedText)));
        return;
    }
    if (const auto wrong = AgentProtocol::checkArguments(*operation, message->args)) {
        write(connectionID, AgentProtocol::encodeFailure(message->id, *wrong));
        return;
    }
    Reply reply;
    reply.m_state = std::make_shared<Reply::State>();
    reply.m_state->link = m_link;
    reply.m_state->connectionID = connectionID;
    reply.m_state->peerProcess = connection->process;
    reply.m_state->requestID = message->id;
    reply.m_state->op = message->op;
    reply.m_state->subscribes = operation->op == AgentProtocol::Op::hello;
    // Lives only for the length of the call below; a handler that answers later must copy the
    // fields it needs.
    const Request request{connectionID, message->id, message->op, message->args, operation};
    const bool handled = qsw::runCallback("agent operation", [&] {
        // Sends a missing handler down the same path as one that throws.
        if (!m_handler) throw std::runtime_error("no handler");
        m_handler(request, reply);
    });
    if (!handled) {
        ORV_LOG(QStringLiteral("Agent: operation %1 failed").arg(message->op));
        // Has no effect if the handler answered before it threw, since the first answer stands.
        reply.fail(QStringLiteral("The agent could not carry out the operation."));
    }
}

// take() makes a second call for the same number do nothing, so connectionClosed is emitted once
// at most. It is emitted last, when the counts no longer include the connection. An empty reason,
// as for a client that hung up, logs nothing.
void AgentSocketServer::drop(quint64 connectionID, const QString& reason) {
    const auto connection = m_connections.take(connectionID);
    if (!connection) return;
    if (!reason.isEmpty()) ORV_LOG(QStringLiteral("Agent: closed a client connection: %1").arg(reason));
    connection->socket->disconnect(this);
    connection->socket->abort();
    connection->socket->deleteLater();
    Q_EMIT connectionClosed(connectionID);
}

void AgentSocketServer::write(quint64 connectionID, const QByteArray& bytes) {
    const auto connection = m_connections.value(connectionID);
    if (!connection) return;
    connection->socket->write(bytes);
}

// Writes directly, without queueing or locking, so it must be called on the server's thread.
void AgentSocketServer::broadcast(const QJsonObject& event) {
    const QByteArray bytes = AgentProtocol::encodeEvent(event);
    for (const auto& connection : std::as_const(m_connections))
        if (connection->subscribed) connection->socket->write(bytes);
}

}  // namespace orv
