#include "platform/BoxKeeperCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/fscrypt.h>
#include <linux/fsverity.h>
#include <linux/ioprio.h>
#include <linux/netlink.h>
#include <netinet/in.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/HostAddresses.h"
#include "platform/ProcessTree.h"

namespace orv {

// Named rather than anonymous: Call holds a Descriptor.
namespace keepercalls {

// fchmodat2 (Linux 6.6) has the same number on every architecture; libseccomp 2.5 does not know it.
constexpr int kFchmodat2 = 452;
constexpr int kMaxPathBytes = 4096;
// The largest value of an extended attribute (XATTR_SIZE_MAX).
constexpr size_t kMaxAttributeBytes = 65536;
constexpr int kMaxDepth = 1024;
constexpr int kConnectTimeoutSeconds = 5;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    void reset() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    int m_fd;
};

QByteArray readSmallFile(const QByteArray& path) {
    const Descriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return {};
    char buffer[4096];
    // Empty, not null, once opened.
    QByteArray text("");
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || text.size() > 64 * 1024) break;
        text.append(buffer, n);
    }
    return text;
}

QByteArray procPath(pid_t pid, const char* entry) {
    return "/proc/" + QByteArray::number(pid) + '/' + entry;
}

// A number after `key` on a line of /proc/<pid>/status.
std::optional<long> statusField(pid_t pid, const char* key) {
    const QByteArray status = readSmallFile(procPath(pid, "status"));
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith(key)) continue;
        bool ok = false;
        const long value = line.mid(qsizetype(std::strlen(key))).trimmed().toLong(&ok);
        if (ok) return value;
    }
    return std::nullopt;
}

struct ProcessStat {
    pid_t parent = 0;
    pid_t group = 0;
};

std::optional<ProcessStat> statOf(pid_t pid) {
    const QByteArray stat = readSmallFile(procPath(pid, "stat"));
    // "pid (name) state ppid pgrp ...": the name may hold anything, the last ")" ends it.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 3) return std::nullopt;
    bool parentOk = false, groupOk = false;
    ProcessStat result{pid_t(fields[1].toInt(&parentOk)), pid_t(fields[2].toInt(&groupOk))};
    if (!parentOk || !groupOk) return std::nullopt;
    return result;
}

QByteArray linkOf(const QByteArray& path) {
    char buffer[kMaxPathBytes];
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
    return n > 0 && size_t(n) < sizeof buffer ? QByteArray(buffer, n) : QByteArray();
}

QByteArray pathOfDescriptor(int fd) {
    return linkOf("/proc/self/fd/" + QByteArray::number(fd));
}

