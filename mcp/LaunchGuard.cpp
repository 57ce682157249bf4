#include "mcp/LaunchGuard.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/PeerCredentials.h"
#include "platform/ProgramBundle.h"

namespace orv::mcp {

std::optional<pid_t> LaunchGuard::parentFromProc(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = stat.readAll();
    // "pid (comm) state ppid ...": the command name may hold blanks and parentheses, so read after
    // the last closing parenthesis.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    if (fields.size() < 2) return std::nullopt;
    bool ok = false;
    const long parent = fields.at(1).toLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<pid_t>(parent);
}

LaunchGuard::Lookups LaunchGuard::systemLookups() {
    return {parentFromProc, PeerCredentials::executableOf};
}

QStringList LaunchGuard::acceptedExecutables() {
    QStringList out;
    for (const char* name : {ProgramBundle::applicationName, ProgramBundle::agentName}) {
        const QString resolved =
            QFileInfo(ProgramBundle::sibling(QString::fromLatin1(name))).canonicalFilePath();
        if (!resolved.isEmpty()) out.append(resolved);
    }
    return out;
}

bool LaunchGuard::isLaunchedByOrvenna(int maxAncestors, pid_t parent, const QStringList& accepted,
                                      const Lookups& lookups) {
    pid_t pid = parent;
    for (int examined = 0; examined < maxAncestors; ++examined) {
        if (pid <= 1) return false;
        const QString executable = lookups.executableOf ? lookups.executableOf(pid) : QString();
        if (!executable.isEmpty() && accepted.contains(executable)) return true;
        const auto next = lookups.parentOf ? lookups.parentOf(pid) : std::nullopt;
        if (!next) return false;
        pid = *next;
    }
    return false;
}

bool LaunchGuard::isLaunchedByOrvenna(int maxAncestors) {
    return isLaunchedByOrvenna(maxAncestors, ::getppid(), acceptedExecutables(), systemLookups());
}

}  // namespace orv::mcp
