/*
 * Carries requests to the agent over one local socket and matches each answer to its request by
 * id. connectToAgent() has to succeed before anything is sent. After that, bytes pass from
 * readAvailable() through handleLine() to resolve(), which hands the answer either to a blocked
 * requestAndWait() through m_waited or to a callback through m_pending. When the connection ends,
 * failAll() settles what is still open in both tables.
 */
#include "Services/Agent/AgentSocketClient.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTimer>

#include "Services/Agent/AgentProtocol.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"

namespace orv {

namespace {

AgentSocketClient::Result result(AgentSocketClient::Result::Status status, const QString& message = {}) {
    AgentSocketClient::Result r;
    r.status = status;
    r.message = message;
    return r;
}

}  // namespace

AgentSocketClient::AgentSocketClient(PeerCheck agentCheck, QObject* parent)
    : QObject(parent), m_agentCheck(std::move(agentCheck)), m_lines(AgentProtocol::maxClientLineBytes) {}

AgentSocketClient::~AgentSocketClient() {
    // Callbacks still waiting are dropped with their client; nothing runs after destruction.
    for (auto& pending : m_pending) delete pending.timer;
    m_pending.clear();
    // The socket is a child object, deleted only later by the QObject base. With its signals cut,
    // its closing cannot call back into a client whose members are gone.
    if (m_socket) m_socket->disconnect(this);
}

AgentSocketClient::Result::Status AgentSocketClient::connectToAgent(
    const QString& path, int timeoutMs, QString* error, std::optional<PeerCredentials>* refusedPeer) {
    // Requests of an earlier connection end as disconnected. Their failures are queued, but cannot
    // hit a request of the new connection, because m_nextID is never reset and ids do not repeat.
    disconnectFromAgent();
    auto fail = [&](Result::Status status, const QString& why) {
        if (error) *error = why;
        disconnectFromAgent();
        return status;
    };
    m_socket = new QLocalSocket(this);
    // In the AI tools' box under Landlock alone a Unix socket comes from the box's keeper already
    // connected to the agent's socket (the only one it hands out): it is used as it is.
    const int handed = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un connectedTo{};
    socklen_t size = sizeof connectedTo;
    // getpeername() succeeds only on a socket that already has a peer. An ordinary new socket
    // fails here, is closed, and the connection is made by path instead.
    if (handed >= 0 && ::getpeername(handed, reinterpret_cast<sockaddr*>(&connectedTo), &size) == 0) {
        m_socket->setSocketDescriptor(handed, QLocalSocket::ConnectedState);
    } else {
        if (handed >= 0) ::close(handed);
        m_socket->connectToServer(path);
        if (!m_socket->waitForConnected(timeoutMs))
            return fail(Result::Status::notReachable, m_socket->errorString());
    }
    // The check comes before any signal is connected and before anything is read or sent, so
    // nothing from an unchecked process reaches handleLine(). Missing credentials or an empty
    // m_agentCheck count as a refusal.
    const auto peer = PeerCredentials::ofSocket(static_cast<int>(m_socket->socketDescriptor()));
    if (!peer || !m_agentCheck || !m_agentCheck(*peer)) {
        const QString who = peer ? peer->executable : QString();
        if (refusedPeer) *refusedPeer = peer;
        ORV_LOG(QStringLiteral("Agent connection: refused the process at the agent's socket (%1)")
                    .arg(who.isEmpty() ? QStringLiteral("unknown") : who));
        return fail(Result::Status::refused, QStringLiteral("the process at the socket is not the agent"));
    }
    // An end noticed before the handlers below are connected would reach none of them, so the
    // state is asked once more.
    if (m_socket->state() != QLocalSocket::ConnectedState)
        return fail(Result::Status::notReachable, QStringLiteral("the agent closed the connection"));
    // A fresh buffer keeps a half-received line of an earlier connection from being joined to the
    // first line of this one.
    m_lines = LineBuffer(AgentProtocol::maxClientLineBytes);
    connect(m_socket, &QLocalSocket::readyRead, this, &AgentSocketClient::readAvailable);
    connect(m_socket, &QLocalSocket::disconnected, this, [this] {
        failAll(Result::Status::disconnected, QStringLiteral("the connection to the agent ended"));
        Q_EMIT disconnected();
    });
    // A peer that resets the connection can surface as an error (a failed write) before, or
    // instead of, the end of the stream.
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        // A wait that merely ran out, as in requestAndWait(), does not mean that the connection is
        // over.
        if (error == QLocalSocket::SocketTimeoutError || error == QLocalSocket::OperationError) return;
        readAvailable();  // answers that arrived before the end still count
        // readAvailable() may itself have closed the connection over an oversized message and
        // emitted disconnected(); going on would emit it twice.
        if (!m_socket) return;
        disconnectFromAgent();
        Q_EMIT disconnected();
    });
    // Here replied means only that the connection stands; no request has been answered yet.
    return Result::Status::replied;
}

