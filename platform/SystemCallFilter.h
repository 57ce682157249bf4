#pragma once
// The system-call filter (seccomp, built with libseccomp) of the AI tools' box where bubblewrap can't
// run: it holds back what Landlock has no right for. A process and everything it starts keep it; it
// cannot be lifted.
//
// Held back, each as its Policy asks, the rest allowed:
//   - changes of mode, owner and times (chmod, fchmod, fchmodat, fchmodat2, chown, fchown, lchown,
//     fchownat, utime, utimes, futimesat, utimensat), always: they go to the keeper (BoxKeeperCalls),
//     which makes the change itself only on what the tool may write;
//   - Unix sockets: socket(AF_UNIX) goes to the keeper, which hands the MCP server one connected to
//     the agent and refuses everyone else; io_uring (which makes sockets of its own) is refused as
//     missing. socketpair stays: the tools talk to their own children over it;
//   - signals out: kill, tkill, tgkill, rt_sigqueueinfo, rt_tgsigqueueinfo and pidfd_send_signal go
//     to the keeper, which lets through only those to processes of the run; a descriptor's owner
//     (F_SETOWN and its ioctls, which aim SIGIO at any process) cannot be set;
//   - truncating, where Landlock cannot hold it back (before version 3): truncate goes to the keeper,
//     opening read-only with O_TRUNC is refused, openat2 (whose flags cannot be read) is refused as
//     missing;
//   - making and removing folders, for the lock folders beside the tool's state files: mkdir, mkdirat,
//     rmdir and unlinkat of a folder go to the keeper, which makes or removes those and lets every
//     other call go on to Landlock.
// A call of another architecture than this build's ends the process.
//
// Threads: load() in the tool's process before it runs the tool, after the keeper forked it (the
// keeper has one thread, so allocating there is safe).
namespace orv {

class SystemCallFilter {
public:
    SystemCallFilter() = delete;

    struct Policy {
        bool unixSockets = false;
        bool signals = false;
        bool truncation = false;
        bool lockFolders = false;
    };

    // Loads the filter into the calling process; the descriptor on which the calls for the keeper
    // arrive, or -errno.
    static int load(const Policy& policy);
};

}  // namespace orv
