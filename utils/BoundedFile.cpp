/*
 * Opens the path once and makes every later decision on that descriptor, so the file that was
 * checked is the file that is read. The size from fstat turns away a file that is already too long
 * and sizes the buffer, while the count of bytes really read decides the final answer. Failures
 * come back as a Status rather than an exception, and bytes() folds them all into nullopt.
 */
#include "utils/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

namespace qsw {

namespace {

constexpr qint64 kChunk = 64 * 1024;

BoundedFile::Result outcome(BoundedFile::Status status, int error = 0) {
    BoundedFile::Result result;
    result.status = status;
    result.error = error;
    return result;
}

}  // namespace

BoundedFile::Result BoundedFile::read(const QString& path, qint64 limit) {
    if (path.isEmpty()) return outcome(Status::missing);
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return outcome(Status::missing);
        // A link at the path (ELOOP), or a FIFO or device the kernel would not open for reading.
        if (error == ELOOP || error == ENXIO || error == ENODEV) return outcome(Status::refused, error);
        return outcome(Status::failed, error);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return outcome(Status::failed, errno);
    if (!S_ISREG(info.st_mode)) return outcome(Status::refused);
    if (info.st_size > limit) return outcome(Status::tooLarge);

    Result result;
    result.status = Status::read;
    // One byte past the limit tells a file that grew while it was read.
    const qint64 wanted = std::max<qint64>(limit, 0) + 1;
    result.bytes.reserve(qsizetype(std::min<qint64>(std::max<qint64>(info.st_size, 0) + 1, wanted)));
    while (result.bytes.size() < wanted) {
        // With a limit of 100000, wanted is 100001: the first pass asks for 65536 bytes and, if
        // all of them come, the second asks for 34465.
        const qint64 room = std::min<qint64>(kChunk, wanted - result.bytes.size());
        const qsizetype at = result.bytes.size();
        result.bytes.resize(at + qsizetype(room));
        const ssize_t n = ::read(fd, result.bytes.data() + at, size_t(room));
        if (n < 0 && errno == EINTR) {
            // Drops the room just added, so the retry appends at the same offset and unread bytes
            // never count towards the size.
            result.bytes.resize(at);
            continue;
        }
        // errno is copied into the result before Closer runs close(), which could change it.
        if (n < 0) return outcome(Status::failed, errno);
        result.bytes.resize(at + qsizetype(n));
        if (n == 0) break;
    }
    if (result.bytes.size() > limit) return outcome(Status::tooLarge);
    return result;
}

std::optional<QByteArray> BoundedFile::bytes(const QString& path, qint64 limit) {
    Result result = read(path, limit);
    if (!result.ok()) return std::nullopt;
    return std::move(result.bytes);
}

}  // namespace qsw