bool AgentSocketClient::isConnected() const {
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

void AgentSocketClient::disconnectFromAgent() {
    if (!m_socket) return;
    // Cut first, so that abort() does not run the disconnected handler. This method therefore
    // emits no disconnected() of its own; callers that need the signal emit it afterwards.
    m_socket->disconnect(this);
    m_socket->abort();
    // Deleted later because this can run inside one of the socket's own signals.
    m_socket->deleteLater();
    m_socket = nullptr;
    failAll(Result::Status::disconnected, QStringLiteral("the connection to the agent ended"));
}

qint64 AgentSocketClient::send(const AgentProtocol::Request& request) {
    const qint64 id = m_nextID++;
    m_socket->write(AgentProtocol::encodeRequest(id, request));
    // Written out at once, since requestAndWait() runs no event loop that would do it. Callers
    // check isConnected() first, as m_socket may be null.
    m_socket->flush();
    return id;
}

void AgentSocketClient::request(const AgentProtocol::Request& request, int timeoutMs, QObject* context,
                                Callback done) {
    if (!isConnected()) {
        QPointer<QObject> guard(context);
        // A QPointer is null both when no context was given and when the context has died; the
        // flag tells the two apart, and only the second drops the callback.
        const bool hasContext = context != nullptr;
        QMetaObject::invokeMethod(
            this,
            [guard, hasContext, done = std::move(done)] {
                if (hasContext && !guard) return;
                if (done)
                    qsw::runCallback("agent reply handler", [&] {
                        done(result(Result::Status::notReachable,
                                    QStringLiteral("not connected to the agent")));
                    });
            },
            Qt::QueuedConnection);
        return;
    }
    const qint64 id = send(request);
    Pending pending;
    pending.context = context;
    pending.hasContext = context != nullptr;
    pending.done = std::move(done);
    pending.timer = new QTimer(this);
    pending.timer->setSingleShot(true);
    // resolve() removes the entry, so an answer arriving after the time limit finds no request and
    // is dropped.
    connect(pending.timer, &QTimer::timeout, this, [this, id] {
        resolve(id, result(Result::Status::timedOut, QStringLiteral("the agent did not answer in time")));
    });
    pending.timer->start(timeoutMs);
    m_pending.insert(id, std::move(pending));
}

AgentSocketClient::Result AgentSocketClient::requestAndWait(const AgentProtocol::Request& request,
                                                            int timeoutMs) {
    if (!isConnected())
        return result(Result::Status::notReachable, QStringLiteral("not connected to the agent"));
    const qint64 id = send(request);
    // timedOut marks an entry as not answered yet. If this is id 7, the reply with id 7 makes
    // resolve() overwrite the entry, and the loop sees another status on its next turn.
    m_waited.insert(id, result(Result::Status::timedOut));
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // Looked at before the connection, so an answer that came just ahead of the end is still
        // returned.
        const Result current = m_waited.value(id);
        if (current.status != Result::Status::timedOut) {
            m_waited.remove(id);
            return current;
        }
        if (!isConnected()) {
            m_waited.remove(id);
            return result(Result::Status::disconnected, QStringLiteral("the connection to the agent ended"));
        }
        if (deadline.hasExpired()) break;
        // Bytes already buffered are read without waiting, as no further data may follow them.
        // Each wait gets only the time left: with a limit of 5000 ms and an event after 1200 ms,
        // the next lasts at most 3800 ms.
        if (m_socket->bytesAvailable() == 0)
            m_socket->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        // This handles every line that arrived, so events and callbacks of other requests can run
        // inside the blocking call.
        readAvailable();
    }
    m_waited.remove(id);
    return result(Result::Status::timedOut, QStringLiteral("the agent did not answer in time"));
}

void AgentSocketClient::readAvailable() {
    if (!m_socket) return;
    const QList<QByteArray> lines = m_lines.append(m_socket->readAll());
    for (const QByteArray& line : lines) handleLine(line);
    // Lines completed before the overflow have been handled by now.
    if (m_lines.overflowed()) {
        ORV_LOG(QStringLiteral("Agent connection: a message over the size limit; closing"));
        disconnectFromAgent();
        Q_EMIT disconnected();
    }
}

void AgentSocketClient::handleLine(const QByteArray& line) {
    const auto message = AgentProtocol::decode(line);
    if (!message) return;  // an agent of another version may send what we do not know
    using Kind = AgentProtocol::Message::Kind;
    switch (message->kind) {
        case Kind::event:
            Q_EMIT eventReceived(message->event);
            return;
        case Kind::reply: {
            Result r = result(Result::Status::replied);
            r.reply = message->reply;
            resolve(message->id, r);
            return;
        }
        case Kind::failure:
            resolve(message->id, result(Result::Status::failed, message->failure));
            return;
        case Kind::request:
            return;  // the agent never asks
    }
}

void AgentSocketClient::resolve(qint64 id, const Result& r) {
    // A blocked caller's entry is only filled in here; requestAndWait() removes it.
    if (auto waited = m_waited.find(id); waited != m_waited.end()) {
        *waited = r;
        return;
    }
    auto it = m_pending.find(id);
    if (it == m_pending.end()) return;
    // Taken out of the table before the callback runs, so the callback may send new requests, and
    // a second resolve() for this id finds nothing.
    Pending pending = std::move(*it);
    m_pending.erase(it);
    // The timer's own timeout may be what called this, so it cannot be deleted on the spot.
    if (pending.timer) pending.timer->deleteLater();
    if (pending.hasContext && !pending.context) return;
    if (!pending.done) return;
    qsw::runCallback("agent reply handler", [&] { pending.done(r); });
}

void AgentSocketClient::failAll(Result::Status status, const QString& message) {
    // Set at once, because the waiting loop reads the table directly. An answer already stored is
    // kept.
    for (auto it = m_waited.begin(); it != m_waited.end(); ++it)
        if (it->status == Result::Status::timedOut) *it = result(status, message);
    const QList<qint64> ids = m_pending.keys();
    // Resolved on a later turn of the loop: failAll runs inside socket signals and disconnect calls.
    for (const qint64 id : ids) {
        // If the request is resolved before this queued call runs, resolve() no longer finds the
        // id and does nothing.
        QMetaObject::invokeMethod(
            this, [this, id, status, message] { resolve(id, result(status, message)); },
            Qt::QueuedConnection);
    }
}

}  // namespace orv
