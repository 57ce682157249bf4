#include "platform/BoxKeeperCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace orv {

// Named rather than anonymous: Call holds a Descriptor.
namespace keepercalls {

constexpr int kFchmodat2 = 452;
constexpr int kMaxPathBytes = 4096;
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

// A number after `key` on a line of /proc/<pid>/status (`base` 8 for the umask).
std::optional<long> statusField(pid_t pid, const char* key, int base = 10) {
    const QByteArray status = readSmallFile(procPath(pid, "status"));
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith(key)) continue;
        bool ok = false;
        const long value = line.mid(qsizetype(std::strlen(key))).trimmed().toLong(&ok, base);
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
};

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
    const pid_t self = ::getpid();
    pid_t at = pid;
    for (int depth = 0; depth < kMaxDepth && at > 1; ++depth) {
        if (at == self) return depth > 0;
        const std::optional<ProcessStat> stat = statOf(at);
        if (!stat) return false;
        at = stat->parent;
    }
    return false;
}

bool BoxKeeperCalls::answerOne() {
    if (!m_request) return false;
    // The kernel takes only a cleared request.
    std::memset(m_request, 0, m_requestSize);
    if (const int received = seccomp_notify_receive(m_fd, m_request); received != 0)
        return received == -ENOENT || received == -EINTR;
    Call call{*m_request, pid_t(m_request->pid), 0, Descriptor(), false, false, 0, 0};
    const std::optional<long> process = statusField(call.thread, "Tgid:");
    if (!process) {
        call.fail(ESRCH);
    } else {
        call.process = pid_t(*process);
        answer(call);
    }
    respond(call);
    return true;
}

