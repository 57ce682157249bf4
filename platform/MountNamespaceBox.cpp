#include "platform/MountNamespaceBox.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/AppLog.h"
#include "utils/PrivateFolder.h"

namespace orv {

namespace {

using Step = MountNamespaceBox::Step;
using Op = Step::Op;

// Writes all of `text` to the file at `path` (async-signal-safe). 0 or the errno.
int writeProcFile(const char* path, const char* text, size_t size) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const ssize_t written = ::write(fd, text, size);
    // A short write sets no errno, so it is reported as EIO. It is not continued, because the
    // kernel takes an id map in a single write.
    const int error = written == ssize_t(size) ? 0 : (written < 0 ? errno : EIO);
    ::close(fd);
    return error;
}

// The user and mount namespaces with our own ids mapped, and every mount made private, so that nothing
// done here reaches the parent's namespace (async-signal-safe). 0 or the errno.
int enterNamespaces(const QByteArray& uidMap, const QByteArray& gidMap) {
    // Both flags go in one call: the new user namespace is made first and gives an unprivileged
    // process the capability that the mount namespace needs.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return errno;
    // An unprivileged process may map its group only once it gave up setgroups.
    const char deny[] = "deny";
    if (const int error = writeProcFile("/proc/self/setgroups", deny, sizeof deny - 1);
        error != 0 && error != ENOENT)
        return error;
    if (const int error = writeProcFile("/proc/self/uid_map", uidMap.constData(), size_t(uidMap.size())))
        return error;
    if (const int error = writeProcFile("/proc/self/gid_map", gidMap.constData(), size_t(gidMap.size())))
        return error;
    // Op::move depends on this too, as the kernel refuses to move a mount whose parent mount is
    // shared.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
    return 0;
}

// Gives up every capability, for good: none now, none at the next exec even as root (async-signal-safe).
void dropCapabilities() {
    // The bounding set goes first, because dropping from it needs a capability that the capset
    // below takes away. Numbers the kernel does not know merely fail, so the results are ignored.
    for (int capability = 0; capability <= 63; ++capability) ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the call splits the 64-bit sets into two 32-bit halves, hence two elements.
    __user_cap_data_struct none[2] = {};
    ::syscall(SYS_capset, &header, none);
}

// Answers 0, or -1 with errno left by the failed call for applyInChild() to read. It works on byte
// arrays encoded beforehand, so nothing is allocated after the fork.
int runStep(const Step& step) {
    const char* path = step.path.constData();
    switch (step.op) {
        case Op::memoryFolder:
            return ::mount("tmpfs", path, "tmpfs", MS_NOSUID | MS_NODEV, step.source.constData());
        case Op::makeFolder:
            return ::mkdir(path, 0700);
        case Op::makeFile: {
            // The file stays empty and serves as the mount point for the bind that follows; O_EXCL
            // makes a name that is already there a failure.
            const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) return -1;
            ::close(fd);
            return 0;
        }
        case Op::makeLink:
            return ::symlink(step.source.constData(), path);
        case Op::bind:
            // MS_REC brings along what is mounted beneath the source. Without it the kernel
            // refuses, in a less privileged namespace, a bind that would uncover a folder beneath
            // a mount.
            return ::mount(step.source.constData(), path, nullptr, MS_BIND | MS_REC, nullptr);
        case Op::readOnly:
            // The flags the mount had (nosuid, nodev, noexec) must be kept: a namespace of ours may not
            // drop them. Its access-time mode is kept when none is named.
            return ::mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | step.flags, nullptr);
        case Op::move:
            return ::mount(step.source.constData(), path, nullptr, MS_MOVE, nullptr);
        case Op::cover:
            return ::mount("/dev/null", path, nullptr, MS_BIND, nullptr);
    }
    return -1;
}

// The flags of the mount holding `path` that a read-only remount must repeat.
unsigned long lockedFlagsOf(const QString& path) {
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0) return 0;
    unsigned long flags = 0;
    if (info.f_flag & ST_NOSUID) flags |= MS_NOSUID;
    if (info.f_flag & ST_NODEV) flags |= MS_NODEV;
    if (info.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
    return flags;
}

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

