/*
 * Keeps a data folder to one agent with up to two advisory file locks, whose descriptors go to a
 * move-only object; its destructor closes them, and that releases the locks. acquire() tries the
 * data folder's lock first and the runtime folder's second, and each attempt ends as held, taken
 * or unusable. Only held refuses the start. An unusable lock is reported on standard error and
 * stands as -1 in the object, so a returned object means that no other holder was met, not that
 * both locks exist.
 */
#include "agent/AgentInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <utility>

#include "Services/Agent/AgentSocketPath.h"
#include "utils/FileWriteError.h"
#include "utils/Logger.h"
#include "utils/PrivateFolder.h"

namespace orv {

namespace {

// On standard error only: the log file lies in the data folder, which a second agent must not touch.
void writeInstanceLine(const QString& line) {
    qsw::Logger::writeDiagnostic(line);
}

}  // namespace

QString AgentInstanceLock::path(const QString& runtimeFolder, const QString& dataRoot) {
    return QDir(runtimeFolder)
        .filePath(QStringLiteral("agent-") + AgentSocketPath::dataFolderDigest(dataRoot) +
                  QStringLiteral(".lock"));
}

namespace {

enum class Outcome { held, taken, unusable };

// Takes an exclusive flock on the regular file `path` (created 0600 when missing, never through a
// link); the descriptor through `fd` when taken.
Outcome lockFile(const QString& path, int& fd, QString& problem) {
    // O_NONBLOCK keeps the open from waiting on a special file before the type check below.
    // O_CLOEXEC matters to the lock itself: a flock belongs to the open file description, so a
    // program started by the agent would otherwise inherit it and could keep the folder locked
    // after the agent ended.
    fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                0600);
    if (fd < 0) {
        problem = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::unusable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = QStringLiteral("%1 is not a regular file").arg(QFileInfo(path).fileName());
        ::close(fd);
        fd = -1;
        return Outcome::unusable;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return Outcome::taken;
    // Saved before close(), which may set errno anew.
    const int error = errno;
    ::close(fd);
    fd = -1;
    if (error == EWOULDBLOCK) return Outcome::held;
    problem = QString::fromLocal8Bit(std::strerror(error));
    return Outcome::unusable;
}

void closeIfOpen(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace

std::optional<AgentInstanceLock> AgentInstanceLock::acquire(const QString& runtimeFolder,
                                                            const QString& dataRoot) {
    const QString held = QStringLiteral("Agent: another agent is running for this data folder; exiting");

    // The data folder's own lock first: it holds whatever runtime folder the other agent has.
    int dataFolderFD = -1;
    QString problem;
    // Starts as unusable, so a FileWriteError from makePrivate(), which skips lockFile(), is
    // treated like a lock that could not be made.
    Outcome outcome = Outcome::unusable;
    try {
        qsw::PrivateFolder::makePrivate(dataRoot);
        outcome = lockFile(QDir(dataRoot).filePath(QLatin1String(dataFolderLockName)), dataFolderFD, problem);
    } catch (const qsw::FileWriteError& e) {
        problem = e.reason();
    }
    if (outcome == Outcome::held) {
        writeInstanceLine(held);
        return std::nullopt;
    }
    if (outcome == Outcome::unusable)
        writeInstanceLine(
            QStringLiteral("Agent: no lock in the data folder (%1); running without one").arg(problem));

    int runtimeFD = -1;
    if (!AgentSocketPath::preparePrivateFolder(runtimeFolder, &problem)) {
        writeInstanceLine(QStringLiteral("Agent: no instance lock (%1); running without one").arg(problem));
        return AgentInstanceLock(dataFolderFD, -1);
    }
    outcome = lockFile(path(runtimeFolder, dataRoot), runtimeFD, problem);
    if (outcome == Outcome::held) {
        // No object owns this descriptor yet; left open, it would keep the data folder locked for
        // as long as this process still runs.
        closeIfOpen(dataFolderFD);
        writeInstanceLine(held);
        return std::nullopt;
    }
    if (outcome == Outcome::unusable)
        writeInstanceLine(QStringLiteral("Agent: no instance lock (%1); running without one").arg(problem));
    return AgentInstanceLock(dataFolderFD, runtimeFD);
}

// The source is left with -1 in both fields, so its destructor closes nothing. With plain copies,
// destroying the moved-from object would release the locks the new one relies on.
AgentInstanceLock::AgentInstanceLock(AgentInstanceLock&& other) noexcept
    : m_dataFolderFD(std::exchange(other.m_dataFolderFD, -1)),
      m_runtimeFD(std::exchange(other.m_runtimeFD, -1)) {}

AgentInstanceLock::~AgentInstanceLock() {
    closeIfOpen(m_dataFolderFD);
    closeIfOpen(m_runtimeFD);
}

}  // namespace orv
