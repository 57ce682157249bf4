#include "platform/LockHolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QFile>
#include <QList>
#include <cerrno>

#include "utils/BoundedFile.h"

namespace orv {

namespace {

constexpr qint64 kMaxLocksBytes = 8 << 20;

// The exclusive flock holders of the file of `info` that /proc/locks lists: "<n>: FLOCK ADVISORY
// WRITE <pid> <major>:<minor>:<inode> 0 EOF" (major and minor in hexadecimal), a waiter's line marked
// "->" left out. A device number the file system reports otherwise than its stat does (btrfs
// subvolumes) is let go of when no line matches it exactly.
QList<pid_t> holdersOf(const struct stat& info) {
    const std::optional<QByteArray> table =
        qsw::BoundedFile::bytes(QStringLiteral("/proc/locks"), kMaxLocksBytes);
    if (!table) return {};
    QList<pid_t> exact;
    QList<pid_t> sameInode;
    for (const QByteArray& line : table->split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] != "FLOCK" || fields[3] != "WRITE") continue;
        const QList<QByteArray> file = fields[5].split(':');
        bool pidOk = false, inodeOk = false, majorOk = false, minorOk = false;
        const pid_t pid = pid_t(fields[4].toLong(&pidOk));
        if (file.size() != 3 || !pidOk || file[2].toULongLong(&inodeOk) != info.st_ino || !inodeOk) continue;
        const unsigned maj = file[0].toUInt(&majorOk, 16);
        const unsigned min = file[1].toUInt(&minorOk, 16);
        (majorOk && minorOk && maj == major(info.st_dev) && min == minor(info.st_dev) ? exact : sameInode)
            .append(pid);
    }
    return exact.isEmpty() ? sameInode : exact;
}

}  // namespace

LockHolder LockHolder::of(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    const QList<pid_t> holders = holdersOf(info);
    if (holders.size() == 1) return {true, holders.first()};
    if (!holders.isEmpty()) return {true, 0};
    // Listed nowhere: held by a process out of sight, or by none. A shared lock tells, and is let go
    // of at once when it was had.
    int result = 0;
    do {
        result = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        ::flock(fd, LOCK_UN);
        return {};
    }
    return {errno == EWOULDBLOCK, 0};
}

}  // namespace orv
