#include "utils/PrivateFolder.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>

#include "utils/FileWriteError.h"

namespace qsw {

namespace {

QString cleanAbsolute(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

}  // namespace

bool PrivateFolder::contains(const QString& folder, const QString& path) {
    const QString outer = cleanAbsolute(folder);
    const QString inner = cleanAbsolute(path);
    if (inner == outer) return true;
    // The root folder already ends with the separator.
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix);
}

bool PrivateFolder::resolvesInside(const QString& folder, const QString& path) {
    const QString outer = QFileInfo(folder).canonicalFilePath();
    const QString inner = QFileInfo(path).canonicalFilePath();
    if (outer.isEmpty() || inner.isEmpty()) return false;
    return contains(outer, inner);
}

void PrivateFolder::make(const QString& path, const QString& within) {
    const QString target = cleanAbsolute(path);
    QStringList missing;
    QString existing = target;
    while (!QFileInfo(existing).isDir()) {
        // A link on the way that leads nowhere, or a file in the way: mkdir below says why.
        missing.prepend(existing);
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing) break;
        existing = parent;
    }
    if (!within.isEmpty() && !resolvesInside(within, existing))
        throw FileWriteError(FileWriteError::Step::linkRefused, target, 0);
    for (const QString& folder : missing) {
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), 0700) != 0) {
            // Made meanwhile by another process or thread: it keeps its mode, as one found is.
            if (errno == EEXIST && QFileInfo(folder).isDir()) continue;
            throw FileWriteError(FileWriteError::Step::createFolder, folder, errno);
        }
        // mkdir's mode passes the umask; a private folder must not depend on it.
        if (::chmod(name.constData(), 0700) != 0)
            throw FileWriteError(FileWriteError::Step::createFolder, folder, errno);
    }
    if (!within.isEmpty() && !resolvesInside(within, target))
        throw FileWriteError(FileWriteError::Step::linkRefused, target, 0);
}

void PrivateFolder::makePrivate(const QString& path) {
    make(path);
    const QByteArray name = QFile::encodeName(cleanAbsolute(path));
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        throw FileWriteError(FileWriteError::Step::createFolder, path, errno);
    if ((info.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        throw FileWriteError(FileWriteError::Step::createFolder, path, errno);
}

}  // namespace qsw
