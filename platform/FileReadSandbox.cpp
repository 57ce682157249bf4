/*
 * Turns a list of paths into a Landlock ruleset held as a file descriptor. make() probes the
 * kernel, creates the ruleset and adds a rule for each path it can open; the object then owns the
 * descriptor. A forked child inherits it and applies it to itself, so the parent stays
 * unrestricted.
 */
#include "platform/FileReadSandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/AppLog.h"

namespace orv {

namespace {

// A right named here is denied wherever no rule grants it.
constexpr __u64 kReadAccess = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

int createRuleset(const landlock_ruleset_attr* attr, size_t size, __u32 flags) {
    return int(::syscall(SYS_landlock_create_ruleset, attr, size, flags));
}

int addRule(int rulesetFd, const landlock_path_beneath_attr* rule) {
    return int(::syscall(SYS_landlock_add_rule, rulesetFd, LANDLOCK_RULE_PATH_BENEATH, rule, 0));
}

std::atomic<bool> g_absenceLogged{false};

}  // namespace

FileReadSandbox::~FileReadSandbox() {
    if (m_fd >= 0) ::close(m_fd);
}

int FileReadSandbox::abiVersion() {
    // With this flag the call returns the version number and creates no descriptor.
    const int abi = createRuleset(nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi < 0 ? 0 : abi;
}

std::shared_ptr<const FileReadSandbox> FileReadSandbox::make(const QStringList& readable,
                                                             const QString& logPrefix) {
    if (abiVersion() < 1) {
        // The exchange lets a single thread log, even when several arrive together.
        if (!g_absenceLogged.exchange(true))
            ORV_LOG(
                QStringLiteral("%1: this kernel has no Landlock; AI tools run without a file-read sandbox")
                    .arg(logPrefix));
        return nullptr;
    }
    landlock_ruleset_attr attr{};
    attr.handled_access_fs = kReadAccess;
    const int fd = createRuleset(&attr, sizeof attr, 0);
    if (fd < 0) {
        ORV_LOG(QStringLiteral("%1: couldn't make a Landlock ruleset: %2")
                    .arg(logPrefix, QString::fromLocal8Bit(std::strerror(errno))));
        return nullptr;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    QStringList added;
    for (const QString& path : readable) {
        if (path.isEmpty() || added.contains(path)) continue;
        // O_PATH only names the place for the rule, so it needs no read permission on the file
        // itself.
        const int pathFd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
        if (pathFd < 0) continue;
        struct stat info {};
        if (::fstat(pathFd, &info) == 0) {
            landlock_path_beneath_attr rule{};
            // The kernel refuses a rule that gives a folder right to a plain file, so the kind is
            // looked up first.
            rule.parent_fd = pathFd;
            // A file takes only the file right; a folder both.
            rule.allowed_access = S_ISDIR(info.st_mode) ? kReadAccess : __u64(LANDLOCK_ACCESS_FS_READ_FILE);
            // Only paths whose rule was accepted are kept, so the list can be shorter than the one
            // asked for.
            if (addRule(fd, &rule) == 0) added.append(path);
        }
        ::close(pathFd);
    }
    return std::shared_ptr<const FileReadSandbox>(new FileReadSandbox(fd, added));
}

bool FileReadSandbox::applyInChild() const noexcept {
    // This must come first: without it the kernel turns away an unprivileged process that
    // restricts itself.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    return ::syscall(SYS_landlock_restrict_self, m_fd, 0) == 0;
}

}  // namespace orv
