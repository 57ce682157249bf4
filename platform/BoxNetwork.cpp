#include "platform/BoxNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/ChildBox.h"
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

// This computer's IPv4 addresses on all its interfaces, loopback's left out (the box has a loopback of
// its own), each once, in network order.
std::vector<in_addr_t> hostAddresses() {
    std::vector<in_addr_t> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        const in_addr_t address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        if ((ntohl(address) >> 24) == IN_LOOPBACKNET) continue;
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    ::freeifaddrs(list);
    return addresses;
}

// The rtnetlink requests that add a prohibit route for each of `addresses` to the main table, each
// asking for its acknowledgement. Made before the fork: the child only sends them.
struct ProhibitRoutes {
    struct Request {
        nlmsghdr header;
        rtmsg route;
        rtattr destinationHeader;
        in_addr_t destination;
    };
    std::vector<Request> requests;

    explicit ProhibitRoutes(const std::vector<in_addr_t>& addresses) {
        for (const in_addr_t address : addresses) {
            Request request{};
            request.header.nlmsg_len = sizeof(Request);
            request.header.nlmsg_type = RTM_NEWROUTE;
            request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | NLM_F_CREATE | NLM_F_EXCL;
            request.header.nlmsg_seq = __u32(requests.size() + 1);
            request.route.rtm_family = AF_INET;
            request.route.rtm_dst_len = 32;
            request.route.rtm_table = RT_TABLE_MAIN;
            request.route.rtm_protocol = RTPROT_STATIC;
            request.route.rtm_scope = RT_SCOPE_UNIVERSE;
            request.route.rtm_type = RTN_PROHIBIT;
            request.destinationHeader.rta_len = RTA_LENGTH(sizeof(in_addr_t));
            request.destinationHeader.rta_type = RTA_DST;
            request.destination = address;
            requests.push_back(request);
        }
    }

    // In the child, in the namespace the routes go to: 0, or the errno of the step that failed.
    int addInChild() const noexcept {
        if (requests.empty()) return 0;
        const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) return errno;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        const size_t bytes = requests.size() * sizeof(Request);
        int error = 0;
        if (::sendto(fd, requests.data(), bytes, 0, reinterpret_cast<const sockaddr*>(&kernel),
                     sizeof kernel) != ssize_t(bytes))
            error = errno != 0 ? errno : EIO;
        // Each request is answered by one acknowledgement: an error message whose code is 0.
        size_t acknowledged = 0;
        alignas(nlmsghdr) char answer[8192];
        while (error == 0 && acknowledged < requests.size()) {
            const ssize_t n = ::recv(fd, answer, sizeof answer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                break;
            }
            size_t left = size_t(n);
            for (const nlmsghdr* message = reinterpret_cast<const nlmsghdr*>(answer);
                 error == 0 && NLMSG_OK(message, left); message = NLMSG_NEXT(message, left)) {
                if (message->nlmsg_type != NLMSG_ERROR) continue;
                const auto* ack = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
                if (ack->error != 0) error = -ack->error;
                ++acknowledged;
            }
        }
        ::close(fd);
        return error;
    }
};

// Closes every descriptor above 2 but `a` and `b` (async-signal-safe).
void closeAllBut(int a, int b) noexcept {
    const unsigned low = unsigned(std::min(a, b));
    const unsigned high = unsigned(std::max(a, b));
    const auto closeRange = [](unsigned first, unsigned last) {
        if (first > last) return;
        if (::syscall(SYS_close_range, first, last, 0) == 0) return;
        // Kernels before 5.9.
        for (unsigned fd = first; fd <= last && fd < (1u << 16); ++fd) ::close(int(fd));
    };
    closeRange(3, low - 1);
    closeRange(low + 1, high - 1);
    closeRange(high + 1, ~0u);
}

// A process in a user and network namespace of its own (this user mapped to itself), whose main table
// holds `routes`, that waits until `release` closes. Between fork and _exit only async-signal-safe
// calls.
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

    // 0, or the errno of the step that failed (`routesFailed` set when it was adding the routes).
    int start(const ProhibitRoutes& routes, bool& routesFailed) {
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
            // It lives as long as the network: it must not keep this process's descriptors (another
            // child's pipes would never see their end).
            closeAllBut(ready[1], wait[0]);
            int error = 0;
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
                error = errno;
            else if (!writeFileInChild("/proc/self/setgroups", "deny", 4) ||
                     !writeFileInChild("/proc/self/uid_map", uidMap, size_t(uidSize)) ||
                     !writeFileInChild("/proc/self/gid_map", gidMap, size_t(gidSize)))
                error = errno != 0 ? errno : EPERM;
            // Before anything can join the namespace: nothing in it ever reaches this computer.
            else if (const int failed = routes.addInChild(); failed != 0)
                error = -failed;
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
        routesFailed = error < 0;
        return error < 0 ? -error : error;
    }
};

BoxNetwork::Failure failure(BoxNetwork::Failure::Cause cause, const QString& reason) {
    return {cause, reason};
}

}  // namespace

