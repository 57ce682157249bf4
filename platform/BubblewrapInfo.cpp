/*
 * Gathers bwrap's JSON from a non-blocking pipe, piece by piece, until the id of the box's first
 * process can be read out of it. The child is given the write end's number; this process must then
 * drop its own copy, or the pipe's end would not be seen. Once found, the id is remembered and
 * serves signalGroup().
 */
#include "platform/BubblewrapInfo.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QRegularExpression>
#include <cerrno>

#include "platform/ChildProcess.h"

namespace orv {

namespace {

// bwrap's JSON is a few lines: anything longer is not it.
constexpr qsizetype kMaxInfoBytes = 4096;

}  // namespace

BubblewrapInfo::BubblewrapInfo() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw ChildProcessError(errno);
    m_read = fds[0];
    m_write = fds[1];
}

BubblewrapInfo::~BubblewrapInfo() {
    if (m_read >= 0) ::close(m_read);
    if (m_write >= 0) ::close(m_write);
}

QStringList BubblewrapInfo::options() const {
    return {QStringLiteral("--info-fd"), QString::number(m_write)};
}

void BubblewrapInfo::closeWriteEnd() {
    const QMutexLocker lock(&m_mutex);
    if (m_write >= 0) ::close(m_write);
    m_write = -1;
}

std::optional<pid_t> BubblewrapInfo::leader() {
    const QMutexLocker lock(&m_mutex);
    while (!m_leader && m_read >= 0) {
        char buffer[512];
        const ssize_t got = ::read(m_read, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Not written yet.
        if (got < 0 && errno == EAGAIN) break;
        if (got <= 0 || m_text.size() + got > kMaxInfoBytes) {
            // Nothing more to come.
            ::close(m_read);
            m_read = -1;
            break;
        }
        m_text.append(buffer, got);
        m_leader = leaderIn(m_text);
    }
    return m_leader;
}

bool BubblewrapInfo::signalGroup(int signal) {
    const std::optional<pid_t> group = leader();
    // A negative id addresses the whole group: leader 4711 is signalled as -4711.
    return group && ::kill(-*group, signal) == 0;
}

std::optional<pid_t> BubblewrapInfo::leaderIn(const QByteArray& text) {
    // The comma or brace after the digits shows that the number is whole: a text cut after "12" of
    // 1234 does not match yet. Nine digits fit an int.
    static const QRegularExpression field(QStringLiteral("\"child-pid\"\\s*:\\s*([0-9]{1,9})\\s*[,}]"));
    const QRegularExpressionMatch match = field.match(QString::fromLatin1(text));
    if (!match.hasMatch()) return std::nullopt;
    const int pid = match.captured(1).toInt();
    // Negated for kill(), 1 would mean every process we may signal and 0 our own group.
    if (pid <= 1) return std::nullopt;
    return pid_t(pid);
}

}  // namespace orv