int pidfdOpen(pid_t pid) {
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSignal(int pidfd, int signal) {
    return int(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

bool readMemory(pid_t pid, uint64_t address, void* into, size_t size) {
    iovec local{into, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return ::process_vm_readv(pid, &local, 1, &remote, 1, 0) == ssize_t(size);
}

// The string at `address` in `pid`; nothing when it cannot be read or is longer than a path may be.
std::optional<QByteArray> readString(pid_t pid, uint64_t address) {
    if (address == 0) return std::nullopt;
    QByteArray text;
    const long page = ::sysconf(_SC_PAGESIZE);
    while (text.size() < kMaxPathBytes) {
        // Page by page: the string may end just before a page the process has not mapped.
        const uint64_t at = address + uint64_t(text.size());
        const size_t chunk = size_t(page - long(at % uint64_t(page)));
        char buffer[kMaxPathBytes];
        const size_t wanted = std::min(chunk, size_t(kMaxPathBytes - text.size()));
        if (!readMemory(pid, at, buffer, wanted)) return std::nullopt;
        const void* end = std::memchr(buffer, '\0', wanted);
        if (end) return text + QByteArray(buffer, static_cast<const char*>(end) - buffer);
        text.append(buffer, qsizetype(wanted));
    }
    return std::nullopt;
}

bool beneath(const QByteArray& path, const QByteArray& folder) {
    return path == folder ||
           (path.startsWith(folder) && (folder.endsWith('/') || path.at(folder.size()) == '/'));
}

}  // namespace keepercalls

using namespace keepercalls;

struct BoxKeeperCalls::Call {
    const seccomp_notif& request;
    pid_t thread = 0;
    pid_t process = 0;
    Descriptor pidfd;
    bool answered = false;  // by the descriptor handed over
    bool proceed = false;
    int error = 0;
    qint64 value = 0;

    uint64_t argument(int index) const { return request.data.args[index]; }
    // As the kernel reads an `int` or `unsigned int` parameter: its low 32 bits.
    int intArgument(int index) const { return int(uint32_t(argument(index))); }
    void fail(int errorNumber) { error = errorNumber != 0 ? errorNumber : EPERM; }

    // A copy of the caller's descriptor `fd`.
    Descriptor grab(int fd) {
        if (!pidfd.valid()) pidfd = Descriptor(pidfdOpen(process));
        if (!pidfd.valid()) return Descriptor();
        return Descriptor(int(::syscall(SYS_pidfd_getfd, pidfd.get(), fd, 0)));
    }
    // The folder a relative path of the caller starts from: `fd`, or its working folder.
    Descriptor base(int fd) {
        if (fd == AT_FDCWD)
            return Descriptor(::open(procPath(thread, "cwd").constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        return grab(fd);
    }
    // Whether the call still waits: its thread has not ended, so what was read of /proc/<thread> and
    // of its memory was the caller's own, not that of a process that took its number meanwhile.
    bool stillWaiting(int notifications) const {
        return seccomp_notify_id_valid(notifications, request.id) == 0;
    }
};

namespace {

// The most of one send the keeper copies: a stream socket takes the first bytes (a short write), a
// datagram longer than this is EMSGSIZE.
constexpr size_t kMaxSendBytes = 256 * 1024;
constexpr size_t kMaxControlBytes = 64 * 1024;
// As the kernel bounds an iovec's count and sendmmsg's messages.
constexpr size_t kMaxVectors = 1024;
// Calls that wait for their socket at once; one more is EAGAIN.
constexpr size_t kMaxWaiting = 256;

bool writeMemory(pid_t pid, uint64_t address, const void* from, size_t size) {
    iovec local{const_cast<void*>(from), size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return ::process_vm_writev(pid, &local, 1, &remote, 1, 0) == ssize_t(size);
}

int socketOption(int fd, int option) {
    int value = -1;
    socklen_t size = sizeof value;
    return ::getsockopt(fd, SOL_SOCKET, option, &value, &size) == 0 ? value : -1;
}

// The port and the address's bytes (4, or 16 but for an IPv4 address mapped into IPv6).
std::pair<int, QByteArray> portAndAddress(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        const auto& four = reinterpret_cast<const sockaddr_in&>(address);
        return {ntohs(four.sin_port), QByteArray(reinterpret_cast<const char*>(&four.sin_addr), 4)};
    }
    const auto& six = reinterpret_cast<const sockaddr_in6&>(address);
    const char* bytes = reinterpret_cast<const char*>(six.sin6_addr.s6_addr);
    return {ntohs(six.sin6_port),
            IN6_IS_ADDR_V4MAPPED(&six.sin6_addr) ? QByteArray(bytes + 12, 4) : QByteArray(bytes, 16)};
}

}  // namespace

// A send or a connect the keeper makes itself, with all it copied from the caller.
struct BoxKeeperCalls::Waiting {
    uint64_t id = 0;
    Descriptor socket;
    bool connecting = false;
    QByteArray name;
    QByteArray data;
    QByteArray control;
    // The descriptors the message passes, copied from the caller; theirs are closed after the send.
    std::vector<Descriptor> passed;
    int flags = 0;

    // The send once more: its answer, or -errno.
    ssize_t send() {
        iovec vector{data.data(), size_t(data.size())};
        msghdr message{};
        message.msg_name = name.isEmpty() ? nullptr : name.data();
        message.msg_namelen = socklen_t(name.size());
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        message.msg_control = control.isEmpty() ? nullptr : control.data();
        message.msg_controllen = size_t(control.size());
        ssize_t sent;
        do {
            sent = ::sendmsg(socket.get(), &message, flags);
        } while (sent < 0 && errno == EINTR);
        return sent < 0 ? -errno : sent;
    }
};

namespace {

using Policy = SystemCallFilter::Policy;
using Answer = BoxKeeperCalls::Answer;
using Change = BoxKeeperCalls::Change;
using Kept = BoxKeeperCalls::Kept;
using Shape = BoxKeeperCalls::Shape;

constexpr uint32_t kAll = 0xffffffffu;
// An ioctl's type, the byte of its request number that names its driver or file system.
constexpr uint32_t kIoctlType = 0xff00u;
constexpr uint32_t ioctlType(unsigned type) {
    return type << 8;
}
// On this build's architectures the descriptors' own ioctls (FIONBIO, FIOCLEX, ...) and the
// terminals' are of type 'T', outside those sent as a file's.
static_assert(_IOC_TYPE(FIONBIO) == 'T' && _IOC_TYPE(FIOCLEX) == 'T');

// clang-format off
constexpr Kept kTable[] = {
    // A file's mode, owner and times.
    {SCMP_SYS(chmod),     &Policy::fileChanges, Answer::change, {.change = Change::mode, .path = 0, .value = 1}},
    {SCMP_SYS(fchmod),    &Policy::fileChanges, Answer::change, {.change = Change::mode, .descriptor = 0, .value = 1}},
    {SCMP_SYS(fchmodat),  &Policy::fileChanges, Answer::change, {.change = Change::mode, .path = 1, .descriptor = 0, .value = 2}},
    {kFchmodat2,          &Policy::fileChanges, Answer::change, {.change = Change::mode, .path = 1, .descriptor = 0, .flags = 3, .value = 2}},
    {SCMP_SYS(chown),     &Policy::fileChanges, Answer::change, {.change = Change::owner, .path = 0, .value = 1}},
    {SCMP_SYS(lchown),    &Policy::fileChanges, Answer::change, {.change = Change::owner, .path = 0, .value = 1, .noFollow = true}},
    {SCMP_SYS(fchown),    &Policy::fileChanges, Answer::change, {.change = Change::owner, .descriptor = 0, .value = 1}},
    {SCMP_SYS(fchownat),  &Policy::fileChanges, Answer::change, {.change = Change::owner, .path = 1, .descriptor = 0, .flags = 4, .value = 2}},
    {SCMP_SYS(utime),     &Policy::fileChanges, Answer::change, {.change = Change::utimbuf, .path = 0, .value = 1}},
    {SCMP_SYS(utimes),    &Policy::fileChanges, Answer::change, {.change = Change::timevals, .path = 0, .value = 1}},
    {SCMP_SYS(futimesat), &Policy::fileChanges, Answer::change, {.change = Change::timevals, .path = 1, .descriptor = 0, .value = 2, .nullPathIsDescriptor = true}},
    {SCMP_SYS(utimensat), &Policy::fileChanges, Answer::change, {.change = Change::timespecs, .path = 1, .descriptor = 0, .flags = 3, .value = 2, .nullPathIsDescriptor = true}},
    // Its extended attributes, ACLs among them.
    {SCMP_SYS(setxattr),     &Policy::fileChanges, Answer::change, {.change = Change::setAttribute, .path = 0, .value = 1}},
    {SCMP_SYS(lsetxattr),    &Policy::fileChanges, Answer::change, {.change = Change::setAttribute, .path = 0, .value = 1, .noFollow = true}},
    {SCMP_SYS(fsetxattr),    &Policy::fileChanges, Answer::change, {.change = Change::setAttribute, .descriptor = 0, .value = 1}},
    {SCMP_SYS(removexattr),  &Policy::fileChanges, Answer::change, {.change = Change::removeAttribute, .path = 0, .value = 1}},
    {SCMP_SYS(lremovexattr), &Policy::fileChanges, Answer::change, {.change = Change::removeAttribute, .path = 0, .value = 1, .noFollow = true}},
    {SCMP_SYS(fremovexattr), &Policy::fileChanges, Answer::change, {.change = Change::removeAttribute, .descriptor = 0, .value = 1}},
    // Its flags and attributes set by ioctl, by the request's type.
    {SCMP_SYS(ioctl), &Policy::fileChanges, Answer::fileIoctl, {}, 1, kIoctlType, ioctlType('f')},
    {SCMP_SYS(ioctl), &Policy::fileChanges, Answer::fileIoctl, {}, 1, kIoctlType, ioctlType('X')},
    {SCMP_SYS(ioctl), &Policy::fileChanges, Answer::fileIoctl, {}, 1, kIoctlType, ioctlType('v')},
    {SCMP_SYS(ioctl), &Policy::fileChanges, Answer::fileIoctl, {}, 1, kIoctlType, ioctlType(0x94)},
    {SCMP_SYS(ioctl), &Policy::fileChanges, Answer::fileIoctl, {}, 1, kIoctlType, ioctlType(0xf5)},
    // Another process's limits, priorities, scheduling and I/O priority.
    {SCMP_SYS(prlimit64),          &Policy::processes, Answer::reach, {.value = 0}},
    {SCMP_SYS(sched_setscheduler), &Policy::processes, Answer::reach, {.value = 0}},
    {SCMP_SYS(sched_setparam),     &Policy::processes, Answer::reach, {.value = 0}},
    {SCMP_SYS(sched_setattr),      &Policy::processes, Answer::reach, {.value = 0}},
    {SCMP_SYS(sched_setaffinity),  &Policy::processes, Answer::reach, {.value = 0}},
    {SCMP_SYS(setpriority), &Policy::processes, Answer::reach, {.value = 1, .which = 0, .whichProcess = PRIO_PROCESS, .whichGroup = PRIO_PGRP}},
    {SCMP_SYS(ioprio_set),  &Policy::processes, Answer::reach, {.value = 1, .which = 0, .whichProcess = IOPRIO_WHO_PROCESS, .whichGroup = IOPRIO_WHO_PGRP}},
    // Unix sockets.
    {SCMP_SYS(socket), &Policy::unixSockets, Answer::socket, {}, 0, kAll, AF_UNIX},
    // Signals.
    {SCMP_SYS(kill),              &Policy::signals, Answer::kill},
    {SCMP_SYS(tkill),             &Policy::signals, Answer::ownThread},
    {SCMP_SYS(tgkill),            &Policy::signals, Answer::ownProcess},
    {SCMP_SYS(rt_sigqueueinfo),   &Policy::signals, Answer::ownProcess},
    {SCMP_SYS(rt_tgsigqueueinfo), &Policy::signals, Answer::ownProcess},
    {SCMP_SYS(pidfd_send_signal), &Policy::signals, Answer::pidfd},
    // Truncating.
    {SCMP_SYS(truncate), &Policy::truncation, Answer::change, {.change = Change::size, .path = 0, .value = 1}},
    // What reaches an address, where the box shares this computer's network: sendto only with one
    // (its fifth argument), the others always (their address lies in a structure).
    {SCMP_SYS(connect),  &Policy::network, Answer::connect},
    {SCMP_SYS(sendto),   &Policy::network, Answer::sendTo, {}, -1, 0, 0, 4},
    {SCMP_SYS(sendmsg),  &Policy::network, Answer::sendMessage},
    {SCMP_SYS(sendmmsg), &Policy::network, Answer::sendMessages},
};
// clang-format on

// Each call is sent on one rule, and each row carries what its answer reads.
constexpr bool wellFormed() {
    for (size_t i = 0; i < std::size(kTable); ++i) {
        const Kept& row = kTable[i];
        if ((row.answer == Answer::change) != (row.shape.change != Change::none)) return false;
        if ((row.answer == Answer::change || row.answer == Answer::reach) && row.shape.value < 0)
            return false;
        for (size_t j = i + 1; j < std::size(kTable); ++j) {
            const Kept& other = kTable[j];
            if (row.number >= 0 && row.number == other.number && row.argument == other.argument &&
                row.mask == other.mask && row.value == other.value)
                return false;
        }
    }
    return true;
}
static_assert(wellFormed());

bool sentFor(const Kept& kept, const seccomp_data& data) {
    if (kept.pointerSet >= 0) return data.args[kept.pointerSet] != 0;
    return kept.argument < 0 || (uint32_t(data.args[kept.argument]) & kept.mask) == kept.value;
}

}  // namespace

std::span<const BoxKeeperCalls::Kept> BoxKeeperCalls::table() {
    return kTable;
}

BoxKeeperCalls::BoxKeeperCalls(Rules rules, int notifications)
    : m_rules(std::move(rules)), m_fd(notifications) {
    seccomp_notif_sizes sizes{};
    if (::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0 ||
        seccomp_notify_alloc(&m_request, &m_response) != 0) {
        m_request = nullptr;
        m_response = nullptr;
        return;
    }
    m_requestSize = std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif));
    m_responseSize = std::max<size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp));
}

BoxKeeperCalls::~BoxKeeperCalls() {
    if (m_request) seccomp_notify_free(m_request, m_response);
}

bool BoxKeeperCalls::isOfTheRun(pid_t pid) {
    // A descendant of the keeper, never the keeper itself.
    const pid_t self = ::getpid();
    return pid != self && ProcessTree::isWithin(pid, self);
}

bool BoxKeeperCalls::answerOne() {
    if (!m_request) return false;
    // The kernel takes only a cleared request.
    std::memset(m_request, 0, m_requestSize);
    if (const int received = seccomp_notify_receive(m_fd, m_request); received != 0)
        return received == -ENOENT || received == -EINTR;
    Call call{*m_request, pid_t(m_request->pid), 0, Descriptor(), false, false, 0, 0};
    const auto kept = std::find_if(kTable, std::end(kTable), [&](const Kept& row) {
        return row.number == m_request->data.nr && sentFor(row, m_request->data);
    });
    const std::optional<long> process = statusField(call.thread, "Tgid:");
    if (!process) {
        call.fail(ESRCH);
    } else if (kept == std::end(kTable)) {
        // Only the table's calls are sent here.
        call.fail(ENOSYS);
    } else {
        call.process = pid_t(*process);
        answer(call, *kept);
    }
    respond(call);
    return true;
}

void BoxKeeperCalls::answer(Call& call, const Kept& kept) {
    // A call that names the caller's own thread or thread group by its first argument goes on.
    const auto onlyTo = [&call](pid_t own) {
        if (call.intArgument(0) == own)
            call.proceed = true;
        else
            call.fail(EPERM);
    };
    switch (kept.answer) {
        case Answer::change:
            return changeCall(call, kept.shape);
        case Answer::socket:
            return socketCall(call);
        case Answer::kill:
            return killCall(call);
        case Answer::ownThread:
            // Its own thread only: another thread's number may be reused by then.
            return onlyTo(call.thread);
        case Answer::ownProcess:
            // Within its own thread group, which lives while it calls.
            return onlyTo(call.process);
        case Answer::pidfd:
            return pidfdCall(call);
        case Answer::reach:
            return reachCall(call, kept.shape);
        case Answer::fileIoctl:
            return fileIoctlCall(call);
        case Answer::connect:
            return connectCall(call);
        case Answer::sendTo:
        case Answer::sendMessage:
        case Answer::sendMessages:
            return sendCall(call, kept.answer);
    }
}

void BoxKeeperCalls::respond(Call& call) {
    if (call.answered) return;
    std::memset(m_response, 0, m_responseSize);
    m_response->id = call.request.id;
    m_response->flags = call.proceed ? SECCOMP_USER_NOTIF_FLAG_CONTINUE : 0;
    m_response->error = call.proceed ? 0 : -call.error;
    m_response->val = call.proceed || call.error != 0 ? 0 : call.value;
    seccomp_notify_respond(m_fd, m_response);
}

void BoxKeeperCalls::socketCall(Call& call) {
    const int type = call.intArgument(1);
    if (m_rules.agentSocket.isEmpty() || (type & 0xf) != SOCK_STREAM ||
        linkOf(procPath(call.process, "exe")) != m_rules.mcpServer)
        return call.fail(EACCES);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(m_rules.agentSocket.size()) >= sizeof address.sun_path) return call.fail(ENAMETOOLONG);
    std::memcpy(address.sun_path, m_rules.agentSocket.constData(), size_t(m_rules.agentSocket.size()));
    // After reading /proc/<process>/exe: the executable looked at was the caller's.
    if (!call.stillWaiting(m_fd)) return call.fail(ESRCH);
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) return call.fail(errno);
    const timeval limit{kConnectTimeoutSeconds, 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return call.fail(errno);
    if (type & SOCK_NONBLOCK) ::fcntl(socket.get(), F_SETFL, ::fcntl(socket.get(), F_GETFL) | O_NONBLOCK);
    seccomp_notif_addfd handed{};
    handed.id = call.request.id;
    handed.flags = SECCOMP_ADDFD_FLAG_SEND;
    handed.srcfd = __u32(socket.get());
    handed.newfd_flags = (type & SOCK_CLOEXEC) ? O_CLOEXEC : 0;
    if (::ioctl(m_fd, SECCOMP_IOCTL_NOTIF_ADDFD, &handed) >= 0) {
        call.answered = true;
        return;
    }
    // Kernels before 5.14 hand the descriptor over first and answer with its number after.
    if (errno != EINVAL) return call.fail(errno);
    handed.flags = 0;
    const int number = ::ioctl(m_fd, SECCOMP_IOCTL_NOTIF_ADDFD, &handed);
    if (number < 0) return call.fail(errno);
    call.value = number;
}

