/*
 * Asks the kernel for a socket peer's ids, then looks that process up under /proc; a failed lookup
 * gives an empty path or false and leaves the ids usable.
 */
#include "platform/PeerCredentials.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace orv {

std::optional<PeerCredentials> PeerCredentials::ofSocket(int descriptor) {
    if (descriptor < 0) return std::nullopt;
    struct ucred cred {};
    socklen_t length = sizeof(cred);
    // A length other than the whole struct is treated as no credentials.
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof(cred))
        return std::nullopt;
    PeerCredentials out;
    out.uid = cred.uid;
    out.pid = cred.pid;
    out.executable = executableOf(cred.pid, &out.executableHidden);
    out.inOwnPidNamespace = isInOwnPidNamespace(cred.pid);
    return out;
}

QString PeerCredentials::executableOf(pid_t pid, bool* refused) {
    if (refused) *refused = false;
    if (pid <= 0) return {};
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    char resolved[PATH_MAX];
    if (!::realpath(link.constData(), resolved)) {
        // Tells a refused look from a process that is gone, where realpath fails with ENOENT and
        // `refused` stays false.
        if (refused) *refused = errno == EACCES || errno == EPERM;
        return {};
    }
    return QFile::decodeName(resolved);
}

bool PeerCredentials::isInOwnPidNamespace(pid_t pid) {
    if (pid <= 0) return false;
    const QByteArray theirs = "/proc/" + QByteArray::number(pid) + "/ns/pid";
    struct stat peer {};
    struct stat own {};
    // stat follows the link to the namespace itself; device and inode together identify it.
    return ::stat(theirs.constData(), &peer) == 0 && ::stat("/proc/self/ns/pid", &own) == 0 &&
           peer.st_dev == own.st_dev && peer.st_ino == own.st_ino;
}

}  // namespace orv
