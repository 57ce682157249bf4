/*
 * Opens a connection to the agent's Unix socket, checks the process at the other end, registers
 * the token's digest and waits for the reply. The open descriptor is the registration: started()
 * sends a second request on it and the destructor closes it. Failures in hold() after the object
 * is made go through one helper that closes the descriptor and still returns the object. A
 * descriptor of -1 therefore means no registration, and started() then does nothing.
 */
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

std::atomic<bool> g_logged{false};

void logUnknown(const QString& why) {
    // The exchange returns the earlier value, so when several threads fail at once only one of
    // them logs.
    if (!g_logged.exchange(true))
        ORV_LOG(QStringLiteral("AI: the run's launch could not be registered with the agent (%1); the MCP "
                               "server serves runs it can't confirm only while other apps may use it")
                    .arg(why));
}

// One send may take only part of the bytes, so the loop goes on from where it stopped.
// MSG_NOSIGNAL turns a closed connection into an error result instead of a SIGPIPE that could end
// the process.
bool sendAll(int fd, const QByteArray& bytes, int flags = 0) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL | flags);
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
        // Searched before waiting, so a line already complete returns at once. Bytes after the
        // newline are dropped, which suits a caller that reads a single answer.
        const qsizetype newline = buffer.indexOf('\n');
        if (newline >= 0) return buffer.left(newline);
        // Stops a peer that sends no newline from growing the buffer without end; it can pass the
        // limit by at most one chunk.
        if (buffer.size() > AgentProtocol::maxClientLineBytes) return std::nullopt;
        pollfd entry{fd, POLLIN, 0};
        // The remaining time is computed anew on each pass, so signals and partial lines do not
        // extend the wait. It is held at zero or more because a negative timeout makes poll() wait
        // indefinitely.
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

AgentLaunchRegistration::~AgentLaunchRegistration() {
    // Closing the connection ends the registration.
    if (m_fd >= 0) ::close(m_fd);
}

void AgentLaunchRegistration::started(pid_t process) const {
    if (m_fd < 0 || process <= 0) return;
    // Never waits: the agent's answer is left unread on the connection, which ends with the run.
    const AgentProtocol::Request request =
        AgentProtocol::request<AgentProtocol::Op::startMCPLaunch>(m_digest, QString::number(process));
    // MSG_DONTWAIT makes a full socket buffer a logged failure instead of a wait. The id is 2
    // because hold() used 1 on this connection.
    if (!sendAll(m_fd, AgentProtocol::encodeRequest(2, request), MSG_DONTWAIT))
        ORV_LOG(QStringLiteral("AI: the agent was not told which process the run is"));
}

std::shared_ptr<const AgentLaunchRegistration> AgentLaunchRegistration::hold(const QString& token) {
    return hold(
        token, AgentSocketPath::socketPath(),
        PeerRequirement::agentService(QString::fromLatin1(PeerRequirement::agentIdentifier)).peerCheck(),
        timeoutMs);
}

std::shared_ptr<const AgentLaunchRegistration> AgentLaunchRegistration::hold(const QString& token,
                                                                             const QString& socketPath,
                                                                             const PeerCheck& agentCheck,
                                                                             int timeout) {
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<AgentLaunchRegistration> held(new AgentLaunchRegistration);
    const auto unknown = [&held](const QString& why) {
        // Setting the field to -1 keeps the destructor from closing the same number again, which
        // could by then belong to another open file.
        if (held->m_fd >= 0) ::close(std::exchange(held->m_fd, -1));
        logUnknown(why);
        return held;
    };
    // Started before connecting, so time spent on connecting and sending shortens the wait for the
    // answer.
    const QDeadlineTimer deadline(timeout);
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as the field is refused too, which leaves room for the terminating zero; the
    // zeroed address supplies it.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return unknown(QStringLiteral("no socket path"));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // With SOCK_CLOEXEC a program started by this process does not inherit the descriptor. An
    // inherited copy would hold the connection open after this object closed its own.
    held->m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (held->m_fd < 0) return unknown(QString::fromLocal8Bit(std::strerror(errno)));
    int connected = -1;
    do {
        connected = ::connect(held->m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) return unknown(QStringLiteral("no agent at its socket"));
    const std::optional<PeerCredentials> peer = PeerCredentials::ofSocket(held->m_fd);
    // Checked before anything is sent, so another process at the socket never receives the digest.
    // An empty check counts as a refusal, since calling it would throw.
    if (!peer || !agentCheck || !agentCheck(*peer))
        return unknown(QStringLiteral("the process at the agent's socket is not the agent"));
    held->m_digest = Digest::hexOf(token.toLatin1());
    const AgentProtocol::Request request =
        AgentProtocol::request<AgentProtocol::Op::registerMCPLaunch>(held->m_digest);
    if (!sendAll(held->m_fd, AgentProtocol::encodeRequest(1, request)))
        return unknown(QStringLiteral("the agent closed the connection"));
    const std::optional<QByteArray> line = readLine(held->m_fd, deadline);
    const auto answer = line ? AgentProtocol::decode(*line) : std::nullopt;
    // Only a reply with the id of the request sent above counts. A failure message supplies its
    // own text as the reason; anything else is logged as no answer.
    if (!answer || answer->id != 1 || answer->kind != AgentProtocol::Message::Kind::reply)
        return unknown(answer && answer->kind == AgentProtocol::Message::Kind::failure
                           ? answer->failure
                           : QStringLiteral("no answer"));
    return held;
}

}  // namespace orv