namespace {

// Sends `signal` to the process `pid`, a process of the run (of the group `expectedGroup`, when not
// 0): through a pidfd, after checking that the pidfd's process is the one looked at. 0 or the errno.
int signalThroughPidfd(pid_t pid, int signal, int expectedGroup) {
    const Descriptor process(pidfdOpen(pid));
    if (!process.valid()) return errno == EINVAL ? ESRCH : errno;
    if (!BoxKeeperCalls::isOfTheRun(pid)) return EPERM;
    if (expectedGroup != 0) {
        const std::optional<ProcessStat> stat = statOf(pid);
        if (!stat || stat->group != expectedGroup) return ESRCH;
    }
    // Still alive: what was read of /proc/<pid> was its own.
    if (pidfdSignal(process.get(), 0) != 0) return ESRCH;
    return pidfdSignal(process.get(), signal) == 0 ? 0 : errno;
}

// Every process and its stat.
QList<std::pair<pid_t, ProcessStat>> allProcesses() {
    QList<std::pair<pid_t, ProcessStat>> processes;
    DIR* folder = ::opendir("/proc");
    if (!folder) return processes;
    while (const dirent* entry = ::readdir(folder)) {
        bool number = false;
        const pid_t pid = pid_t(QByteArray(entry->d_name).toInt(&number));
        if (!number || pid <= 0) continue;
        if (const std::optional<ProcessStat> stat = statOf(pid)) processes.append({pid, *stat});
    }
    ::closedir(folder);
    return processes;
}

// The processes of the group `group`.
QList<pid_t> membersOf(pid_t group) {
    QList<pid_t> members;
    for (const auto& [pid, stat] : allProcesses())
        if (stat.group == group) members.append(pid);
    return members;
}

// The process a pidfd names, as its fdinfo says (0 or less once it has ended); nothing when the
// descriptor is no pidfd.
std::optional<pid_t> processOfPidfd(int pidfd) {
    const QByteArray info = readSmallFile("/proc/self/fdinfo/" + QByteArray::number(pidfd));
    const qsizetype at = info.indexOf("\nPid:");
    if (at < 0) return std::nullopt;
    const qsizetype end = info.indexOf('\n', at + 1);
    bool ok = false;
    const pid_t pid = pid_t(info.mid(at + 5, end < 0 ? -1 : end - at - 5).trimmed().toInt(&ok));
    return ok ? std::optional<pid_t>(pid) : std::nullopt;
}

}  // namespace

