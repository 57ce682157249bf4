#pragma once
// Who is at the other end of a connected Unix socket, as the kernel reports it: the user id and
// process id (SO_PEERCRED) and the resolved path of that process's executable
// (realpath(/proc/<pid>/exe)), and whether that process lives in this process's PID namespace. The
// programs admit a peer only when both match what they expect (PeerRequirement); anything that
// cannot be read reads as unknown and is refused by the caller.
#include <sys/types.h>

#include <QString>
#include <optional>

namespace orv {

struct PeerCredentials {
    uid_t uid = static_cast<uid_t>(-1);
    pid_t pid = 0;
    // Empty when the process is gone or its executable cannot be resolved.
    QString executable;
    // The process is there but the kernel does not let this one see its executable: reading
    // /proc/<pid>/exe was refused (a process under Landlock looking out of its domain).
    bool executableHidden = false;
    // /proc/<pid>/ns/pid is /proc/self/ns/pid, as this process sees them. A process in a namespace
    // of its own (an AI tool's box) is not; nor is one this process cannot see (pid 0), nor one
    // whose namespace cannot be read.
    bool inOwnPidNamespace = false;

    // Reads the peer of a connected AF_UNIX socket; nothing when the kernel gives no credentials.
    static std::optional<PeerCredentials> ofSocket(int descriptor);
    // The resolved executable of a process, empty when it cannot be read (`refused`: because the
    // kernel refused this process the look).
    static QString executableOf(pid_t pid, bool* refused = nullptr);
    static bool isInOwnPidNamespace(pid_t pid);
};

}  // namespace orv
