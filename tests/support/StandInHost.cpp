/*
 * Builds a network namespace with an address of its own by running iproute2's `ip`, and runs work
 * or processes inside it. The constructor removes the namespaces of ended processes, picks a free
 * /30, runs its configuration steps in order and opens the namespace; the first failure becomes
 * the skip reason. The open descriptor makes the object valid, and inside() and start() join the
 * namespace through it. The destructor deletes the pair and the namespace.
 */
#include "support/StandInHost.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

namespace orvtest {

namespace {

constexpr const char* kPrefix = "orvenna-stand-in-";
// The /30s of 10.213.0.0/16.
constexpr int kSubnets = 1 << 14;
// Side by side, two test programs pick a /30 one at a time.
constexpr const char* kLock = "/run/lock/orvenna-stand-in-hosts.lock";

QString ipProgram() {
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (::access(path, X_OK) == 0) return QString::fromLatin1(path);
    return {};
}

// What `ip` printed, or nothing when it failed (then `error` says why, where given).
std::optional<QByteArray> ip(const QStringList& arguments, QString* error = nullptr) {
    QProcess process;
    process.start(ipProgram(), arguments);
    const bool done = process.waitForFinished(60000);
    // Not starting, running past 60 seconds, crashing and a non-zero exit all count as failure.
    // The error text starts with "ip", so it is never empty after a failure, which the
    // constructor's steps rely on.
    if (done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return process.readAllStandardOutput();
    if (error)
        *error =
            QStringLiteral("ip %1: %2")
                .arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return std::nullopt;
}

// The namespaces of test programs that ended without removing theirs.
void removeLeftBehind() {
    const std::optional<QByteArray> listed = ip({QStringLiteral("netns"), QStringLiteral("list")});
    if (!listed) return;
    static const QRegularExpression ours(QStringLiteral("^%1([0-9]+)-[0-9]+$").arg(kPrefix));
    for (const QByteArray& line : listed->split('\n')) {
        // `ip` may print an id after the name, as in "name (id: 0)", so only the first word is
        // matched.
        const QString name = QString::fromLatin1(line.split(' ').first());
        const QRegularExpressionMatch match = ours.match(name);
        if (!match.hasMatch()) continue;
        const pid_t owner = pid_t(match.captured(1).toInt());
        // Signal 0 only asks whether the process exists. ESRCH means it is gone; with EPERM it
        // exists under another user and its namespace stays.
        if (::kill(owner, 0) != 0 && errno == ESRCH)
            ip({QStringLiteral("netns"), QStringLiteral("del"), name});
    }
}

// The IPv4 addresses this computer has.
QSet<QString> addressesInUse() {
    QSet<QString> addresses;
    const std::optional<QByteArray> shown =
        ip({QStringLiteral("-o"), QStringLiteral("-4"), QStringLiteral("addr"), QStringLiteral("show")});
    static const QRegularExpression inet(QStringLiteral("inet ([0-9.]+)/"));
    for (auto it = inet.globalMatch(QString::fromLatin1(shown.value_or(QByteArray()))); it.hasNext();)
        addresses.insert(it.next().captured(1));
    return addresses;
}

}  // namespace

StandInHost::StandInHost() {
    if (::geteuid() != 0) {
        m_skipReason = QStringLiteral("needs root to make a network namespace for the stand-ins' host");
        return;
    }
    if (ipProgram().isEmpty()) {
        m_skipReason = QStringLiteral("needs iproute2's ip to make the stand-ins' host");
        return;
    }
    static std::atomic<int> made{0};
    const int count = made++;
    const pid_t self = ::getpid();
    // Set only after the checks above, so the destructor does nothing after an early return but
    // still cleans up when a later step fails.
    m_name = QStringLiteral("%1%2-%3").arg(QLatin1String(kPrefix)).arg(self).arg(count);
    // At most 15 bytes.
    m_interface = QStringLiteral("orv%1s%2").arg(self).arg(count % 1000);

    const int lock = ::open(kLock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Held until the address is on the interface, where another program's addressesInUse() sees
    // it.
    if (lock >= 0) ::flock(lock, LOCK_EX);
    removeLeftBehind();
    const QSet<QString> inUse = addressesInUse();
    QString own;
    const int first = int((unsigned(self) * 4u + unsigned(count)) % unsigned(kSubnets));
    for (int tried = 0; tried < kSubnets && m_address.isEmpty(); ++tried) {
        const int subnet = (first + tried) % kSubnets;
        const QString base = QStringLiteral("10.213.%1.").arg(subnet >> 6);
        const int at = (subnet & 63) * 4;
        const QString mine = base + QString::number(at + 1);
        const QString theirs = base + QString::number(at + 2);
        if (inUse.contains(mine) || inUse.contains(theirs)) continue;
        own = mine;
        m_address = theirs;
    }
    QString error = m_address.isEmpty() ? QStringLiteral("no /30 of 10.213.0.0/16 is free") : QString();
    const QString inside = QStringLiteral("eth0");
    // The namespace has to exist before the far end of the pair can be put in it, and each end
    // before it gets its address.
    const QList<QStringList> steps = {
        {"netns", "add", m_name},
        {"link", "add", m_interface, "type", "veth", "peer", "name", inside, "netns", m_name},
        {"addr", "add", own + "/30", "dev", m_interface},
        {"link", "set", m_interface, "up"},
        {"-n", m_name, "addr", "add", m_address + "/30", "dev", inside},
        {"-n", m_name, "link", "set", inside, "up"},
        {"-n", m_name, "link", "set", "lo", "up"},
    };
    for (const QStringList& step : steps)
        if (error.isEmpty() && !ip(step, &error)) break;
    if (lock >= 0) ::close(lock);
    if (error.isEmpty()) {
        m_namespace = ::open(QFile::encodeName("/run/netns/" + m_name).constData(), O_RDONLY | O_CLOEXEC);
        if (m_namespace < 0)
            error =
                QStringLiteral("/run/netns/%1: %2").arg(m_name, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!error.isEmpty()) m_skipReason = QStringLiteral("can't make the stand-ins' host: ") + error;
}

StandInHost::~StandInHost() {
    if (m_namespace >= 0) ::close(m_namespace);
    if (m_name.isEmpty()) return;
    // Removing one end removes the pair at once, whoever still holds the namespace.
    ip({QStringLiteral("link"), QStringLiteral("del"), m_interface});
    ip({QStringLiteral("netns"), QStringLiteral("del"), m_name});
}

QString StandInHost::url(int port) const {
    return QStringLiteral("http://%1:%2").arg(m_address).arg(port);
}

// setns moves only the calling thread, so a thread made for this call joins and the caller stays
// where it is. `work` isn't called when joining fails.
void StandInHost::inside(const std::function<void()>& work) const {
    std::thread joined([this, &work] {
        if (::setns(m_namespace, CLONE_NEWNET) == 0) work();
    });
    joined.join();
}

// The program and arguments must already be set on `process`. The modifier runs in the child
// before exec, while the close-on-exec descriptor is still open; exiting with 127 keeps the
// program from running in the wrong namespace.
void StandInHost::start(QProcess& process) const {
    const int joined = m_namespace;
    process.setChildProcessModifier([joined] {
        if (::setns(joined, CLONE_NEWNET) != 0) ::_exit(127);
    });
    process.start();
}

}  // namespace orvtest