int BoxKeeperCalls::signalRunProcess(pid_t pid, int signal) {
    return signalThroughPidfd(pid, signal, 0);
}

QList<pid_t> BoxKeeperCalls::runProcesses() {
    // Where the kernel lists each thread's children, beneath this process alone: all of the run lies
    // there, since this process is its subreaper.
    QList<pid_t> run;
    bool listed = true;
    QList<pid_t> pending{::getpid()};
    while (!pending.isEmpty() && listed && run.size() < kMaxDepth * 64) {
        const pid_t pid = pending.takeLast();
        DIR* threads = ::opendir(procPath(pid, "task").constData());
        if (!threads) {
            if (pid == ::getpid()) listed = false;
            continue;
        }
        while (const dirent* entry = ::readdir(threads)) {
            if (entry->d_name[0] == '.') continue;
            const QByteArray children = readSmallFile(procPath(pid, "task/") + entry->d_name + "/children");
            if (children.isNull() && pid == ::getpid()) listed = false;
            for (const QByteArray& child : children.split(' ')) {
                bool number = false;
                const pid_t found = pid_t(child.trimmed().toInt(&number));
                if (number && found > 0 && !run.contains(found)) {
                    run.append(found);
                    pending.append(found);
                }
            }
        }
        ::closedir(threads);
    }
    if (listed) return run;
    // Without those lists: every process, by its parents.
    const QList<std::pair<pid_t, ProcessStat>> processes = allProcesses();
    QHash<pid_t, pid_t> parents;
    for (const auto& [pid, stat] : processes) parents.insert(pid, stat.parent);
    const pid_t self = ::getpid();
    run.clear();
    for (const auto& [pid, stat] : processes) {
        pid_t at = stat.parent;
        for (int depth = 0; depth < kMaxDepth && at > 1 && pid != self; ++depth) {
            if (at == self) {
                run.append(pid);
                break;
            }
            at = parents.value(at, 0);
        }
    }
    return run;
}

