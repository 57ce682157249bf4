#pragma once
// The agent processes of this bundle that serve a data folder, found through /proc: a process counts
// when it runs as the current user, its executable link names the bundle's agent executable (or names
// it with " (deleted)": an older build whose file was replaced while it ran), and it holds the data
// folder's agent lock file open. Processes of other users, agents of other copies of the programs and
// agents of other data folders (another session's, a test's) are never touched. An agent that has
// not taken its lock yet, or runs without one, is not found: one started beside it finds the lock
// held and leaves.
//
// Any thread; every call reads /proc afresh.
#include <sys/types.h>

#include <QList>
#include <QString>

namespace orv {

class AgentProcesses {
public:
    AgentProcesses() = delete;

    // The ids of the running agent processes of `executablePath` (an absolute, resolved path) that
    // serve `dataRoot`.
    static QList<pid_t> running(const QString& executablePath, const QString& dataRoot);
    // Whether `pid` runs an older build of `executablePath`: a process of this user whose
    // executable file has been replaced since it started.
    static bool isReplacedBuild(pid_t pid, const QString& executablePath);
    // Asks the process to end (SIGTERM); a process that is gone is ignored.
    static void terminate(pid_t pid);
    // The text of the process's executable link, empty when it cannot be read.
    static QString executableLink(pid_t pid);
};

}  // namespace orv
