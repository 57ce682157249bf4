#pragma once
// The keeper's answers to the calls the box's system-call filter (SystemCallFilter) sends it from the
// processes of an AI tool's run under Landlock alone (BoxKeeper), and the one table of those calls:
// each row is both the filter's rule (the call, the part of the policy that sends it, the argument it
// is sent on) and the keeper's answer, so neither can list a call the other lacks.
//
// The keeper runs outside the tool's Landlock domain and filter. A call it lets go on ("continues") is
// made by the kernel with the caller's own arguments, read again then: so the keeper continues a call
// only where what it checked is a value (a number the caller's registers hold), never where a
// descriptor or a pointer carries the call's meaning, which another thread of the caller may change
// meanwhile. Those it makes itself, on what it opened or copied first, and answers:
//   - a change of mode, owner, times, size or extended attributes (ACLs among them) is made by the keeper
//     on the file the call names (by path, followed as the call would, or by descriptor), with the
//     values it copied from the caller: only when that file lies beneath the run's writable folders and,
//     unless it is a folder, has no other link; else EPERM. So a file of the user that the tool may only read
//     (the data folder's, opened read-only) keeps its mode, its ACL and its attributes;
//   - of the ioctls that set a file's flags or attributes (the types of FS_IOC_SETFLAGS,
//     FS_IOC_FSSETXATTR, FS_IOC_SETVERSION, ext4's, btrfs's and f2fs's), those that only read or clone go
//     on and the rest are EPERM: btrfs makes subvolumes and ext4 sets encryption and verity with no
//     Landlock check, and the tools set no file's flags;
//   - socket(AF_UNIX, SOCK_STREAM) from the MCP server (the bundle's executable at its path) gets a
//     socket that the keeper connected to the agent's socket; any other Unix socket is EACCES. (The
//     agent sees the keeper, an orvenna-mcp itself, at the other end, as it would the MCP server.)
//   - a signal goes on only to processes of the run: beneath the keeper, which is their subreaper.
//     kill() to a process or a group is sent by the keeper through a pidfd after checking each
//     process, so a number reused meanwhile cannot be hit; pidfd_send_signal is sent through the
//     caller's own descriptor, copied (pidfd_getfd) before the process it names is checked; signals a
//     thread group sends its own threads go on unchanged; the rest is EPERM;
//   - a change of another process's resource limits (prlimit64), priority (setpriority), scheduling
//     (sched_setscheduler, sched_setparam, sched_setattr, sched_setaffinity) or I/O priority
//     (ioprio_set) goes on only for the caller itself (0, its thread or its process) or its own process
//     group (by 0); a user's every process (PRIO_USER, IOPRIO_WHO_USER), another group and every other
//     process are EPERM, of the run or not: no such call has a descriptor to pin its process by;
//   - where the box shares this computer's network (under Landlock alone, and a keeper inside
//     bubblewrap's box, in the tool's namespaces and Landlock domain, so what it makes the tool could
//     make but for this rule):
//     connect, sendto with an address, sendmsg and sendmmsg are made by the keeper on a copy of the
//     caller's socket, with the address and the bytes it copied from the caller (descriptors passed
//     along copied too), answered with what the kernel answered it. An address of this computer
//     (HostAddresses) is EACCES, as a prohibit route answers, but for port 53 of a name server the
//     box's resolv.conf names (a local resolver, 127.0.0.53), the address read as the kernel reads it
//     (AF_UNSPEC an IPv4 address to an IPv4 socket's send, IPv6's 24-byte form); a Unix socket's
//     address, abstract or a path, is EACCES where the keeper holds the Unix sockets, and a connected
//     Unix stream socket's connect EISCONN; other families than IPv4, IPv6, Unix and netlink are EACCES. A
//     blocking connect or send the socket can't take at once waits beside the other calls (waiting(),
//     resume()) until it can;
// A call whose process ended meanwhile is dropped.
//
// Threads: the keeper's one thread.
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/SystemCallFilter.h"

struct seccomp_notif;
struct seccomp_notif_resp;

namespace orv {

class BoxKeeperCalls {
public:
    struct Rules {
        // The agent's socket; empty: no Unix sockets at all.
        QByteArray agentSocket;
        // The MCP server's executable, resolved.
        QByteArray mcpServer;
        // Resolved folders and files.
        QList<QByteArray> writable;
        // The name servers of the box's resolv.conf, as 4 or 16 bytes each.
        QList<QByteArray> resolvers;
        // A Unix socket's address, an abstract name or a path, is out of reach (the keeper holds the
        // Unix sockets: no Landlock right holds back what it sends).
        bool refuseUnixDestinations = false;
    };