void BoxKeeperCalls::killCall(Call& call) {
    const auto toGroup = [&](pid_t group, int signal) {
        const QList<pid_t> members = membersOf(group);
        if (members.isEmpty()) return call.fail(ESRCH);
        for (const pid_t member : members)
            if (!isOfTheRun(member)) return call.fail(EPERM);
        if (!call.stillWaiting(m_fd)) return call.fail(ESRCH);
        bool sent = false;
        for (const pid_t member : members) sent = signalThroughPidfd(member, signal, group) == 0 || sent;
        if (!sent) call.fail(ESRCH);
    };
    const pid_t pid = call.intArgument(0);
    const int signal = call.intArgument(1);
    if (pid == call.process) {
        call.proceed = true;
    } else if (pid > 0) {
        // A thread's number names its process.
        const std::optional<long> process = statusField(pid, "Tgid:");
        if (!process) return call.fail(ESRCH);
        if (!call.stillWaiting(m_fd)) return call.fail(ESRCH);
        if (const int error = signalRunProcess(pid_t(*process), signal); error != 0) call.fail(error);
    } else if (pid == 0) {
        const std::optional<ProcessStat> stat = statOf(call.process);
        if (!stat) return call.fail(ESRCH);
        toGroup(stat->group, signal);
    } else if (pid == -1) {
        call.fail(EPERM);
    } else {
        toGroup(-pid, signal);
    }
}

void BoxKeeperCalls::pidfdCall(Call& call) {
    // The caller's descriptor is copied first and the signal goes through the copy: by the time the
    // call would go on, the number may name another pidfd (a second thread's dup2), so what is checked
    // and what is signalled must be this copy's process.
    const Descriptor pidfd = call.grab(call.intArgument(0));
    if (!pidfd.valid()) return call.fail(EBADF);
    const std::optional<pid_t> pid = processOfPidfd(pidfd.get());
    if (!pid) return call.fail(EBADF);
    if (*pid <= 0) return call.fail(ESRCH);
    const int signal = call.intArgument(1);
    siginfo_t info{};
    const bool withInfo = call.argument(2) != 0;
    if (withInfo && !readMemory(call.thread, call.argument(2), &info, sizeof info)) return call.fail(EFAULT);
    // Its own process, or one of the run (a group it names, PIDFD_SIGNAL_PROCESS_GROUP, lies in a session
    // of the run: no process from outside can join one).
    if (*pid != call.process && !isOfTheRun(*pid)) return call.fail(EPERM);
    // After reading the caller's memory: the siginfo was the caller's.
    if (!call.stillWaiting(m_fd)) return call.fail(ESRCH);
    if (::syscall(SYS_pidfd_send_signal, pidfd.get(), signal, withInfo ? &info : nullptr,
                  uint32_t(call.argument(3))) != 0)
        call.fail(errno);
}

void BoxKeeperCalls::reachCall(Call& call, const Shape& shape) {
    const int who = call.intArgument(shape.value);
    const int which = shape.which >= 0 ? call.intArgument(shape.which) : shape.whichProcess;
    // The caller itself, whose thread and process numbers cannot be reused while it waits in the
    // call; its own group by 0, which the kernel reads as the caller's group then: a group lies in one
    // session, and the run's sessions hold no process from outside. A number of another process or
    // group is refused even within the run: nothing pins it until the call goes on.
    if (which == shape.whichProcess && (who == 0 || who == call.thread || who == call.process))
        call.proceed = true;
    else if (which == shape.whichGroup && who == 0)
        call.proceed = true;
    else
        call.fail(EPERM);
}

