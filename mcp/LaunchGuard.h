#pragma once
// Whether the MCP server was started, directly or through an AI tool, by the application or the
// agent: a walk up the chain of parent processes. A process counts when the kernel's resolved path of
// its executable (realpath(/proc/<pid>/exe)) is the application or the agent of our own bundle;
// names and command lines never count, since any program can take them. Anything that cannot be
// read is a plain "no" (the walk moves on past an unreadable executable, and ends at an unreadable
// parent). Runs once at start-up.
#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orv::mcp {

class LaunchGuard {
public:
    struct Lookups {
        // The parent of a process; nothing when its record cannot be read (it is gone).
        std::function<std::optional<pid_t>(pid_t)> parentOf;
        // The resolved executable of a process; empty when unreadable.
        std::function<QString(pid_t)> executableOf;
    };

    // The kernel's answers (/proc).
    static Lookups systemLookups();
    static std::optional<pid_t> parentFromProc(pid_t pid);
    // The application and the agent of this process's bundle, resolved.
    static QStringList acceptedExecutables();

    // Examines the parent and up to maxAncestors - 1 further ancestors; stops at pid 1.
    static bool isLaunchedByOrvenna(int maxAncestors, pid_t parent, const QStringList& accepted,
                                    const Lookups& lookups);
    // The same for this process.
    static bool isLaunchedByOrvenna(int maxAncestors = 8);
};

}  // namespace orv::mcp
