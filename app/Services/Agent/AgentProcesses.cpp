#include "app/Services/Agent/AgentProcesses.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>

#include "Services/Agent/AgentSocketPath.h"

namespace orv {

namespace {

constexpr const char* deletedSuffix = " (deleted)";

bool ownedByUs(pid_t pid) {
    struct stat info {};
    const QByteArray path = "/proc/" + QByteArray::number(pid);
    return ::stat(path.constData(), &info) == 0 && info.st_uid == ::getuid();
}

QString linkText(const QByteArray& link) {
    char target[PATH_MAX + 16];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    if (length <= 0) return {};
    return QFile::decodeName(QByteArray(target, static_cast<qsizetype>(length)));
}

bool holdsOpen(pid_t pid, const QString& file) {
    const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd";
    const QStringList descriptors =
        QDir(QFile::decodeName(folder)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& descriptor : descriptors)
        if (linkText(folder + '/' + QFile::encodeName(descriptor)) == file) return true;
    return false;
}

}  // namespace

QString AgentProcesses::executableLink(pid_t pid) {
    return linkText("/proc/" + QByteArray::number(pid) + "/exe");
}

QList<pid_t> AgentProcesses::running(const QString& executablePath, const QString& dataRoot) {
    QList<pid_t> found;
    if (executablePath.isEmpty() || dataRoot.isEmpty()) return found;
    // The kernel names an open file by its resolved path.
    const QString lock =
        QFileInfo(QDir(dataRoot).filePath(QLatin1String(AgentSocketPath::dataFolderLockName)))
            .canonicalFilePath();
    if (lock.isEmpty()) return found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const pid_t pid = static_cast<pid_t>(entry.toLongLong(&isNumber));
        if (!isNumber || pid <= 0 || pid == ::getpid() || !ownedByUs(pid)) continue;
        const QString link = executableLink(pid);
        if ((link == executablePath || link == executablePath + QLatin1String(deletedSuffix)) &&
            holdsOpen(pid, lock))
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