void BoxKeeperCalls::fileIoctlCall(Call& call) {
    // Those that read, and cloning, which needs a descriptor opened to write.
    static constexpr uint32_t allowed[] = {uint32_t(FS_IOC_GETFLAGS),
                                           uint32_t(FS_IOC32_GETFLAGS),
                                           uint32_t(FS_IOC_GETVERSION),
                                           uint32_t(FS_IOC32_GETVERSION),
                                           uint32_t(FS_IOC_FIEMAP),
                                           uint32_t(FS_IOC_FSGETXATTR),
                                           uint32_t(FS_IOC_GETFSLABEL),
                                           uint32_t(FICLONE),
                                           uint32_t(FICLONERANGE),
                                           uint32_t(FS_IOC_GET_ENCRYPTION_POLICY),
                                           uint32_t(FS_IOC_GET_ENCRYPTION_POLICY_EX),
                                           uint32_t(FS_IOC_MEASURE_VERITY)};
    const uint32_t request = uint32_t(call.argument(1));
    if (std::find(std::begin(allowed), std::end(allowed), request) != std::end(allowed))
        call.proceed = true;
    else
        call.fail(EPERM);
}

bool BoxKeeperCalls::mayChange(int descriptor) const {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return false;
    // A second name may lie outside: the file is that one too.
    if (!S_ISDIR(info.st_mode) && info.st_nlink > 1) return false;
    const QByteArray path = pathOfDescriptor(descriptor);
    if (path.isEmpty()) return false;
    for (const QByteArray& folder : m_rules.writable)
        if (beneath(path, folder)) return true;
    return false;
}

void BoxKeeperCalls::changeCall(Call& call, const Shape& shape) {
    const int flags = shape.flags >= 0 ? call.intArgument(shape.flags) : 0;
    const bool follows = !shape.noFollow && !(flags & AT_SYMLINK_NOFOLLOW);
    const int folder = shape.descriptor >= 0 ? call.intArgument(shape.descriptor) : AT_FDCWD;

    // What to change, opened once; from here on the call's path is never read again.
    Descriptor target;
    if (shape.path < 0 || (shape.nullPathIsDescriptor && call.argument(shape.path) == 0)) {
        target = call.grab(call.intArgument(shape.descriptor));
        if (!target.valid()) return call.fail(EBADF);
    } else {
        const std::optional<QByteArray> path = readString(call.thread, call.argument(shape.path));
        if (!path) return call.fail(EFAULT);
        if (path->isEmpty()) {
            if (!(flags & AT_EMPTY_PATH)) return call.fail(ENOENT);
            target = call.base(folder);
        } else {
            const bool relative = !path->startsWith('/');
            const Descriptor from = relative ? call.base(folder) : Descriptor();
            if (relative && !from.valid()) return call.fail(EBADF);
            target = Descriptor(::openat(relative ? from.get() : AT_FDCWD, path->constData(),
                                         O_PATH | O_CLOEXEC | (follows ? 0 : O_NOFOLLOW)));
        }
        if (!target.valid()) return call.fail(errno);
    }

    // The change itself, copied before anything is done.
    const uint64_t value = call.argument(shape.value);
    timespec times[2]{};
    const bool withTimes = (shape.change == Change::timespecs || shape.change == Change::timevals ||
                            shape.change == Change::utimbuf) &&
                           value != 0;
    if (withTimes) {
        bool read = false;
        if (shape.change == Change::timespecs) {
            read = readMemory(call.thread, value, times, sizeof times);
        } else if (shape.change == Change::utimbuf) {
            utimbuf given{};
            read = readMemory(call.thread, value, &given, sizeof given);
            times[0] = {given.actime, 0};
            times[1] = {given.modtime, 0};
        } else {
            timeval given[2]{};
            read = readMemory(call.thread, value, given, sizeof given);
            for (int i = 0; i < 2; ++i) times[i] = {given[i].tv_sec, given[i].tv_usec * 1000};
        }
        if (!read) return call.fail(EFAULT);
    }
    std::optional<QByteArray> name;
    QByteArray attribute;
    if (shape.change == Change::setAttribute || shape.change == Change::removeAttribute) {
        name = readString(call.thread, value);
        if (!name) return call.fail(EFAULT);
    }
    if (shape.change == Change::setAttribute) {
        const uint64_t size = call.argument(shape.value + 2);
        if (size > kMaxAttributeBytes) return call.fail(E2BIG);
        attribute.resize(qsizetype(size));
        if (size > 0 && !readMemory(call.thread, call.argument(shape.value + 1), attribute.data(), size))
            return call.fail(EFAULT);
    }

    if (!mayChange(target.get())) return call.fail(EPERM);
    // After reading the caller's memory (its path, times, attribute) and its /proc entries: all of it
    // was the caller's, whose number no other process has taken.
    if (!call.stillWaiting(m_fd)) return call.fail(ESRCH);
    struct stat info {};
    ::fstat(target.get(), &info);
    // Each change is made through the descriptor checked above, never by the path again, which may
    // lead elsewhere by now.
    const QByteArray via = "/proc/self/fd/" + QByteArray::number(target.get());
    int result = 0;
    switch (shape.change) {
        case Change::mode:
            if (S_ISLNK(info.st_mode)) return call.fail(EOPNOTSUPP);
            result = ::chmod(via.constData(), mode_t(value & 07777));
            break;
        case Change::owner:
            result = ::fchownat(target.get(), "", uid_t(uint32_t(value)),
                                gid_t(uint32_t(call.argument(shape.value + 1))), AT_EMPTY_PATH);
            break;
        case Change::timespecs:
        case Change::timevals:
        case Change::utimbuf:
            if (S_ISLNK(info.st_mode)) return call.fail(EPERM);
            result = ::utimensat(AT_FDCWD, via.constData(), withTimes ? times : nullptr, 0);
            break;
        case Change::size:
            result = ::truncate(via.constData(), off_t(value));
            break;
        case Change::setAttribute:
            // A link has no attributes a user may set.
            if (S_ISLNK(info.st_mode)) return call.fail(EPERM);
            result = ::setxattr(via.constData(), name->constData(), attribute.constData(),
                                size_t(attribute.size()), call.intArgument(shape.value + 3));
            break;
        case Change::removeAttribute:
            if (S_ISLNK(info.st_mode)) return call.fail(EPERM);
            result = ::removexattr(via.constData(), name->constData());
            break;
        case Change::none:
            return call.fail(EPERM);
    }
    if (result != 0) call.fail(errno);
}

