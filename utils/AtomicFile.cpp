#include "utils/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "utils/PrivateFolder.h"

namespace qsw {

namespace {

using Step = FileWriteError::Step;

// Made once and never freed: a store's writer thread may still write while the process runs its
// exit handlers.
std::mutex& hookMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

AtomicFile::FaultHook& hook() {
    static auto* value = new AtomicFile::FaultHook;  // guarded by hookMutex()
    return *value;
}

int injectedFault(Step step) {
    std::lock_guard lock(hookMutex());
    return hook() ? hook()(step) : 0;
}

// Closes and removes the temporary file unless the rename took it.
class TemporaryFile {
public:
    TemporaryFile(QByteArray name, int fd) : m_name(std::move(name)), m_fd(fd) {}
    ~TemporaryFile() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_name.isEmpty()) ::unlink(m_name.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return m_fd; }
    const QByteArray& name() const { return m_name; }
    // Answers errno of a failed close (0 when it closed).
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }
    void release() { m_name.clear(); }

private:
    QByteArray m_name;
    int m_fd;
};

// errno of the step, injected or real; 0 when it went well.
template <class F>
int attempt(Step step, F&& call) {
    if (const int fault = injectedFault(step)) return fault;
    return call();
}

int writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        data += n;
        left -= n;
    }
    return 0;
}

int flushFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the rename is as safe as they make it.
    if (error == EINVAL || error == ENOTSUP) error = 0;
    return error;
}

}  // namespace

void AtomicFile::setFaultHook(FaultHook newHook) {
    std::lock_guard lock(hookMutex());
    hook() = std::move(newHook);
}

void AtomicFile::write(const QString& path, const QByteArray& bytes, const Options& options) {
    QString target = QFileInfo(path).absoluteFilePath();
    const QFileInfo targetInfo(target);
    if (targetInfo.isSymLink()) {
        if (!options.within.isEmpty()) throw FileWriteError(Step::linkRefused, target, 0);
        target = targetInfo.symLinkTarget();
    }
    const QString folder = QFileInfo(target).absolutePath();
    PrivateFolder::make(folder, options.within);

    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray folderName = QFile::encodeName(folder);
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(target).fileName() +
                                           QStringLiteral(".tmp-XXXXXX"));
    int fd = -1;
    if (const int error = attempt(Step::open, [&] {
            fd = ::mkostemp(pattern.data(), O_CLOEXEC);
            return fd >= 0 ? 0 : errno;
        })) {
        throw FileWriteError(Step::open, target, error);
    }
    TemporaryFile temporary(pattern, fd);

    if (const int error =
            attempt(Step::open, [&] { return ::fchmod(fd, mode_t(options.mode)) == 0 ? 0 : errno; }))
        throw FileWriteError(Step::open, target, error);
    if (const int error = attempt(Step::write, [&] { return writeAll(fd, bytes); }))
        throw FileWriteError(Step::write, target, error);
    // Delayed allocation reports a full disk only here, at the latest at close.
    if (const int error = attempt(Step::sync, [&] { return ::fsync(fd) == 0 ? 0 : errno; }))
        throw FileWriteError(Step::sync, target, error);
    if (const int error = attempt(Step::sync, [&] { return temporary.close(); }))
        throw FileWriteError(Step::sync, target, error);
    if (const int error = attempt(Step::replace, [&] {
            return ::rename(temporary.name().constData(), targetName.constData()) == 0 ? 0 : errno;
        }))
        throw FileWriteError(Step::replace, target, error);
    temporary.release();
    if (const int error = attempt(Step::sync, [&] { return flushFolder(folderName); }))
        throw FileWriteError(Step::sync, target, error);
}

int AtomicFile::userFileMode() {
    // umask() can only be read by setting it, which races with files other threads create; the
    // kernel reports it in the process's status (Linux 4.7 on).
    int mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const int value = line.mid(6).trimmed().toInt(&ok, 8);
            if (ok) mask = value;
        }
    }
    return 0666 & ~mask;
}

void AtomicFile::writeUserFile(const QString& path, const QByteArray& bytes) {
    write(path, bytes, Options{userFileMode(), QString()});
}

void AtomicFile::syncFolder(const QString& folder) {
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    if (const int error = attempt(Step::sync, [&] { return flushFolder(QFile::encodeName(absolute)); }))
        throw FileWriteError(Step::sync, absolute, error);
}

}  // namespace qsw