QString clean(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

// Whether `inner` is `outer` or beneath it, both clean() already: PrivateFolder::contains without
// cleaning them again, for comparing every pair of a list.
bool beneath(const QString& outer, const QString& inner) {
    // The character after the prefix decides: "/a/bc" starts with "/a/b" but has "c" at index 4,
    // so it is not beneath it, while "/a/b/c" has a slash there. An `outer` of "/" ends with the
    // slash itself and holds every absolute path.
    if (!inner.startsWith(outer)) return false;
    return inner.size() == outer.size() || outer.endsWith(u'/') || inner.at(outer.size()) == u'/';
}

// lstat does not follow a link, so a dangling link counts as existing.
bool exists(const QString& path) {
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0;
}

int depthOf(const QString& path) {
    return int(path.count(u'/'));
}

bool g_available = false;
std::once_flag g_probed;

// Run in a child of the probe: the namespaces, a memory folder and a read-only bind.
[[noreturn]] void probeInChild(const QByteArray& uidMap, const QByteArray& gidMap, unsigned long etcFlags) {
    // The exit code names the step that failed, and available() puts it in the log.
    if (enterNamespaces(uidMap, gidMap) != 0) ::_exit(1);
    if (::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0700") != 0) ::_exit(2);
    if (::mount("/etc", "/tmp", nullptr, MS_BIND | MS_REC, nullptr) != 0) ::_exit(3);
    if (::mount(nullptr, "/tmp", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | etcFlags, nullptr) != 0)
        ::_exit(4);
    ::_exit(0);
}

// A map line reads inside id, outside id, count: for 1000 it is "1000 1000 1", which maps that one
// id to itself.
QByteArray idMap(unsigned id) {
    return QByteArray::number(id) + ' ' + QByteArray::number(id) + " 1\n";
}

}  // namespace

bool MountNamespaceBox::available(const QString& logPrefix) {
    std::call_once(g_probed, [&logPrefix] {
        // The maps and flags are made before the fork, so that the child need not allocate:
        // another thread may have held the heap's lock at that moment.
        const QByteArray uidMap = idMap(::geteuid());
        const QByteArray gidMap = idMap(::getegid());
        const unsigned long etcFlags = lockedFlagsOf(QStringLiteral("/etc"));
        const pid_t pid = ::fork();
        if (pid == 0) probeInChild(uidMap, gidMap, etcFlags);
        int status = 0;
        if (pid > 0)
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        // A failed fork or a child ended by a signal also counts as unavailable, logged as step
        // -1.
        g_available = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!g_available)
            ORV_LOG(
                QStringLiteral("%1: this system gives programs no mount namespace of their own (step %2); AI "
                               "tools can change the data folder and the login start-up files")
                    .arg(logPrefix)
                    .arg(pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    });
    return g_available;
}

// Appends the steps that build a memory folder at `stage`, fill it with the entries of `folder`
// and move it over `folder`. A folder that is missing or not a directory adds no steps and is not
// listed in standIns().
void MountNamespaceBox::addStandIn(const QString& folder, const QString& stage, const QStringList& readOnly,
                                   const std::optional<QStringList>& only) {
    struct stat info {};
    if (::stat(encoded(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    const QByteArray stageName = encoded(stage);
    m_steps.push_back(
        {Op::memoryFolder, stageName, "mode=" + QByteArray::number(info.st_mode & 07777, 8), 0, false});
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (only && !only->contains(name)) continue;
        const QString real = folder + u'/' + name;
        const QByteArray inStage = encoded(stage + u'/' + name);
        struct stat entry {};
        if (::lstat(encoded(real).constData(), &entry) != 0) continue;
        if (S_ISLNK(entry.st_mode)) {
            // The link itself, as text: it leads where the real one does, and cannot be swapped.
            QByteArray text(4096, '\0');
            // readlink cuts off silently, so a result that fills the buffer may be incomplete and
            // the link is left out.
            const ssize_t length = ::readlink(encoded(real).constData(), text.data(), size_t(text.size()));
            if (length <= 0 || length >= text.size()) continue;
            text.truncate(length);
            m_steps.push_back({Op::makeLink, inStage, text, 0, true});
            continue;
        }
        // A bind needs a mount point of matching kind: a folder for a folder, and a plain file for
        // the rest, sockets and devices included.
        m_steps.push_back({S_ISDIR(entry.st_mode) ? Op::makeFolder : Op::makeFile, inStage, {}, 0, true});
        // This shares its path with the step before it, so when the mount point cannot be made,
        // the bind and the read-only step after it are skipped too.
        m_steps.push_back({Op::bind, inStage, encoded(real), 0, true});
        if (readOnly.contains(real)) {
            // Not optional: once the entry is bound, failing to make it read-only fails the whole
            // box.
            m_steps.push_back({Op::readOnly, inStage, {}, lockedFlagsOf(real), false});
            m_readOnly.append(real);
        }
    }
    m_steps.push_back({Op::move, encoded(folder), stageName, 0, false});
    m_standIns.append(folder);
}

std::shared_ptr<const MountNamespaceBox> MountNamespaceBox::make(const Rules& rules,
                                                                 const QString& logPrefix) {
    if (!available(logPrefix)) return nullptr;
    std::shared_ptr<MountNamespaceBox> box(new MountNamespaceBox);
    box->m_uidMap = idMap(::geteuid());
    box->m_gidMap = idMap(::getegid());
    const QString stage = clean(rules.stage);
    QString within = rules.standInsWithin.isEmpty() ? QString() : clean(rules.standInsWithin);
    // A stand-in for the root or for a folder holding the stage could not be put together.
    if (within == QLatin1String("/") || qsw::PrivateFolder::contains(within, stage)) within.clear();

    QStringList protectedPaths;
    for (const QString& path : rules.protectedPaths)
        if (!path.isEmpty()) protectedPaths.append(clean(path));
    protectedPaths.removeDuplicates();
    // One beneath another is covered by it.
    protectedPaths.removeIf([&protectedPaths](const QString& path) {
        return std::any_of(protectedPaths.begin(), protectedPaths.end(),
                           [&path](const QString& other) { return other != path && beneath(other, path); });
    });

    QStringList standIns;  // folders shown as stand-ins
    QStringList readOnly;  // existing paths to make read-only
    const auto standInFor = [&](const QString& folder) {
        if (!within.isEmpty() && qsw::PrivateFolder::contains(within, folder) && !standIns.contains(folder))
            standIns.append(folder);
    };
    for (const QString& path : protectedPaths) {
        struct stat info {};
        if (::lstat(encoded(path).constData(), &info) == 0) {
            if (!S_ISLNK(info.st_mode)) {
                readOnly.append(path);
                continue;
            }
            standInFor(QFileInfo(path).absolutePath());
            // Empty for a dangling link, which leaves nothing to mount read-only.
            const QString target = QFileInfo(path).canonicalFilePath();
            if (!target.isEmpty()) readOnly.append(target);
            continue;
        }
        // Climbs to the nearest folder that exists: for "/h/u/x/y" with only "/h/u" there, it goes
        // from "/h/u/x" to "/h/u".
        QString folder = QFileInfo(path).absolutePath();
        while (!exists(folder) && folder != QLatin1String("/")) folder = QFileInfo(folder).absolutePath();
        standInFor(folder);
    }
    readOnly.removeDuplicates();
    std::stable_sort(standIns.begin(), standIns.end(),
                     [](const QString& a, const QString& b) { return depthOf(a) < depthOf(b); });

    for (const QString& folder : standIns) box->addStandIn(folder, stage, readOnly, std::nullopt);
    for (const QString& path : readOnly) {
        if (box->m_readOnly.contains(path)) continue;
        // Bound onto itself because the read-only remount works on a mount, and the path may be an
        // ordinary folder or file inside a larger one.
        box->m_steps.push_back({Op::bind, encoded(path), encoded(path), 0, false});
        box->m_steps.push_back({Op::readOnly, encoded(path), {}, lockedFlagsOf(path), false});
        box->m_readOnly.append(path);
    }
    const QString hidden = rules.hiddenFolder.isEmpty() ? QString() : clean(rules.hiddenFolder);
    if (!hidden.isEmpty() && hidden != QLatin1String("/") && !qsw::PrivateFolder::contains(hidden, stage)) {
        // The keeps go in twice: as full paths to be made read-only, and as bare names that choose
        // the entries shown.
        QStringList keeps;
        for (const QString& name : rules.hiddenFolderKeeps) keeps.append(hidden + u'/' + name);
        box->addStandIn(hidden, stage, keeps, rules.hiddenFolderKeeps);
    }
    for (const QString& file : rules.coveredFiles) {
        struct stat info {};
        if (file.isEmpty() || ::lstat(encoded(file).constData(), &info) != 0 || S_ISDIR(info.st_mode) ||
            S_ISLNK(info.st_mode))
            continue;
        // Optional, since the path may have vanished from view by now, for instance inside the
        // hidden folder; the child then goes on.
        box->m_steps.push_back({Op::cover, encoded(clean(file)), {}, 0, true});
    }
    return box;
}

int MountNamespaceBox::applyInChild() const noexcept {
    if (const int error = enterNamespaces(m_uidMap, m_gidMap); error != 0) return error;
    // Points at the path of a failed optional step. If makeFolder fails for "/s/a", the bind and
    // readOnly steps on "/s/a" are passed over, and the first step on another path, such as
    // "/s/b", ends the skipping.
    const QByteArray* skipping = nullptr;
    for (const Step& step : m_steps) {
        if (skipping && step.path == *skipping) continue;
        skipping = nullptr;
        if (runStep(step) == 0) continue;
        // 0 means success to the caller, so a failure that left errno at 0 is reported as EPERM.
        if (!step.optional) return errno != 0 ? errno : EPERM;
        skipping = &step.path;
    }
    dropCapabilities();
    return 0;
}

}  // namespace orv