int BoxKeeperCalls::mayReach(int family, bool connecting, const sockaddr_storage& address,
                             socklen_t size) const {
    if (size == 0) return 0;
    switch (family) {
        case AF_INET:
        case AF_INET6: {
            // The address as the kernel reads it: AF_UNSPEC is a disconnect to connect() and no address
            // to an IPv6 socket's send, but an IPv4 socket's UDP send reads it as an IPv4 address.
            sockaddr_storage read = address;
            if (read.ss_family == AF_UNSPEC) {
                if (connecting || family == AF_INET6) return 0;
                read.ss_family = AF_INET;
            }
            // An IPv6 address of RFC 2133's 24 bytes has no scope, which the route lookup wants.
            if (read.ss_family == AF_INET && size < socklen_t(sizeof(sockaddr_in))) return EINVAL;
            if (read.ss_family == AF_INET6 && size < socklen_t(offsetof(sockaddr_in6, sin6_scope_id)))
                return EINVAL;
            if (read.ss_family != AF_INET && read.ss_family != AF_INET6) return EAFNOSUPPORT;
            const socklen_t whole = read.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
            if (!HostAddresses::isThisComputer(reinterpret_cast<const sockaddr*>(&read), whole)) return 0;
            // The box resolves names through the name servers it was given, a local one among them.
            const auto [port, bytes] = portAndAddress(read);
            return port == 53 && m_rules.resolvers.contains(bytes) ? 0 : EACCES;
        }
        case AF_UNIX: {
            // The kernel refuses any other family's address but AF_UNSPEC's, a datagram socket's
            // disconnect.
            if (address.ss_family != AF_UNIX || size <= offsetof(sockaddr_un, sun_path)) return 0;
            return m_rules.refuseUnixDestinations ? EACCES : 0;
        }
        case AF_NETLINK:
            return 0;
        default:
            return EACCES;
    }
}

void BoxKeeperCalls::connectCall(Call& call) {
    const socklen_t size = socklen_t(uint32_t(call.argument(2)));
    sockaddr_storage address{};
    if (size > sizeof address) return call.fail(EINVAL);
    if (size > 0 && !readMemory(call.thread, call.argument(1), &address, size)) return call.fail(EFAULT);
    Descriptor socket = call.grab(call.intArgument(0));
    if (!socket.valid()) return call.fail(errno == EBADF ? EBADF : ENOTSOCK);
    const int family = socketOption(socket.get(), SO_DOMAIN);
    if (family < 0) return call.fail(ENOTSOCK);
    // After reading its address and descriptor: they were the caller's. The keeper connects what it
    // copied, never the caller's memory or number again.
    if (!call.stillWaiting(m_fd)) return call.fail(ESRCH);
    // A Unix stream socket handed connected (the MCP server's to the agent) is connected anew to nothing:
    // the kernel's answer is EISCONN, which its client takes as connected.
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    if (family == AF_UNIX && socketOption(socket.get(), SO_TYPE) != SOCK_DGRAM &&
        ::getpeername(socket.get(), reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0)
        return call.fail(EISCONN);
    if (const int refused = mayReach(family, true, address, size); refused != 0) return call.fail(refused);
    const int flags = ::fcntl(socket.get(), F_GETFL);
    const bool blocking = flags >= 0 && !(flags & O_NONBLOCK);
    // The keeper's one thread never waits on a connection: a blocking caller's waits beside the others.
    if (blocking) ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK);
    const int connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), size);
    const int error = errno;
    if (blocking) ::fcntl(socket.get(), F_SETFL, flags);
    if (connected == 0) return;
    if (error != EINPROGRESS || !blocking) return call.fail(error);
    if (m_waiting.size() >= kMaxWaiting) return call.fail(EAGAIN);
    auto waiting = std::make_unique<Waiting>();
    waiting->id = call.request.id;
    waiting->socket = std::move(socket);
    waiting->connecting = true;
    m_waiting.push_back(std::move(waiting));
    call.answered = true;
}

