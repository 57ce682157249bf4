#include "agent/AgentInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "Services/Agent/AgentSocketPath.h"
#include "utils/Logger.h"

namespace orv {

namespace {

// The data folder as the kernel finds it, so two spellings of one folder share one lock.
QString resolvedDataRoot(const QString& dataRoot) {
    const QString canonical = QFileInfo(dataRoot).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(dataRoot).absolutePath()) : canonical;
}

// On standard error only: the log file lies in the data folder, which a second agent must not touch.
void writeInstanceLine(const QString& line) {
    qsw::Logger::writeDiagnostic(line);
}

}  // namespace

QString AgentInstanceLock::path(const QString& runtimeFolder, const QString& dataRoot) {
    const QByteArray digest =
        QCryptographicHash::hash(resolvedDataRoot(dataRoot).toUtf8(), QCryptographicHash::Sha256);
    return QDir(runtimeFolder)
        .filePath(QStringLiteral("agent-") + QString::fromLatin1(digest.left(8).toHex()) +
                  QStringLiteral(".lock"));
}

std::optional<AgentInstanceLock> AgentInstanceLock::acquire(const QString& runtimeFolder,
                                                            const QString& dataRoot) {
    QString problem;
    if (!AgentSocketPath::preparePrivateFolder(runtimeFolder, &problem)) {
        writeInstanceLine(QStringLiteral("Agent: no instance lock (%1); running without one").arg(problem));
        return AgentInstanceLock(-1);
    }
    const QByteArray file = QFile::encodeName(path(runtimeFolder, dataRoot));
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        writeInstanceLine(QStringLiteral("Agent: no instance lock (%1); running without one")
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return AgentInstanceLock(-1);
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return AgentInstanceLock(fd);
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
        writeInstanceLine(QStringLiteral("Agent: another agent is running for this data folder; exiting"));
        return std::nullopt;
    }
    writeInstanceLine(QStringLiteral("Agent: no instance lock (%1); running without one")
                          .arg(QString::fromLocal8Bit(std::strerror(error))));
    return AgentInstanceLock(-1);
}

AgentInstanceLock::AgentInstanceLock(AgentInstanceLock&& other) noexcept : m_fd(other.m_fd) {
    other.m_fd = -1;
}

AgentInstanceLock::~AgentInstanceLock() {
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace orv
