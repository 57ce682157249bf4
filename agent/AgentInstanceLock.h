#pragma once
// One agent per data folder. Before it reads or writes anything there the agent takes an advisory
// lock (flock) on "com.quistralworks.OrvennaAgent.lock" in the data folder itself, so two agents of
// different sessions or runtime folders (a login, cron, su) still meet; and one on a file in the
// session's runtime folder named after its data folder, which keeps the socket there to one agent.
// It holds both for the life of the process; the kernel lets them go however the process ends. A
// second agent on the same data folder, whatever started it (the login session, systemd, a user at
// a terminal, with any XDG_RUNTIME_DIR), finds a lock held, writes one line to standard error and
// leaves: two agents would be two writers of every file the agent derives.
//
// Main thread, once, before the log file is set up.
#include <QString>
#include <optional>

#include "Services/Agent/AgentSocketPath.h"

namespace orv {

class AgentInstanceLock {
public:
    // Takes the lock in `dataRoot` (the folder made private when missing), then the one for
    // `dataRoot` in `runtimeFolder` (made private when missing). Nothing when another process holds
    // either; the line saying so is written then. A lock that cannot be made (an unusable folder, a
    // lock file that is no regular file) is left out with the reason on standard error, and the
    // agent runs with the other one.
    static std::optional<AgentInstanceLock> acquire(const QString& runtimeFolder, const QString& dataRoot);

    // The lock file in the data folder.
    static constexpr const char* dataFolderLockName = AgentSocketPath::dataFolderLockName;

    // The lock file of a data folder: "agent-" and 16 hex digits of the SHA-256 of its resolved path.
    static QString path(const QString& runtimeFolder, const QString& dataRoot);

    AgentInstanceLock(AgentInstanceLock&& other) noexcept;
    AgentInstanceLock& operator=(AgentInstanceLock&&) = delete;
    AgentInstanceLock(const AgentInstanceLock&) = delete;
    AgentInstanceLock& operator=(const AgentInstanceLock&) = delete;
    ~AgentInstanceLock();

    // Whether both locks are held.
    bool isHeld() const { return m_dataFolderFD >= 0 && m_runtimeFD >= 0; }

private:
    AgentInstanceLock(int dataFolderFD, int runtimeFD)
        : m_dataFolderFD(dataFolderFD), m_runtimeFD(runtimeFD) {}

    int m_dataFolderFD = -1;
    int m_runtimeFD = -1;
};

}  // namespace orv
