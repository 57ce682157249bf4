#include "app/Services/Shell/ApplicationInstance.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "Model/Agent/PeerRequirement.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Agent/ApplicationInstanceLock.h"
#include "platform/AppLog.h"
#include "platform/ProgramBundle.h"

namespace orv {

namespace {

ApplicationInstance::PeerCheck defaultPeerCheck() {
    return PeerRequirement({QString::fromLatin1(PeerRequirement::applicationIdentifier)},
                           ProgramBundle::bundleDirectory(), ::getuid())
        .peerCheck();
}

bool admitted(const ApplicationInstance::PeerCheck& check, QLocalSocket& socket) {
    const auto peer = PeerCredentials::ofSocket(static_cast<int>(socket.socketDescriptor()));
    return peer && check && check(*peer);
}

}  // namespace

ApplicationInstance::ApplicationInstance(QString runtimeFolder, PeerCheck peerCheck, QObject* parent)
    : QObject(parent),
      m_runtimeFolder(std::move(runtimeFolder)),
      m_peerCheck(peerCheck ? std::move(peerCheck) : defaultPeerCheck()) {}

ApplicationInstance::~ApplicationInstance() {
    if (m_server) {
        m_server->close();
        QLocalServer::removeServer(socketPath());
    }
}

QString ApplicationInstance::socketPath() const {
    return QDir(m_runtimeFolder).filePath(QString::fromLatin1(socketName));
}

ApplicationInstance::Claim ApplicationInstance::claim(const QStringList& links, QString* error,
                                                      int timeoutMs) {
    if (!AgentSocketPath::preparePrivateFolder(m_runtimeFolder, error)) return Claim::failed;
    const QByteArray message =
        QJsonDocument(QJsonObject{{QStringLiteral("open"), QJsonArray::fromStringList(links)}})
            .toJson(QJsonDocument::Compact) +
        '\n';
    // The lock is not only held by a running instance: the agent takes it for a moment to learn
    // whether the application runs, and an instance may hold it before it listens. So each round
    // tries the lock again before it tries the socket, until the wait is over.
    const QDeadlineTimer deadline(timeoutMs);
    QString problem = QStringLiteral("the running instance did not answer");
    while (true) {
        auto lock = std::make_unique<QLockFile>(ApplicationInstanceLock::path(m_runtimeFolder));
        // A lock left by a process that is gone is taken over; one held by a live process is not.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            return listen(error) ? Claim::primary : Claim::failed;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            if (error) *error = QStringLiteral("the instance lock cannot be taken");
            return Claim::failed;
        }
        if (message.size() > maxMessageBytes) {
            if (error) *error = QStringLiteral("the links are too long to hand over");
            return Claim::failed;
        }
        const Handover handover = forward(message, deadline, &problem);
        if (handover == Handover::taken) return Claim::forwarded;
        if (handover == Handover::refused || deadline.hasExpired()) break;
        QThread::msleep(50);
    }
    if (error) *error = problem;
    return Claim::failed;
}

bool ApplicationInstance::listen(QString* error) {
    // We hold the lock: a socket file left here belongs to an instance that is gone.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ApplicationInstance::accept);
    if (!m_server->listen(socketPath())) {
        if (error) *error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    return true;
}

ApplicationInstance::Handover ApplicationInstance::forward(const QByteArray& message,
                                                           const QDeadlineTimer& deadline, QString* problem) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
        *problem = socket.errorString();
        return Handover::unanswered;
    }
    if (!admitted(m_peerCheck, socket)) {
        *problem = QStringLiteral("the process at the instance socket is not Orvenna");
        return Handover::refused;
    }
    socket.write(message);
    socket.flush();
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
        socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
    if (socket.canReadLine() && socket.readLine().trimmed() == "ok") return Handover::taken;
    *problem = QStringLiteral("the running instance did not take the links");
    return Handover::unanswered;
}

void ApplicationInstance::accept() {
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!socket) return;
        if (!admitted(m_peerCheck, *socket)) {
            ORV_LOG(QStringLiteral("ApplicationInstance: refused a launch that is not Orvenna"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void ApplicationInstance::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxMessageBytes) socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(maxMessageBytes + 1);
    socket->disconnect(this);
    QJsonParseError problem{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &problem);
    const QJsonValue open = document.object().value(QStringLiteral("open"));
    if (problem.error != QJsonParseError::NoError || !open.isArray()) {
        socket->abort();
        return;
    }
    QStringList links;
    for (const QJsonValue& link : open.toArray())
        if (link.isString()) links.append(link.toString());
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    ORV_LOG(
        links.isEmpty()
            ? QStringLiteral("ApplicationInstance: another launch asked to come forward")
            : QStringLiteral("ApplicationInstance: took %1 link(s) from another launch").arg(links.size()));
    if (links.isEmpty())
        Q_EMIT reopenRequested();
    else
        Q_EMIT linksReceived(links);
}

}  // namespace orv
