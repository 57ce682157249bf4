/*
 * Works out where the agent's socket lies and prepares private folders. The socket's name includes
 * a digest of the resolved data folder, so programs using the same runtime and data folders arrive
 * at the same path, while another data folder leads to another socket. preparePrivateFolder()
 * stands apart from this and either leaves a folder only its owner can enter or reports why not.
 */
#include "Services/Agent/AgentSocketPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/AppEnvironment.h"

namespace orv {

QString AgentSocketPath::runtimeFolder() {
    return AppEnvironment::runtimeFolderURL();
}

QString AgentSocketPath::socketPath() {
    return socketPath(runtimeFolder(), AppEnvironment::dataRootURL());
}

QString AgentSocketPath::socketPath(const QString& runtimeFolder, const QString& dataRoot) {
    return QDir(runtimeFolder)
        .filePath(QString::fromLatin1(serviceName) + u'-' + dataFolderDigest(dataRoot) +
                  QStringLiteral(".xpc"));
}

QString AgentSocketPath::resolvedDataRoot(const QString& dataRoot) {
    // Empty when the folder does not exist; then the path is only made absolute and tidied, so
    // "/a/../b" becomes "/b", with no links resolved.
    const QString canonical = QFileInfo(dataRoot).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(dataRoot).absolutePath()) : canonical;
}

QString AgentSocketPath::dataFolderDigest(const QString& dataRoot) {
    const QByteArray digest =
        QCryptographicHash::hash(resolvedDataRoot(dataRoot).toUtf8(), QCryptographicHash::Sha256);
    // The first 8 of the 32 digest bytes give 16 hexadecimal characters, which helps the path fit
    // the short limit of a Unix socket address.
    return QString::fromLatin1(digest.left(8).toHex());
}

bool AgentSocketPath::preparePrivateFolder(const QString& folder, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QByteArray path = QFile::encodeName(folder);
    // Parents are made private too: a runtime folder we create ourselves under /tmp must not be
    // shared with other users.
    const QString parent = QFileInfo(folder).absolutePath();
    // Climbs to the nearest existing parent, which is left as it is. For /tmp/a/b with only /tmp
    // present, /tmp/a is made first, then /tmp/a/b.
    if (!QFileInfo::exists(parent) && !preparePrivateFolder(parent, error)) return false;
    // An existing entry is no failure yet; the checks below decide whether it is usable.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return fail(
            QStringLiteral("cannot create %1: %2").arg(folder, QString::fromLocal8Bit(strerror(errno))));
    struct stat info {};
    // lstat() describes the entry itself, where stat() would follow a symbolic link and hide it
    // from the next check.
    if (::lstat(path.constData(), &info) != 0)
        return fail(
            QStringLiteral("cannot read %1: %2").arg(folder, QString::fromLocal8Bit(strerror(errno))));
    if (S_ISLNK(info.st_mode)) return fail(QStringLiteral("%1 is a symbolic link").arg(folder));
    if (!S_ISDIR(info.st_mode)) return fail(QStringLiteral("%1 is not a folder").arg(folder));
    if (info.st_uid != ::getuid()) return fail(QStringLiteral("%1 belongs to another user").arg(folder));
    // The mask includes the set-ID and sticky bits, so 02700 is reset to 0700 just as 0755 is.
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return fail(QStringLiteral("cannot make %1 private: %2")
                        .arg(folder, QString::fromLocal8Bit(strerror(errno))));
    return true;
}

}  // namespace orv
