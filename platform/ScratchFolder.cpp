#include "platform/ScratchFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstring>

#include "platform/AppLog.h"

namespace orv {

namespace {

// Deeper trees are left in place rather than held open one descriptor per level.
constexpr int kMaxDepth = 128;

// Removes everything inside the folder open as `folder` (the descriptor is taken over), staying on
// `device` and never following a link. Answers whether nothing was left.
bool emptyFolder(int folder, dev_t device, int depth) {
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return false;
    }
    const int fd = ::dirfd(listing);
    bool complete = true;
    // Entries removed while a listing is read may make it skip others: list again until a pass
    // removes nothing.
    for (bool removedAny = true; removedAny;) {
        removedAny = false;
        complete = true;
        ::rewinddir(listing);
        while (const dirent* entry = ::readdir(listing)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            if (::unlinkat(fd, name, 0) == 0) {
                removedAny = true;
                continue;
            }
            if (errno == ENOENT) continue;
            if ((errno != EISDIR && errno != EPERM) || depth >= kMaxDepth) {
                complete = false;
                continue;
            }
            const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat info {};
            if (child < 0 || ::fstat(child, &info) != 0 || info.st_dev != device) {
                if (child >= 0) ::close(child);
                complete = false;
                continue;
            }
            // A folder left without write permission would keep its entries.
            ::fchmod(child, 0700);
            if (!emptyFolder(child, device, depth + 1)) complete = false;
            if (::unlinkat(fd, name, AT_REMOVEDIR) == 0)
                removedAny = true;
            else if (errno != ENOENT)
                complete = false;
        }
    }
    ::closedir(listing);
    return complete;
}

struct Opened {
    int parent = -1;
    int folder = -1;
    QByteArray name;
    struct stat info {};
    int error = 0;
};

// The parent folder of `path` and, without following a link, the folder at `path`.
Opened openFolder(const QString& path) {
    Opened opened;
    const QFileInfo file(QDir::cleanPath(path));
    opened.name = QFile::encodeName(file.fileName());
    opened.parent =
        ::open(QFile::encodeName(file.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened.parent < 0) {
        opened.error = errno;
        return opened;
    }
    opened.folder =
        ::openat(opened.parent, opened.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened.folder < 0 || ::fstat(opened.folder, &opened.info) != 0) opened.error = errno;
    return opened;
}

// Removes the (emptied) folder `name` of `parent` if it still is the one described by `info`.
bool removeEmptied(int parent, const QByteArray& name, const struct stat& info) {
    struct stat now {};
    if (::fstatat(parent, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (now.st_dev != info.st_dev || now.st_ino != info.st_ino) return false;
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

}  // namespace

std::optional<ScratchFolder> ScratchFolder::make(const QString& parent, const QString& prefix) {
    const QString path =
        QDir(parent).filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0) return std::nullopt;
    struct stat info {};
    // mkdir's mode passes the umask; a private folder must not depend on it.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::chmod(name.constData(), 0700) != 0) {
        const int error = errno;
        ::rmdir(name.constData());
        errno = error;
        return std::nullopt;
    }
    return ScratchFolder(path, info.st_dev, info.st_ino);
}

bool ScratchFolder::remove() const {
    Opened opened = openFolder(m_path);
    bool removed = false;
    if (opened.folder >= 0 && opened.error == 0) {
        if (opened.info.st_dev == m_device && opened.info.st_ino == m_inode) {
            const bool emptied = emptyFolder(opened.folder, m_device, 1);
            opened.folder = -1;
            removed = removeEmptied(opened.parent, opened.name, opened.info) && emptied;
            if (!removed)
                ORV_LOG(QStringLiteral("Scratch folder %1: some entries could not be removed").arg(m_path));
        } else {
            ORV_LOG(
                QStringLiteral("Scratch folder %1 was replaced by another folder; left alone").arg(m_path));
        }
    } else if (opened.error == ENOENT) {
        removed = true;
    } else {
        ORV_LOG(QStringLiteral("Scratch folder %1 is no longer a folder (%2); left alone")
                    .arg(m_path, QString::fromLocal8Bit(std::strerror(opened.error))));
    }
    if (opened.folder >= 0) ::close(opened.folder);
    if (opened.parent >= 0) ::close(opened.parent);
    return removed;
}

void ScratchFolder::removeTree(const QString& path) {
    const QFileInfo file(QDir::cleanPath(path));
    const int parent =
        ::open(QFile::encodeName(file.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    removeTreeAt(parent, QFile::encodeName(file.fileName()));
    ::close(parent);
}

void ScratchFolder::removeTreeAt(int parent, const QByteArray& name) {
    const int folder = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (folder >= 0 && ::fstat(folder, &info) == 0) {
        emptyFolder(folder, info.st_dev, 1);
        removeEmptied(parent, name, info);
        return;
    }
    if (folder >= 0) ::close(folder);
    // A link, a file or nothing: the entry itself goes.
    ::unlinkat(parent, name.constData(), 0);
}

}  // namespace orv
