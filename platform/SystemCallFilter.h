#pragma once
// The system-call filter (seccomp, built with libseccomp) of the AI tools' box where bubblewrap can't
// run: it holds back what Landlock, at the version in force, has no right for. A process and
// everything it starts keep it; it cannot be lifted.
//
// Every argument is compared as the kernel reads it: an `int` or `unsigned int` parameter by its low
// 32 bits, whatever a caller leaves in the register's upper half (libseccomp's comparisons take all 64
// bits, its "_32" forms included, so each is a masked one here). The calls it hands to the keeper are
// BoxKeeperCalls::table(), each row with the part of the Policy that sends it; what it refuses itself
// is its own list. A call of another architecture than this build's (x32's numbers included) ends the
// process.
//
// How a process of the user reaches the user's other processes and files' metadata past Landlock's
// file rules, by the kernel's own checks, which Landlock version covers it, and what holds it back here
// (the Policy's part in brackets):
//   - signals: kill, tkill, tgkill, rt_sigqueueinfo, rt_tgsigqueueinfo, pidfd_send_signal
//     (check_kill_permission: the same user) and SIGIO/SIGURG to a descriptor's owner, set by fcntl
//     F_SETOWN or F_SETOWN_EX or ioctl FIOSETOWN or SIOCSPGRP (sigio_perm: the same user): Landlock 6's
//     signal scope (a group the run's processes may name holds none from outside: the tool has a
//     session of its own); before it [signals] the keeper answers the signals and an owner can't be
//     set;
//   - resource limits: prlimit64 on another process (check_prlimit_permission: the same user; a
//     RLIMIT_CPU of a second kills it): no version; [processes] the keeper;
//   - priorities: setpriority of a process, a group or the user's every process (set_one_prio_perm: the
//     same user): no version; [processes] the keeper;
//   - scheduling: sched_setscheduler, sched_setparam, sched_setattr, sched_setaffinity
//     (check_same_owner): no version; [processes] the keeper;
//   - I/O priority: ioprio_set of a process, a group or a user (set_task_ioprio: the same user): no
//     version; [processes] the keeper;
//   - kernel keyrings: keyctl, add_key, request_key (the user's keyrings, shared by all the user's
//     processes; key_task_permission by user): no version; [processes] refused as missing;
//   - System V IPC (shmget, shmat, shmctl, semget, semop, semtimedop, semctl, msgget, msgsnd, msgrcv,
//     msgctl) and POSIX message queues (mq_*), shared in the IPC namespace (ipcperms: user and mode):
//     no version; [processes] refused as missing;
//   - watching files and their users: fanotify_init (fanotify marks see other processes' accesses): no
//     version; [processes] refused as missing;
//   - memory, tracing and descriptors: ptrace, process_vm_readv/writev, /proc/<pid>/mem and its other
//     ptrace-checked entries, pidfd_getfd, kcmp, perf_event_open, move_pages, migrate_pages,
//     process_madvise, get_robust_list (ptrace_may_access): Landlock itself, at every version; the
//     /proc/<pid> files that change a process (oom_score_adj): Landlock's file rules;
//   - modes, owners and times: chmod, fchmod, fchmodat, fchmodat2, chown, fchown, lchown, fchownat, utime,
//     utimes, futimesat, utimensat (inode_owner_or_capable): no version; [fileChanges] the keeper;
//   - extended attributes, ACLs among them (system.posix_acl_access sets a file's mode): setxattr,
//     lsetxattr, fsetxattr, removexattr, lremovexattr, fremovexattr (xattr_permission,
//     posix_acl_permission: the owner): no version; [fileChanges] the keeper; setxattrat and
//     removexattrat refused as missing;
//   - a file's flags and attributes: the ioctls of FS_IOC_SETFLAGS's, FS_IOC_FSSETXATTR's and
//     FS_IOC_SETVERSION's types and ext4's, btrfs's and f2fs's (vfs_fileattr_set: the owner, on a
//     descriptor opened to read), file_setattr: no version (Landlock 5's ioctl right is for devices
//     alone); [fileChanges] the keeper, file_setattr refused as missing;
//   - truncating: truncate: Landlock 3; before it [truncation] the keeper, and opening read-only with
//     O_TRUNC is refused, openat2 (whose flags cannot be read) refused as missing;
//   - Unix sockets: connecting by path, Landlock 9; to abstract names, Landlock 6's scope; before 9,
//     and at every version where the keeper makes the connections [network] outside the tool's domain,
//     [unixSockets] socket(AF_UNIX) goes to the keeper, which hands the MCP server one connected to the
//     agent and refuses everyone else. socketpair stays: the tools talk to their own children over it;
//   - io_uring, whose operations (sockets, attributes) no filter sees: refused as missing, whatever
//     the policy.
// And where the box shares this computer's network (under Landlock alone, or a keeper inside
// bubblewrap's box without a network of its own) [network], what reaches an address: connect, sendto with an
// address, sendmsg and sendmmsg (whose address lies in a structure) go to the keeper, which makes them itself
// to any address but this computer's own and, holding the Unix sockets, to no Unix socket's name (a
// socketpair's datagram sent to one); SCTP, which connects through its socket options, is refused as missing.
//
// Threads: load() in the tool's process before it runs the tool, after the keeper forked it (the
// keeper has one thread, so allocating there is safe).
namespace orv {

class SystemCallFilter {
public:
    SystemCallFilter() = delete;

    struct Policy {
        bool fileChanges = false;
        bool processes = false;
        bool unixSockets = false;
        bool signals = false;
        bool truncation = false;
        bool network = false;
    };

    // Loads the filter into the calling process; the descriptor on which the calls for the keeper
    // arrive, or -errno.
    static int load(const Policy& policy);
};

}  // namespace orv