BoxNetwork::~BoxNetwork() {
    if (m_release >= 0) ::close(m_release);
    if (m_holder > 0) ::kill(m_holder, SIGKILL);
    // The stack and the holder end now; the stack's exit takes the kernel tens of milliseconds (its
    // device goes with it), which the thread letting go of the box (a chat's, the main one) does not
    // wait for: both are reaped on a worker.
    if (m_stack) m_stack->signalGroup(SIGKILL);
    const std::shared_ptr<ChildProcess> stack(std::move(m_stack));
    if (stack || m_holder > 0)
        qsw::runOnWorkerWithoutAnswer({}, [stack, holder = m_holder] {
            if (stack) stack->finish();
            if (holder > 0)
                while (::waitpid(holder, nullptr, 0) < 0 && errno == EINTR) {
                }
        });
    if (m_user >= 0) ::close(m_user);
    if (m_net >= 0) ::close(m_net);
}

QString BoxNetwork::program() {
    const QString named = qEnvironmentVariable(programVariable);
    if (!named.isEmpty() && QDir::isAbsolutePath(named)) return QDir::cleanPath(named);
    return QString::fromLatin1(defaultProgram);
}

std::shared_ptr<const BoxNetwork> BoxNetwork::make(Failure& why, int readyDescriptor) {
    using Cause = Failure::Cause;
    const QString stack = program();
    if (!QFileInfo(stack).isExecutable()) {
        why = failure(Cause::noStack, QStringLiteral("slirp4netns is not installed (%1)").arg(stack));
        return nullptr;
    }
    // The stack opens the device as this user; when it can't, all it says is that its child failed.
    if (const int tunnel = ::open(tunnelDevice, O_RDWR | O_CLOEXEC); tunnel >= 0) {
        ::close(tunnel);
    } else {
        why = failure(Cause::noTunnel,
                      QStringLiteral("%1: %2").arg(QLatin1String(tunnelDevice), systemText(errno)));
        return nullptr;
    }
    Holder holder;
    bool routesFailed = false;
    if (const int error = holder.start(ProhibitRoutes(hostAddresses()), routesFailed); error != 0) {
        why = failure(Cause::other,
                      routesFailed
                          ? QStringLiteral("couldn't keep the box's network off this "
                                           "computer's addresses: %1")
                                .arg(systemText(error))
                          : QStringLiteral("couldn't make a network namespace: %1").arg(systemText(error)));
        return nullptr;
    }
    std::shared_ptr<BoxNetwork> network(new BoxNetwork);
    // The holder stays as long as the network: the stack, started beside the box, may join its
    // namespaces only after make() has answered.
    network->m_holder = std::exchange(holder.pid, -1);
    network->m_release = std::exchange(holder.release, -1);
    const QByteArray folder = QStringLiteral("/proc/%1/ns/").arg(network->m_holder).toLatin1();
    network->m_user = ::open((folder + "user").constData(), O_RDONLY | O_CLOEXEC);
    network->m_net = ::open((folder + "net").constData(), O_RDONLY | O_CLOEXEC);
    if (network->m_user < 0 || network->m_net < 0) {
        why = failure(Cause::other,
                      QStringLiteral("couldn't open the box's namespaces: %1").arg(systemText(errno)));
        return nullptr;
    }

    ChildProcess::Options options;
    options.program = stack;
    // Its input is its exit descriptor: it ends when this process lets go of the pipe, or ends.
    options.arguments = {QStringLiteral("--configure"),
                         QStringLiteral("--mtu=65520"),
                         QStringLiteral("--disable-host-loopback"),
                         QStringLiteral("--ready-fd=%1").arg(readyDescriptor >= 0 ? readyDescriptor : 1),
                         QStringLiteral("--exit-fd=0"),
                         QString::number(network->m_holder),
                         QStringLiteral("tap0")};
    options.environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    options.input = ChildProcess::Stream::pipe;
    options.outputLimit = kStackOutputBytes;
    if (readyDescriptor >= 0) {
        // Nobody reads its words: a pipe left full would stop it.
        options.output = ChildProcess::Stream::null;
        options.error = ChildProcess::Stream::null;
        options.box = std::make_shared<const ChildBox>(ChildBox{nullptr, readyDescriptor, nullptr});
        try {
            network->m_stack = std::make_unique<ChildProcess>(options);
        } catch (const ChildProcessError& e) {
            why = failure(Cause::other, QStringLiteral("couldn't start %1: %2").arg(stack, e.description()));
            return nullptr;
        }
        return network;
    }
    QByteArray said;
    QByteArray error;
    try {
        network->m_stack = std::make_unique<ChildProcess>(options);
        const qint64 deadline = ChildProcess::monotonicMs() + kReadyMs;
        network->m_stack->pump({[&said](QByteArrayView bytes) { said.append(bytes); },
                                [&error](QByteArrayView bytes) { error.append(bytes); }},
                               deadline, [&said] { return !said.isEmpty(); });
    } catch (const ChildProcessError& e) {
        why = failure(Cause::other, QStringLiteral("couldn't start %1: %2").arg(stack, e.description()));
        return nullptr;
    }
    if (!said.startsWith('1')) {
        const QString line = ChildProcess::lastLine(error);
        why = failure(Cause::other, line.isEmpty()
                                        ? QStringLiteral("%1 did not say the network was ready").arg(stack)
                                        : line);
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
    Failure why;
    if (!make(why)) return {false, why};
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
