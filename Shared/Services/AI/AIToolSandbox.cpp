#include "Services/AI/AIToolSandbox.h"

#include <QDir>
#include <QFileInfo>

#include "platform/AppEnvironment.h"
#include "platform/ProgramBundle.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

// The folder of the package a resolved file belongs to: the nearest folder with a package.json, the
// file's own folder or the one above it; else none.
QString packageRoot(const QString& resolved) {
    QDir folder = QFileInfo(resolved).absoluteDir();
    for (int level = 0; level < 2; ++level) {
        if (QFileInfo::exists(folder.filePath(QStringLiteral("package.json")))) return folder.absolutePath();
        if (!folder.cdUp()) break;
    }
    return {};
}

}  // namespace

QStringList AIToolSandbox::readablePaths(const QString& binary, const QString& workingDirectory,
                                         const QProcessEnvironment& environment,
                                         const std::optional<QString>& mcpServer) {
    QStringList paths;
    const auto add = [&paths](const QString& path) {
        if (!path.isEmpty() && !paths.contains(path)) paths.append(path);
    };
    add(workingDirectory);

    const auto addInstall = [&](const QString& executable) {
        add(QFileInfo(executable).absolutePath());
        const QString resolved = QFileInfo(executable).canonicalFilePath();
        if (resolved.isEmpty()) return;
        add(resolved);
        add(QFileInfo(resolved).absolutePath());
        add(packageRoot(resolved));
    };
    addInstall(binary);
    for (const QString& folder : environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts)) {
        const QFileInfo node(folder + QStringLiteral("/node"));
        if (node.isFile() && node.isExecutable()) {
            add(node.absoluteFilePath());
            add(node.canonicalFilePath());
            break;
        }
    }

    const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
    add(home + QStringLiteral("/.claude"));
    add(home + QStringLiteral("/.claude.json"));
    add(home + QStringLiteral("/.codex"));
    add(environment.value(QStringLiteral("CODEX_HOME")));
    add(environment.value(QStringLiteral("CLAUDE_CONFIG_DIR")));

    add(AppEnvironment::dataRootURL());
    add(environment.value(QStringLiteral("ORVENNA_DATA_DIR")));
    add(ProgramBundle::bundleDirectory());
    add(qsw::UserDefaults::defaultsDirectory());
    add(AppEnvironment::runtimeFolderURL());
    if (mcpServer) add(QFileInfo(*mcpServer).absolutePath());

    for (const char* system : {"/usr", "/lib", "/lib32", "/lib64", "/libx32", "/bin", "/sbin", "/etc", "/opt",
                               "/proc", "/sys", "/dev", "/run", "/nix", "/snap", "/tmp", "/var/tmp"})
        add(QString::fromLatin1(system));
    add(environment.value(QStringLiteral("TMPDIR")));
    return paths;
}

std::shared_ptr<const FileReadSandbox> AIToolSandbox::make(const QString& binary,
                                                           const QString& workingDirectory,
                                                           const QProcessEnvironment& environment,
                                                           const std::optional<QString>& mcpServer) {
    return FileReadSandbox::make(readablePaths(binary, workingDirectory, environment, mcpServer),
                                 QStringLiteral("AI"));
}

}  // namespace orv
