/*
 * Finds processes of the current user that run a given executable by reading /proc, tells whether
 * that executable's file has been unlinked beneath a running process, and asks a process to stop.
 * Matching compares the target of the exe link with a full path, not a process name. Nothing is
 * kept between calls, so an answer describes only the moment it was read.
 */
#include "app/Services/AgentProcesses.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <climits>

namespace orv {

namespace {

// Linux appends this to the exe link's target once the started file is unlinked, for example when
// a new build is renamed over it.
constexpr const char* deletedSuffix = " (deleted)";

bool ownedByUs(pid_t pid) {
    struct stat info {};
    const QByteArray path = "/proc/" + QByteArray::number(pid);
    return ::stat(path.constData(), &info) == 0 && info.st_uid == ::getuid();
}

}  // namespace

QString AgentProcesses::executableLink(pid_t pid) {
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    char target[PATH_MAX + 16];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    // A process that ended meanwhile, or whose link may not be read, gives an empty string, which
    // cannot equal a non-empty path.
    if (length <= 0) return {};
    return QFile::decodeName(QByteArray(target, static_cast<qsizetype>(length)));
}

QList<pid_t> AgentProcesses::running(const QString& executablePath) {
    QList<pid_t> found;
    if (executablePath.isEmpty()) return found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const pid_t pid = static_cast<pid_t>(entry.toLongLong(&isNumber));
        if (!isNumber || pid <= 0 || pid == ::getpid() || !ownedByUs(pid)) continue;
        const QString link = executableLink(pid);
        if (link == executablePath || link == executablePath + QLatin1String(deletedSuffix))
            found.append(pid);
    }
    return found;
}

bool AgentProcesses::isReplacedBuild(pid_t pid, const QString& executablePath) {
    return pid > 0 && !executablePath.isEmpty() && ownedByUs(pid) &&
           executableLink(pid) == executablePath + QLatin1String(deletedSuffix);
}

void AgentProcesses::terminate(pid_t pid) {
    if (pid > 0) ::kill(pid, SIGTERM);
}

}  // namespace orv