    // How the keeper answers a call of the table.
    enum class Answer {
        change,        // of a file's mode, owner, times, size or attributes, by Shape
        socket,        // socket(AF_UNIX)
        kill,          // kill()
        ownThread,     // tkill(): its own thread only
        ownProcess,    // tgkill(), rt_sigqueueinfo(), rt_tgsigqueueinfo(): within its own thread group
        pidfd,         // pidfd_send_signal()
        reach,         // a change of a process or group by number, by Shape
        fileIoctl,     // an ioctl of a type that sets a file's flags or attributes
        connect,       // connect()
        sendTo,        // sendto() with an address
        sendMessage,   // sendmsg()
        sendMessages,  // sendmmsg()
    };
    // What a change is of.
    enum class Change {
        none,
        mode,
        owner,
        timespecs,
        timevals,
        utimbuf,
        size,
        setAttribute,
        removeAttribute
    };
    // Where a call keeps what its answer needs: argument numbers, -1 for none.
    struct Shape {
        Change change = Change::none;
        // The path; -1: the call names its file by `descriptor`.
        int path = -1;
        // The descriptor, or the folder a relative path starts from (-1: the working folder).
        int descriptor = -1;
        // The AT_* flags.
        int flags = -1;
        // The mode, the owner (the group follows), the times' pointer, the size, the attribute's name
        // (its value, size and flags follow), or the folder's mode; for reach, the process or group.
        int value = -1;
        // For reach: the argument saying whom `value` names, and its values for a process and for a
        // group (anything else, a user, is refused); -1: `value` is a process.
        int which = -1;
        int whichProcess = -1;
        int whichGroup = -1;
        // A path not followed when it ends in a link (lchown, lsetxattr).
        bool noFollow = false;
        // A null path names the descriptor (utimensat, futimesat).
        bool nullPathIsDescriptor = false;
    };
    // A call the filter hands to the keeper.
    struct Kept {
        int number;  // negative where this architecture lacks the call
        // The policy's part that sends it.
        bool SystemCallFilter::Policy::*part;
        Answer answer;
        Shape shape{};
        // Sent only when the 32 bits the kernel reads of this argument, masked, are `value`; -1: always.
        int argument = -1;
        uint32_t mask = 0;
        uint32_t value = 0;
        // Sent only when this argument, a pointer, is not null; -1: by `argument` alone.
        int pointerSet = -1;
    };
    static std::span<const Kept> table();

    // `notifications`: the filter's descriptor, owned by the caller.
    BoxKeeperCalls(Rules rules, int notifications);
    ~BoxKeeperCalls();
    BoxKeeperCalls(const BoxKeeperCalls&) = delete;
    BoxKeeperCalls& operator=(const BoxKeeperCalls&) = delete;

    // Receives one call and answers it. False when the descriptor fails (calls then go unanswered: it
    // must be closed, which fails them); a call whose process ended first is no failure.
    bool answerOne();

    // The sockets of the calls it makes itself that wait to go on (a blocking connect or send), each
    // with what it waits for; resume() goes on with those `ready` says are (waiting()'s entries, their
    // revents set by poll).
    std::vector<pollfd> waiting() const;
    void resume(const std::vector<pollfd>& ready);

    // Whether `pid` is a process beneath this one (this one left out).
    static bool isOfTheRun(pid_t pid);
    // Every process beneath this one.
    static QList<pid_t> runProcesses();
    // Sends `signal` to the process `pid` of the run through a pidfd, checked as the class comment
    // says; 0 or the errno.
    static int signalRunProcess(pid_t pid, int signal);

private:
    struct Call;
    void answer(Call& call, const Kept& kept);
    void socketCall(Call& call);
    void killCall(Call& call);
    void pidfdCall(Call& call);
    void reachCall(Call& call, const Shape& shape);
    void fileIoctlCall(Call& call);
    void changeCall(Call& call, const Shape& shape);
    void connectCall(Call& call);
    void sendCall(Call& call, Answer answer);
    // 0 when the call may reach `address` on a socket of `family` (by connect(), else by a send), else
    // the errno.
    int mayReach(int family, bool connecting, const sockaddr_storage& address, socklen_t size) const;
    struct Waiting;
    bool mayChange(int descriptor) const;
    void respond(Call& call);

    Rules m_rules;
    int m_fd;
    std::vector<std::unique_ptr<Waiting>> m_waiting;
    seccomp_notif* m_request = nullptr;
    seccomp_notif_resp* m_response = nullptr;
    size_t m_requestSize = 0;
    size_t m_responseSize = 0;
};

}  // namespace orv
