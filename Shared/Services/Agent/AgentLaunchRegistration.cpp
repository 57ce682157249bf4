#include "Services/Agent/AgentLaunchRegistration.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonObject>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "Model/Agent/PeerRequirement.h"
#include "Services/Agent/AgentProtocol.h"
#include "Services/Agent/AgentSocketPath.h"
#include "platform/AppLog.h"
#include "platform/Digest.h"
#include "platform/PeerCredentials.h"

namespace orv {

namespace {

// The registration's connection; closing it ends the registration.
struct Held {
    int fd = -1;
    ~Held() {
        if (fd >= 0) ::close(fd);
    }
};

std::atomic<bool> g_logged{false};

std::shared_ptr<const void> unknown(const std::shared_ptr<Held>& held, const QString& why) {
    if (held->fd >= 0) ::close(std::exchange(held->fd, -1));
    if (!g_logged.exchange(true))
        ORV_LOG(QStringLiteral("AI: the run's launch could not be registered with the agent (%1); the MCP "
                               "server serves runs it can't confirm only while other apps may use it")
                    .arg(why));
    return held;
}

bool sendAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// The first line the agent sends, within the deadline; nothing on a timeout, an end or an error.
std::optional<QByteArray> readLine(int fd, const QDeadlineTimer& deadline) {
    QByteArray buffer;
    char chunk[4096];
    for (;;) {
        const qsizetype newline = buffer.indexOf('\n');
        if (newline >= 0) return buffer.left(newline);
        if (buffer.size() > AgentProtocol::maxClientLineBytes) return std::nullopt;
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        buffer.append(chunk, n);
    }
}

}  // namespace

std::shared_ptr<const void> AgentLaunchRegistration::hold(const QString& token) {
    return hold(
        token, AgentSocketPath::socketPath(),
        PeerRequirement::agentService(QString::fromLatin1(PeerRequirement::agentIdentifier)).peerCheck(),
        timeoutMs);
}

std::shared_ptr<const void> AgentLaunchRegistration::hold(const QString& token, const QString& socketPath,
                                                          const PeerCheck& agentCheck, int timeout) {
    auto held = std::make_shared<Held>();
    const QDeadlineTimer deadline(timeout);
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return unknown(held, QStringLiteral("no socket path"));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    held->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (held->fd < 0) return unknown(held, QString::fromLocal8Bit(std::strerror(errno)));
    int connected = -1;
    do {
        connected = ::connect(held->fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) return unknown(held, QStringLiteral("no agent at its socket"));
    const std::optional<PeerCredentials> peer = PeerCredentials::ofSocket(held->fd);
    if (!peer || !agentCheck || !agentCheck(*peer))
        return unknown(held, QStringLiteral("the process at the agent's socket is not the agent"));
    const AgentProtocol::Request request =
        AgentProtocol::request<AgentProtocol::Op::registerMCPLaunch>(Digest::hexOf(token.toLatin1()));
    if (!sendAll(held->fd, AgentProtocol::encodeRequest(1, request)))
        return unknown(held, QStringLiteral("the agent closed the connection"));
    const std::optional<QByteArray> line = readLine(held->fd, deadline);
    const auto answer = line ? AgentProtocol::decode(*line) : std::nullopt;
    if (!answer || answer->id != 1 || answer->kind != AgentProtocol::Message::Kind::reply)
        return unknown(held, answer && answer->kind == AgentProtocol::Message::Kind::failure
                                 ? answer->failure
                                 : QStringLiteral("no answer"));
    return held;
}

}  // namespace orv
