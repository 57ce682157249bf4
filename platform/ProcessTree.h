#pragma once
// Where a process stands among the others, read from /proc as this process's PID namespace shows them:
// its parent, and whether it lies beneath another (its parent's parent, and so on, up to the top).
// Answers hold as of the read: a process that ended meanwhile reads as none, and one whose parent
// ended hangs beneath the subreaper or init it went to. Stateless; any thread.
#include <sys/types.h>

#include <optional>

namespace orv {

class ProcessTree {
public:
    ProcessTree() = delete;

    // The parent of `pid`; nothing when it can't be read (gone, or out of this namespace's sight).
    static std::optional<pid_t> parentOf(pid_t pid);
    // Whether `pid` is `root` itself or lies beneath it.
    static bool isWithin(pid_t pid, pid_t root);
};

}  // namespace orv
