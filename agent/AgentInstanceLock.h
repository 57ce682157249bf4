#pragma once
// One agent per data folder. The agent takes an advisory lock (flock) on a file in the session's
// runtime folder named after its data folder before it touches anything, and holds it for the life of
// the process; the kernel lets it go however the process ends. A second agent on the same data
// folder, whatever started it (the login session, systemd, a user at a terminal), finds the lock
// held, writes one line to standard error and leaves: two agents would be two writers of every file
// the agent derives.
//
// Main thread, once, before the log file is set up.
#include <QString>
#include <optional>

namespace orv {

class AgentInstanceLock {
public:
    // Takes the lock for `dataRoot` in `runtimeFolder` (made private when missing). Nothing when
    // another process holds it; the line saying so is written then. When no lock can be made (an
    // unusable runtime folder) the agent runs as before, with a lock that holds nothing, and the
    // reason is on standard error.
    static std::optional<AgentInstanceLock> acquire(const QString& runtimeFolder, const QString& dataRoot);

    // The lock file of a data folder: "agent-" and 16 hex digits of the SHA-256 of its resolved path.
    static QString path(const QString& runtimeFolder, const QString& dataRoot);

    AgentInstanceLock(AgentInstanceLock&& other) noexcept;
    AgentInstanceLock& operator=(AgentInstanceLock&&) = delete;
    AgentInstanceLock(const AgentInstanceLock&) = delete;
    AgentInstanceLock& operator=(const AgentInstanceLock&) = delete;
    ~AgentInstanceLock();

    bool isHeld() const { return m_fd >= 0; }

private:
    explicit AgentInstanceLock(int fd) : m_fd(fd) {}

    int m_fd = -1;
};

}  // namespace orv