void BoxKeeperCalls::answer(Call& call) {
    switch (call.request.data.nr) {
        case SYS_socket:
            return socketCall(call);
        case SYS_kill:
        case SYS_tkill:
        case SYS_tgkill:
        case SYS_rt_sigqueueinfo:
        case SYS_rt_tgsigqueueinfo:
        case SYS_pidfd_send_signal:
            return signalCall(call);
#ifdef SYS_mkdir
        case SYS_mkdir:
        case SYS_rmdir:
#endif
        case SYS_mkdirat:
        case SYS_unlinkat:
            return folderCall(call);
        default:
            return changeCall(call);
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
    if (seccomp_notify_id_valid(m_fd, call.request.id) != 0) return call.fail(ESRCH);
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

void BoxKeeperCalls::signalCall(Call& call) {
    const auto toGroup = [&](pid_t group, int signal) {
        const QList<pid_t> members = membersOf(group);
        if (members.isEmpty()) return call.fail(ESRCH);
        for (const pid_t member : members)
            if (!isOfTheRun(member)) return call.fail(EPERM);
        if (seccomp_notify_id_valid(m_fd, call.request.id) != 0) return call.fail(ESRCH);
        bool sent = false;
        for (const pid_t member : members) sent = signalThroughPidfd(member, signal, group) == 0 || sent;
        if (!sent) call.fail(ESRCH);
    };
    switch (call.request.data.nr) {
        case SYS_kill: {
            const pid_t pid = call.intArgument(0);
            const int signal = call.intArgument(1);
            if (pid == call.process) {
                call.proceed = true;
            } else if (pid > 0) {
                // A thread's number names its process.
                const std::optional<long> process = statusField(pid, "Tgid:");
                if (!process) return call.fail(ESRCH);
                if (seccomp_notify_id_valid(m_fd, call.request.id) != 0) return call.fail(ESRCH);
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
            return;
        }
        case SYS_tkill:
            // Its own thread only: another thread's number may be reused by then.
            if (call.intArgument(0) == call.thread)
                call.proceed = true;
            else
                call.fail(EPERM);
            return;
        case SYS_tgkill:
        case SYS_rt_sigqueueinfo:
        case SYS_rt_tgsigqueueinfo:
            // Within its own thread group, which lives while it calls.
            if (call.intArgument(0) == call.process)
                call.proceed = true;
            else
                call.fail(EPERM);
            return;
        default: {
            // pidfd_send_signal: the process the caller's pidfd holds.
            const Descriptor pidfd = call.grab(call.intArgument(0));
            if (!pidfd.valid()) return call.fail(EBADF);
            const QByteArray info = readSmallFile("/proc/self/fdinfo/" + QByteArray::number(pidfd.get()));
            const qsizetype at = info.indexOf("\nPid:");
            if (at < 0) return call.fail(EBADF);
            bool ok = false;
            const pid_t pid =
                pid_t(info.mid(at + 5, info.indexOf('\n', at + 1) - at - 5).trimmed().toInt(&ok));
            if (!ok || pid <= 0) return call.fail(ESRCH);
            if (pid == call.process) {
                call.proceed = true;
                return;
            }
            if (call.argument(2) != 0 || call.argument(3) != 0 || !isOfTheRun(pid)) return call.fail(EPERM);
            if (seccomp_notify_id_valid(m_fd, call.request.id) != 0) return call.fail(ESRCH);
            if (pidfdSignal(pidfd.get(), call.intArgument(1)) != 0) call.fail(errno);
            return;
        }
    }
}

bool BoxKeeperCalls::mayChange(int descriptor) const {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return false;
    // A second name may lie outside: the file is that one too.
    if (!S_ISDIR(info.st_mode) && info.st_nlink > 1) return false;
    const QByteArray path = pathOfDescriptor(descriptor);
    if (path.isEmpty()) return false;
    if (m_rules.lockFolders.contains(path)) return true;
    for (const QByteArray& folder : m_rules.writable)
        if (beneath(path, folder)) return true;
    return false;
}

void BoxKeeperCalls::changeCall(Call& call) {
    enum class Change { mode, owner, times, size };
    struct Shape {
        Change change;
        int pathArgument = -1;  // -1: by descriptor
        int fdArgument = -1;    // the descriptor, or the folder a relative path starts from
        int flagsArgument = -1;
        bool follows = true;
    };
    std::optional<Shape> shape;
    const long nr = call.request.data.nr;
    int valueArgument = 1;
    if (nr == SYS_fchmod) {
        shape = Shape{Change::mode, -1, 0};
    } else if (nr == SYS_fchmodat) {
        shape = Shape{Change::mode, 1, 0};
        valueArgument = 2;
    } else if (nr == kFchmodat2) {
        shape = Shape{Change::mode, 1, 0, 3};
        valueArgument = 2;
    } else if (nr == SYS_fchown) {
        shape = Shape{Change::owner, -1, 0};
    } else if (nr == SYS_fchownat) {
        shape = Shape{Change::owner, 1, 0, 4};
        valueArgument = 2;
    } else if (nr == SYS_utimensat) {
        shape = Shape{Change::times, call.argument(1) != 0 ? 1 : -1, 0, 3};
        valueArgument = 2;
    } else if (nr == SYS_truncate) {
        shape = Shape{Change::size, 0};
#ifdef SYS_chmod
    } else if (nr == SYS_chmod) {
        shape = Shape{Change::mode, 0};
    } else if (nr == SYS_chown || nr == SYS_lchown) {
        shape = Shape{Change::owner, 0};
        shape->follows = nr == SYS_chown;
    } else if (nr == SYS_utime || nr == SYS_utimes) {
        shape = Shape{Change::times, 0};
    } else if (nr == SYS_futimesat) {
        shape = Shape{Change::times, call.argument(1) != 0 ? 1 : -1, 0};
        valueArgument = 2;
#endif
    }
    if (!shape) return call.fail(EPERM);
    const int flags = shape->flagsArgument >= 0 ? call.intArgument(shape->flagsArgument) : 0;
    if (flags & AT_SYMLINK_NOFOLLOW) shape->follows = false;

    // What to change.
    Descriptor target;
    if (shape->pathArgument < 0) {
        target = call.grab(call.intArgument(shape->fdArgument));
        if (!target.valid()) return call.fail(EBADF);
    } else {
        const std::optional<QByteArray> path = readString(call.thread, call.argument(shape->pathArgument));
        if (!path) return call.fail(EFAULT);
        if (path->isEmpty()) {
            if (!(flags & AT_EMPTY_PATH)) return call.fail(ENOENT);
            target = call.base(shape->fdArgument >= 0 ? call.intArgument(shape->fdArgument) : AT_FDCWD);
        } else {
            const bool relative = !path->startsWith('/');
            const Descriptor from =
                relative ? call.base(shape->fdArgument >= 0 ? call.intArgument(shape->fdArgument) : AT_FDCWD)
                         : Descriptor();
            if (relative && !from.valid()) return call.fail(EBADF);
            target = Descriptor(::openat(relative ? from.get() : AT_FDCWD, path->constData(),
                                         O_PATH | O_CLOEXEC | (shape->follows ? 0 : O_NOFOLLOW)));
        }
        if (!target.valid()) return call.fail(errno);
    }

    // The change itself, read before anything is done.
    timespec times[2]{};
    bool withTimes = false;
    if (shape->change == Change::times && call.argument(valueArgument) != 0) {
        withTimes = true;
        const uint64_t at = call.argument(valueArgument);
        bool read = false;
        if (nr == SYS_utimensat) {
            read = readMemory(call.thread, at, times, sizeof times);
#ifdef SYS_utime
        } else if (nr == SYS_utime) {
            utimbuf value{};
            read = readMemory(call.thread, at, &value, sizeof value);
            times[0] = {value.actime, 0};
            times[1] = {value.modtime, 0};
#endif
        } else {
            timeval value[2]{};
            read = readMemory(call.thread, at, value, sizeof value);
            for (int i = 0; i < 2; ++i) times[i] = {value[i].tv_sec, value[i].tv_usec * 1000};
        }
        if (!read) return call.fail(EFAULT);
    }

    if (!mayChange(target.get())) return call.fail(EPERM);
    if (seccomp_notify_id_valid(m_fd, call.request.id) != 0) return call.fail(ESRCH);
    struct stat info {};
    ::fstat(target.get(), &info);
    const QByteArray via = "/proc/self/fd/" + QByteArray::number(target.get());
    int result = 0;
    switch (shape->change) {
        case Change::mode:
            if (S_ISLNK(info.st_mode)) return call.fail(EOPNOTSUPP);
            result = ::chmod(via.constData(), mode_t(call.argument(valueArgument) & 07777));
            break;
        case Change::owner:
            result = ::fchownat(target.get(), "", uid_t(uint32_t(call.argument(valueArgument))),
                                gid_t(uint32_t(call.argument(valueArgument + 1))), AT_EMPTY_PATH);
            break;
        case Change::times:
            if (S_ISLNK(info.st_mode)) return call.fail(EPERM);
            result = ::utimensat(AT_FDCWD, via.constData(), withTimes ? times : nullptr, 0);
            break;
        case Change::size:
            result = ::truncate(via.constData(), off_t(call.argument(1)));
            break;
    }
    if (result != 0) call.fail(errno);
}

void BoxKeeperCalls::folderCall(Call& call) {
    const long nr = call.request.data.nr;
#ifdef SYS_mkdir
    const bool plain = nr == SYS_mkdir || nr == SYS_rmdir;
    const bool make = nr == SYS_mkdir || nr == SYS_mkdirat;
#else
    const bool plain = false;
    const bool make = nr == SYS_mkdirat;
#endif
    // Everything but the lock folders goes on to Landlock as it is.
    call.proceed = true;
    if (m_rules.lockFolders.isEmpty()) return;
    const int pathArgument = plain ? 0 : 1;
    std::optional<QByteArray> path = readString(call.thread, call.argument(pathArgument));
    if (!path) return;
    while (path->size() > 1 && path->endsWith('/')) path->chop(1);
    const qsizetype slash = path->lastIndexOf('/');
    const QByteArray name = path->mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..") return;
    QByteArray parentPath = slash < 0 ? QByteArray(".") : path->left(slash);
    if (parentPath.isEmpty()) parentPath = "/";
    const Descriptor from =
        parentPath.startsWith('/') ? Descriptor() : call.base(plain ? AT_FDCWD : call.intArgument(0));
    if (!parentPath.startsWith('/') && !from.valid()) return;
    const Descriptor parent(::openat(parentPath.startsWith('/') ? AT_FDCWD : from.get(),
                                     parentPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) return;
    const QByteArray folder = pathOfDescriptor(parent.get());
    const QByteArray entry = folder == "/" ? "/" + name : folder + '/' + name;
    if (!m_rules.lockFolders.contains(entry)) return;
    call.proceed = false;
    if (seccomp_notify_id_valid(m_fd, call.request.id) != 0) return call.fail(ESRCH);
    if (make) {
        const mode_t mask = mode_t(statusField(call.thread, "Umask:", 8).value_or(022));
        const mode_t mode = mode_t(call.argument(plain ? 1 : 2) & 07777) & ~mask;
        if (::mkdirat(parent.get(), name.constData(), mode) != 0) call.fail(errno);
    } else if (::unlinkat(parent.get(), name.constData(), AT_REMOVEDIR) != 0) {
        call.fail(errno);
    }
}

}  // namespace orv