void BoxKeeperCalls::sendCall(Call& call, Answer answer) {
    struct Message {
        uint64_t address = 0;  // of its msghdr in the caller, for sendmmsg's count
        std::unique_ptr<Waiting> copy = std::make_unique<Waiting>();
    };
    std::vector<Message> messages;
    int flags = 0;
    Descriptor socket = call.grab(call.intArgument(0));
    if (!socket.valid()) return call.fail(errno == EBADF ? EBADF : ENOTSOCK);
    const int family = socketOption(socket.get(), SO_DOMAIN);
    const bool stream = socketOption(socket.get(), SO_TYPE) == SOCK_STREAM;
    if (family < 0) return call.fail(ENOTSOCK);
    // The bytes a message sends, its address and its descriptors, as the keeper will send them.
    const auto copyData = [&](Waiting& copy, const iovec* vectors, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const size_t room = kMaxSendBytes - size_t(copy.data.size());
            const size_t size = std::min(vectors[i].iov_len, room);
            if (vectors[i].iov_len > room && !stream) return EMSGSIZE;
            const qsizetype at = copy.data.size();
            copy.data.resize(at + qsizetype(size));
            if (size > 0 &&
                !readMemory(call.thread, uint64_t(vectors[i].iov_base), copy.data.data() + at, size))
                return EFAULT;
            if (size < vectors[i].iov_len) break;
        }
        return 0;
    };
    const auto copyName = [&](Waiting& copy, uint64_t address, socklen_t size) {
        if (address == 0 || size == 0) return 0;
        if (size > sizeof(sockaddr_storage)) return EINVAL;
        copy.name.resize(qsizetype(size));
        return readMemory(call.thread, address, copy.name.data(), size) ? 0 : EFAULT;
    };
    const auto copyMessage = [&](Waiting& copy, const msghdr& header) {
        if (const int failed = copyName(copy, uint64_t(header.msg_name), header.msg_namelen)) return failed;
        if (header.msg_iovlen > kMaxVectors) return EMSGSIZE;
        std::vector<iovec> vectors(header.msg_iovlen);
        if (!vectors.empty() && !readMemory(call.thread, uint64_t(header.msg_iov), vectors.data(),
                                            vectors.size() * sizeof(iovec)))
            return EFAULT;
        if (const int failed = copyData(copy, vectors.data(), vectors.size())) return failed;
        if (header.msg_control == nullptr || header.msg_controllen == 0) return 0;
        if (header.msg_controllen > kMaxControlBytes) return ENOBUFS;
        copy.control.resize(qsizetype(header.msg_controllen));
        if (!readMemory(call.thread, uint64_t(header.msg_control), copy.control.data(),
                        header.msg_controllen))
            return EFAULT;
        // The caller's descriptors, passed as the keeper's copies of them.
        msghdr control{};
        control.msg_control = copy.control.data();
        control.msg_controllen = size_t(copy.control.size());
        for (cmsghdr* part = CMSG_FIRSTHDR(&control); part; part = CMSG_NXTHDR(&control, part)) {
            if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS) continue;
            const size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int number;
                std::memcpy(&number, CMSG_DATA(part) + i * sizeof(int), sizeof number);
                Descriptor passed = call.grab(number);
                if (!passed.valid()) return EBADF;
                const int mine = passed.get();
                std::memcpy(CMSG_DATA(part) + i * sizeof(int), &mine, sizeof mine);
                copy.passed.push_back(std::move(passed));
            }
        }
        return 0;
    };
    int failed = 0;
    if (answer == Answer::sendTo) {
        flags = call.intArgument(3);
        Message message;
        const iovec vector{reinterpret_cast<void*>(call.argument(1)), size_t(call.argument(2))};
        failed = copyName(*message.copy, call.argument(4), socklen_t(uint32_t(call.argument(5))));
        if (failed == 0) failed = copyData(*message.copy, &vector, 1);
        messages.push_back(std::move(message));
    } else {
        const bool many = answer == Answer::sendMessages;
        flags = call.intArgument(many ? 3 : 2);
        const size_t count = many ? std::min<size_t>(uint32_t(call.argument(2)), kMaxVectors) : 1;
        for (size_t i = 0; i < count && failed == 0; ++i) {
            Message message;
            message.address = call.argument(1) + i * (many ? sizeof(mmsghdr) : sizeof(msghdr));
            msghdr header{};
            failed = readMemory(call.thread, message.address, &header, sizeof header) ? 0 : EFAULT;
            if (failed == 0) failed = copyMessage(*message.copy, header);
            messages.push_back(std::move(message));
        }
    }
    if (failed != 0 && messages.size() <= 1) return call.fail(failed);
    // A message of sendmmsg that can't be copied ends the batch before it, as the kernel's would.
    if (failed != 0) messages.pop_back();
    // After reading its descriptor and memory: they were the caller's.
    if (!call.stillWaiting(m_fd)) return call.fail(ESRCH);
    const int fileFlags = ::fcntl(socket.get(), F_GETFL);
    const bool blocking = !(flags & MSG_DONTWAIT) && fileFlags >= 0 && !(fileFlags & O_NONBLOCK);
    qint64 sent = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        Waiting& copy = *messages[i].copy;
        sockaddr_storage address{};
        std::memcpy(&address, copy.name.constData(), size_t(copy.name.size()));
        int result = mayReach(family, false, address, socklen_t(copy.name.size()));
        ssize_t bytes = -result;
        if (result == 0) {
            copy.socket = Descriptor(::fcntl(socket.get(), F_DUPFD_CLOEXEC, 0));
            // SIGPIPE would be the keeper's: the caller gets EPIPE.
            copy.flags = flags | MSG_DONTWAIT | MSG_NOSIGNAL;
            bytes = copy.send();
        }
        if (bytes >= 0) {
            if (answer != Answer::sendMessages) {
                call.value = bytes;
                return;
            }
            const unsigned length = unsigned(bytes);
            writeMemory(call.thread, messages[i].address + offsetof(mmsghdr, msg_len), &length,
                        sizeof length);
            ++sent;
            continue;
        }
        if (i > 0) break;
        if (bytes == -EAGAIN && blocking && answer != Answer::sendMessages &&
            m_waiting.size() < kMaxWaiting) {
            copy.id = call.request.id;
            m_waiting.push_back(std::move(messages[i].copy));
            call.answered = true;
            return;
        }
        return call.fail(int(-bytes));
    }
    call.value = sent;
}

std::vector<pollfd> BoxKeeperCalls::waiting() const {
    std::vector<pollfd> sockets;
    for (const auto& waiting : m_waiting) sockets.push_back({waiting->socket.get(), POLLOUT, 0});
    return sockets;
}

void BoxKeeperCalls::resume(const std::vector<pollfd>& ready) {
    for (const pollfd& socket : ready) {
        if (socket.revents == 0) continue;
        const auto found = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const auto& waiting) {
            return waiting->socket.get() == socket.fd;
        });
        if (found == m_waiting.end()) continue;
        Waiting& waiting = **found;
        // A caller that was interrupted or ended meanwhile has no call to answer.
        int error = 0;
        qint64 value = 0;
        if (waiting.connecting) {
            error = socketOption(waiting.socket.get(), SO_ERROR);
            if (error < 0) error = errno;
        } else {
            const ssize_t sent = waiting.send();
            if (sent == -EAGAIN && seccomp_notify_id_valid(m_fd, waiting.id) == 0) continue;
            error = sent < 0 ? int(-sent) : 0;
            value = sent < 0 ? 0 : sent;
        }
        std::memset(m_response, 0, m_responseSize);
        m_response->id = waiting.id;
        m_response->error = -error;
        m_response->val = error != 0 ? 0 : value;
        seccomp_notify_respond(m_fd, m_response);
        m_waiting.erase(found);
    }
}

}  // namespace orv
