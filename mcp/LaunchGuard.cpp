#include "mcp/LaunchGuard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "Services/AI/MCPServerWiring.h"
#include "platform/AppEnvironment.h"

namespace orv::mcp {

bool LaunchGuard::isLaunchedByOrvenna(const QProcessEnvironment& environment, const QString& runtimeFolder) {
    const QString token = environment.value(QString::fromLatin1(MCPServerWiring::launchTokenVariable));
    // Checked before it becomes part of a path.
    if (!MCPServerWiring::isLaunchToken(token) || runtimeFolder.isEmpty()) return false;
    struct stat info {};
    const QByteArray proof = QFile::encodeName(MCPServerWiring::launchProofPath(runtimeFolder, token));
    return ::lstat(proof.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

bool LaunchGuard::isLaunchedByOrvenna() {
    return isLaunchedByOrvenna(QProcessEnvironment::systemEnvironment(), AppEnvironment::runtimeFolderURL());
}

}  // namespace orv::mcp
