#include "platform/BoxNetwork.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/ChildProcess.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

constexpr int kReadyMs = 5000;
constexpr qsizetype kStackOutputBytes = 4096;

QMutex g_probeMutex;
QSet<QString> g_worked;  // the stacks that worked; guarded by g_probeMutex

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of `text` to the file at `path` (async-signal-safe); false when it could not.
bool writeFileInChild(const char* path, const char* text, size_t size) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text, size) == ssize_t(size);
    ::close(fd);
    return written;
}

// Waits up to `milliseconds` for `fd` to be readable or closed.
bool waitReadable(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, milliseconds);
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0;
    }
}

// A process in a user and network namespace of its own (this user mapped to itself) that waits until
// `release` closes. Between fork and _exit only async-signal-safe calls.
struct Holder {
    pid_t pid = -1;
    int release = -1;  // the write end the holder waits on

    ~Holder() {
        if (release >= 0) ::close(release);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

    // 0, or the errno of the step that failed.
    int start() {
        char uidMap[64];
        char gidMap[64];
        const int uidSize = std::snprintf(uidMap, sizeof uidMap, "%u %u 1\n", ::getuid(), ::getuid());
        const int gidSize = std::snprintf(gidMap, sizeof gidMap, "%u %u 1\n", ::getgid(), ::getgid());
        int ready[2];
        int wait[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return errno;
        if (::pipe2(wait, O_CLOEXEC) != 0) {
            const int error = errno;
            ::close(ready[0]);
            ::close(ready[1]);
            return error;
        }
        pid = ::fork();
        if (pid < 0) {
            const int error = errno;
            for (int fd : {ready[0], ready[1], wait[0], wait[1]}) ::close(fd);
            return error;
        }
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            int error = 0;
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
                error = errno;
            else if (!writeFileInChild("/proc/self/setgroups", "deny", 4) ||
                     !writeFileInChild("/proc/self/uid_map", uidMap, size_t(uidSize)) ||
                     !writeFileInChild("/proc/self/gid_map", gidMap, size_t(gidSize)))
                error = errno != 0 ? errno : EPERM;
            (void)!::write(ready[1], &error, sizeof error);
            if (error != 0) ::_exit(1);
            char byte;
            while (::read(wait[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(wait[0]);
        release = wait[1];
        int error = ETIMEDOUT;
        if (waitReadable(ready[0], kReadyMs)) {
            int reported = 0;
            error =
                ::read(ready[0], &reported, sizeof reported) == ssize_t(sizeof reported) ? reported : ECHILD;
        }
        ::close(ready[0]);
        return error;
    }
};

}  // namespace

BoxNetwork::~BoxNetwork() {
    if (m_stack) {
        // The stack ends now; its exit takes the kernel tens of milliseconds (its device goes with
        // it), which the thread letting go of the box (a chat's, the main one) does not wait for: the
        // stack is reaped on a worker.
        m_stack->signalGroup(SIGKILL);
        const std::shared_ptr<ChildProcess> stack(std::move(m_stack));
        qsw::runOnWorkerWithoutAnswer({}, [stack] { stack->finish(); });
    }
    if (m_user >= 0) ::close(m_user);
    if (m_net >= 0) ::close(m_net);
}

QString BoxNetwork::program() {
    const QString named = qEnvironmentVariable(programVariable);
    if (!named.isEmpty() && QDir::isAbsolutePath(named)) return QDir::cleanPath(named);
    return QString::fromLatin1(defaultProgram);
}

std::shared_ptr<const BoxNetwork> BoxNetwork::make(QString& reason) {
    const QString stack = program();
    if (!QFileInfo(stack).isExecutable()) {
        reason = QStringLiteral("slirp4netns is not installed (%1)").arg(stack);
        return nullptr;
    }
    Holder holder;
    if (const int error = holder.start(); error != 0) {
        reason = QStringLiteral("couldn't make a network namespace: %1").arg(systemText(error));
        return nullptr;
    }
    std::shared_ptr<BoxNetwork> network(new BoxNetwork);
    const QByteArray folder = QStringLiteral("/proc/%1/ns/").arg(holder.pid).toLatin1();
    network->m_user = ::open((folder + "user").constData(), O_RDONLY | O_CLOEXEC);
    network->m_net = ::open((folder + "net").constData(), O_RDONLY | O_CLOEXEC);
    if (network->m_user < 0 || network->m_net < 0) {
        reason = QStringLiteral("couldn't open the box's namespaces: %1").arg(systemText(errno));
        return nullptr;
    }

    ChildProcess::Options options;
    options.program = stack;
    // Its input is its exit descriptor: it ends when this process lets go of the pipe, or ends.
    options.arguments = {QStringLiteral("--configure"),
                         QStringLiteral("--mtu=65520"),
                         QStringLiteral("--disable-host-loopback"),
                         QStringLiteral("--ready-fd=1"),
                         QStringLiteral("--exit-fd=0"),
                         QString::number(holder.pid),
                         QStringLiteral("tap0")};
    options.environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    options.input = ChildProcess::Stream::pipe;
    options.outputLimit = kStackOutputBytes;
    QByteArray said;
    QByteArray error;
    try {
        network->m_stack = std::make_unique<ChildProcess>(options);
        const qint64 deadline = ChildProcess::monotonicMs() + kReadyMs;
        network->m_stack->pump({[&said](QByteArrayView bytes) { said.append(bytes); },
                                [&error](QByteArrayView bytes) { error.append(bytes); }},
                               deadline, [&said] { return !said.isEmpty(); });
    } catch (const ChildProcessError& failure) {
        reason = QStringLiteral("couldn't start %1: %2").arg(stack, failure.description());
        return nullptr;
    }
    if (!said.startsWith('1')) {
        const QString line = ChildProcess::lastLine(error);
        reason = line.isEmpty() ? QStringLiteral("%1 did not say the network was ready").arg(stack) : line;
        return nullptr;
    }
    return network;
}

BoxNetwork::Probe BoxNetwork::probe() {
    const QString stack = program();
    {
        const QMutexLocker lock(&g_probeMutex);
        if (g_worked.contains(stack)) return {true, {}};
    }
    // Two threads asking at once may both try; they find the same.
    QString reason;
    if (!make(reason)) return {false, reason};
    const QMutexLocker lock(&g_probeMutex);
    g_worked.insert(stack);
    return {true, {}};
}

int BoxNetwork::joinInChild() const noexcept {
    if (::setns(m_user, CLONE_NEWUSER) != 0) return errno;
    if (::setns(m_net, CLONE_NEWNET) != 0) return errno;
    return 0;
}

QByteArray BoxNetwork::resolverFile(const QByteArray& host) {
    QByteArray text;
    for (const QByteArray& line : host.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("search") || trimmed.startsWith("domain") || trimmed.startsWith("options"))
            text += trimmed + '\n';
    }
    return text + "nameserver " + resolverAddress + '\n';
}

}  // namespace orv
