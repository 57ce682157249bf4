#include "Services/AI/AIToolSandbox.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>

#include "platform/AppEnvironment.h"
#include "platform/ChildProcess.h"
#include "platform/ProgramBundle.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

const QString kLogPrefix = QStringLiteral("AI");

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

QString homeOf(const QProcessEnvironment& environment) {
    return environment.value(QStringLiteral("HOME"), QDir::homePath());
}

// An XDG base folder: the variable when it holds an absolute path, else the default in the home folder.
QString xdgFolder(const QProcessEnvironment& environment, const QString& variable, const QString& fallback) {
    const QString value = environment.value(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
    return homeOf(environment) + u'/' + fallback;
}

QStringList temporaryFolders(const QProcessEnvironment& environment) {
    QStringList folders{QStringLiteral("/tmp"), QStringLiteral("/var/tmp")};
    const QString tmpdir = environment.value(QStringLiteral("TMPDIR"));
    if (!tmpdir.isEmpty()) folders.append(tmpdir);
    return folders;
}

void addTo(QStringList& paths, const QString& path) {
    if (!path.isEmpty() && !paths.contains(path)) paths.append(path);
}

// The socket files a D-Bus address list names ("unix:path=/run/user/1000/bus;...").
QStringList busSocketFiles(const QString& address) {
    QStringList files;
    for (const QString& entry : address.split(u';', Qt::SkipEmptyParts)) {
        if (!entry.startsWith(QLatin1String("unix:"))) continue;
        for (const QString& pair : entry.mid(5).split(u',', Qt::SkipEmptyParts))
            if (pair.startsWith(QLatin1String("path=")))
                files.append(QUrl::fromPercentEncoding(pair.mid(5).toUtf8()));
    }
    return files;
}

}  // namespace

QStringList AIToolSandbox::readablePaths(const QString& binary, const QString& workingDirectory,
                                         const QProcessEnvironment& environment,
                                         const std::optional<QString>& mcpServer) {
    QStringList paths;
    const auto add = [&paths](const QString& path) { addTo(paths, path); };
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

    const QString home = homeOf(environment);
    add(home + QStringLiteral("/.claude"));
    add(home + QStringLiteral("/.claude.json"));
    add(home + QStringLiteral("/.codex"));
    add(xdgFolder(environment, QStringLiteral("XDG_CACHE_HOME"), QStringLiteral(".cache")));
    add(environment.value(QStringLiteral("CODEX_HOME")));
    add(environment.value(QStringLiteral("CLAUDE_CONFIG_DIR")));

    add(AppEnvironment::dataRootURL());
    add(environment.value(QStringLiteral("ORVENNA_DATA_DIR")));
    add(ProgramBundle::bundleDirectory());
    add(qsw::UserDefaults::defaultsDirectory());
    add(AppEnvironment::runtimeFolderURL());
    if (mcpServer) add(QFileInfo(*mcpServer).absolutePath());

    for (const char* system : {"/usr", "/lib", "/lib32", "/lib64", "/libx32", "/bin", "/sbin", "/etc", "/opt",
                               "/proc", "/sys", "/dev", "/run", "/nix", "/snap"})
        add(QString::fromLatin1(system));
    for (const QString& folder : temporaryFolders(environment)) add(folder);
    add(environment.value(QStringLiteral("XDG_RUNTIME_DIR")));
    return paths;
}

QStringList AIToolSandbox::writablePaths(const QString& workingDirectory,
                                         const QProcessEnvironment& environment) {
    QStringList paths;
    addTo(paths, homeOf(environment));
    addTo(paths, workingDirectory);
    for (const QString& folder : temporaryFolders(environment)) addTo(paths, folder);
    addTo(paths, environment.value(QStringLiteral("XDG_RUNTIME_DIR")));
    addTo(paths, environment.value(QStringLiteral("CODEX_HOME")));
    addTo(paths, environment.value(QStringLiteral("CLAUDE_CONFIG_DIR")));
    addTo(paths, xdgFolder(environment, QStringLiteral("XDG_CACHE_HOME"), QStringLiteral(".cache")));
    // Terminals, /dev/null, shared memory; a process's own settings under /proc.
    addTo(paths, QStringLiteral("/dev"));
    addTo(paths, QStringLiteral("/proc"));
    return paths;
}

