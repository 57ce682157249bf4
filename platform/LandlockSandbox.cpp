#include "platform/LandlockSandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/AppLog.h"
#include "utils/PrivateFolder.h"

namespace orv {

namespace {

// The rights and the ruleset's layout of later kernels than the headers we build with may know.
constexpr __u64 kRefer = 1ULL << 13;                   // Landlock 2
constexpr __u64 kTruncate = 1ULL << 14;                // Landlock 3
constexpr __u64 kResolveUnix = 1ULL << 16;             // Landlock 9
constexpr __u64 kScopeAbstractUnixSocket = 1ULL << 0;  // Landlock 6
constexpr __u64 kScopeSignal = 1ULL << 1;              // Landlock 6

struct RulesetAttributes {
    __u64 handledAccessFs = 0;
    __u64 handledAccessNet = 0;  // Landlock 4
    __u64 scoped = 0;            // Landlock 6
};

constexpr __u64 kReadAccess = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr __u64 kWriteAccess =
    LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
    LANDLOCK_ACCESS_FS_MAKE_SYM | kRefer | kTruncate;
// The rights a rule on a file (not a folder) may carry.
constexpr __u64 kFileAccess = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE |
                              LANDLOCK_ACCESS_FS_WRITE_FILE | kTruncate | kResolveUnix;

// The write rights this kernel knows.
__u64 writeAccessOf(int abi) {
    __u64 access = kWriteAccess;
    if (abi < 2) access &= ~kRefer;
    if (abi < 3) access &= ~kTruncate;
    return access;
}

__u64 scopesOf(int abi) {
    return abi >= LandlockSandbox::scopesVersion ? kScopeAbstractUnixSocket | kScopeSignal : 0;
}

int createRuleset(const RulesetAttributes* attr, size_t size, __u32 flags) {
    return int(::syscall(SYS_landlock_create_ruleset, attr, size, flags));
}

int addRule(int rulesetFd, const landlock_path_beneath_attr* rule) {
    return int(::syscall(SYS_landlock_add_rule, rulesetFd, LANDLOCK_RULE_PATH_BENEATH, rule, 0));
}

std::atomic<bool> g_absenceLogged{false};

// Adds a rule for each path with `access` (cut to a file's rights for a file); answers the paths that
// got one.
QStringList addRules(int rulesetFd, const QStringList& paths, __u64 access) {
    QStringList added;
    for (const QString& path : paths) {
        if (path.isEmpty() || added.contains(path)) continue;
        const int pathFd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
        if (pathFd < 0) continue;
        struct stat info {};
        if (::fstat(pathFd, &info) == 0) {
            landlock_path_beneath_attr rule{};
            rule.parent_fd = pathFd;
            rule.allowed_access = S_ISDIR(info.st_mode) ? access : access & kFileAccess;
            if (rule.allowed_access != 0 && addRule(rulesetFd, &rule) == 0) added.append(path);
        }
        ::close(pathFd);
    }
    return added;
}

QString resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// The rule of `folder` with `access`, made on its entries instead where one of `withheld` lies
// strictly beneath it: those are left out, the folders on the way to them split the same way, and
// links are left out. Answers the paths that got a rule.
QStringList addSplitRules(int rulesetFd, const QString& folder, const QStringList& withheld, __u64 access) {
    QStringList lying;
    for (const QString& held : withheld)
        if (held != folder && qsw::PrivateFolder::contains(folder, held)) lying.append(held);
    if (lying.isEmpty()) return addRules(rulesetFd, {folder}, access);
    QStringList added;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (entry.isSymLink() || lying.contains(path)) continue;
        added += addSplitRules(rulesetFd, path, lying, access);
    }
    return added;
}

int makeRuleset(const RulesetAttributes& attr, const QString& logPrefix) {
    const int fd = createRuleset(&attr, sizeof attr, 0);
    if (fd < 0) {
        ORV_LOG(QStringLiteral("%1: couldn't make a Landlock ruleset: %2")
                    .arg(logPrefix, QString::fromLocal8Bit(std::strerror(errno))));
        return -1;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

}  // namespace

LandlockSandbox::~LandlockSandbox() {
    if (m_fd >= 0) ::close(m_fd);
}

int LandlockSandbox::abiVersion() {
    const int abi = createRuleset(nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    bool capped = false;
    const int cap = qEnvironmentVariableIntValue(capVariable, &capped);
    return std::max(0, capped ? std::min(abi, cap) : abi);
}

std::shared_ptr<const LandlockSandbox> LandlockSandbox::make(const Rules& rules, const QString& logPrefix) {
    const int abi = abiVersion();
    if (abi < 1) {
        if (!g_absenceLogged.exchange(true))
            ORV_LOG(QStringLiteral("%1: this kernel has no Landlock; AI tools run without a file sandbox")
                        .arg(logPrefix));
        return nullptr;
    }
    const __u64 writeAccess = rules.writable.isEmpty() ? 0 : writeAccessOf(abi);
    const __u64 executeAccess = rules.executable.isEmpty() ? 0 : __u64(LANDLOCK_ACCESS_FS_EXECUTE);
    const __u64 connectAccess = abi >= unixSocketsVersion ? kResolveUnix : 0;
    RulesetAttributes attr;
    attr.handledAccessFs = kReadAccess | writeAccess | executeAccess | connectAccess;
    attr.scoped = scopesOf(abi);
    const int fd = makeRuleset(attr, logPrefix);
    if (fd < 0) return nullptr;
    std::shared_ptr<LandlockSandbox> sandbox(new LandlockSandbox(fd, attr.scoped != 0));
    sandbox->m_readable = addRules(fd, rules.readable, kReadAccess);
    if (writeAccess != 0) sandbox->m_writable = addRules(fd, rules.writable, writeAccess);
    if (executeAccess != 0) {
        // Compared as the kernel finds them: a link such as /lib must not carry a rule onto the
        // folder it leads to whole.
        QStringList withheld;
        for (const QString& path : rules.withheldFromExecuting) withheld.append(resolved(path));
        for (const QString& path : rules.executable) {
            const QString at = resolved(path);
            // A withheld folder named itself gets no rule; a path strictly beneath one keeps its own.
            bool below = false;
            bool named = false;
            for (const QString& held : withheld) {
                named = named || held == at;
                below = below || qsw::PrivateFolder::contains(held, at);
            }
            if (named) continue;
            sandbox->m_executable +=
                below ? addRules(fd, {at}, executeAccess) : addSplitRules(fd, at, withheld, executeAccess);
        }
    }
    if (connectAccess != 0) sandbox->m_connectable = addRules(fd, rules.connectable, connectAccess);
    return sandbox;
}

std::shared_ptr<const LandlockSandbox> LandlockSandbox::makeScopes(const QString& logPrefix) {
    const int abi = abiVersion();
    if (abi < scopesVersion) return nullptr;
    RulesetAttributes attr;
    attr.scoped = scopesOf(abi);
    const int fd = makeRuleset(attr, logPrefix);
    if (fd < 0) return nullptr;
    return std::shared_ptr<const LandlockSandbox>(new LandlockSandbox(fd, true));
}

bool LandlockSandbox::applyInChild() const noexcept {
    return restrictSelf(m_fd);
}

bool LandlockSandbox::restrictSelf(int descriptor) noexcept {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    return ::syscall(SYS_landlock_restrict_self, descriptor, 0) == 0;
}

}  // namespace orv