QStringList AIToolSandbox::protectedPaths(const QProcessEnvironment& environment) {
    QStringList paths;
    addTo(paths, AppEnvironment::dataRootURL());
    addTo(paths, environment.value(QStringLiteral("ORVENNA_DATA_DIR")));
    addTo(paths, qsw::UserDefaults::defaultsDirectory());
    addTo(paths, ProgramBundle::bundleDirectory());
    const QString home = homeOf(environment);
    // What login shells and display managers run.
    for (const char* file : {".profile", ".bash_profile", ".bash_login", ".bashrc", ".bash_logout", ".zshenv",
                             ".zprofile", ".zshrc", ".zlogin", ".zlogout", ".xprofile", ".xsession",
                             ".xsessionrc", ".xinitrc", ".pam_environment"})
        addTo(paths, home + u'/' + QString::fromLatin1(file));
    // What the session and the user's service manager start.
    const QString config =
        xdgFolder(environment, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config"));
    for (const char* folder :
         {"autostart", "systemd", "environment.d", "fish", "plasma-workspace", "autostart-scripts"})
        addTo(paths, config + u'/' + QString::fromLatin1(folder));
    addTo(paths, xdgFolder(environment, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share")) +
                     QStringLiteral("/systemd"));
    return paths;
}

AIToolSandbox::Box AIToolSandbox::make(const QString& binary, const QString& workingDirectory,
                                       const QProcessEnvironment& environment,
                                       const std::optional<QString>& mcpServer, bool confine) {
    std::optional<ScratchFolder> made =
        ScratchFolder::make(QDir::tempPath(), QStringLiteral("orvenna-tool-"));
    if (!made) throw ChildProcessError(errno);
    Box box;
    box.runtimeFolder = std::shared_ptr<const ScratchFolder>(new ScratchFolder(std::move(*made)),
                                                             [](const ScratchFolder* folder) {
                                                                 folder->remove();
                                                                 delete folder;
                                                             });
    const QString runtime = box.runtimeFolder->path();
    // The MCP server finds the agent's socket in "Orvenna" of its runtime folder.
    const QString productRuntime = AppEnvironment::runtimeFolderURL();
    QFile::link(productRuntime, runtime + QStringLiteral("/Orvenna"));
    const QString stage = runtime + QStringLiteral("/.mounts");
    QDir().mkdir(stage);

    box.environment = environment;
    box.environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    box.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (!confine) return box;

    auto confinement = std::make_shared<ChildBox>();
    confinement->workingDirectory = QFile::encodeName(workingDirectory);
    MountNamespaceBox::Rules rules;
    rules.protectedPaths = protectedPaths(environment);
    rules.standInsWithin = homeOf(environment);
    const QString userRuntime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!userRuntime.isEmpty() && QDir::isAbsolutePath(userRuntime)) {
        rules.hiddenFolder = userRuntime;
        if (QDir::cleanPath(QFileInfo(productRuntime).absolutePath()) == QDir::cleanPath(userRuntime))
            rules.hiddenFolderKeeps = {QFileInfo(productRuntime).fileName()};
    }
    rules.coveredFiles = busSocketFiles(environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    rules.stage = stage;
    confinement->mounts = MountNamespaceBox::make(rules, kLogPrefix);
    confinement->landlock =
        LandlockSandbox::make(readablePaths(binary, workingDirectory, box.environment, mcpServer),
                              writablePaths(workingDirectory, box.environment), kLogPrefix);
    box.confinement = std::move(confinement);
    return box;
}

}  // namespace orv
