#include "Services/AI/AIToolSandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>

#include "Services/Agent/AgentSocketPath.h"
#include "platform/AppEnvironment.h"
#include "platform/AppLog.h"
#include "platform/Bubblewrap.h"
#include "platform/BubblewrapInfo.h"
#include "platform/ChildProcess.h"
#include "platform/ProgramBundle.h"
#include "platform/ScratchFolder.h"
#include "utils/BoundedFile.h"
#include "utils/PrivateFolder.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

const QString kLogPrefix = QStringLiteral("AI");
constexpr int kMaxLinks = 40;
constexpr int kMaxPackages = 64;
constexpr qint64 kMaxManifestBytes = 1 << 20;

const QStringList& systemFolders() {
    static const QStringList folders{QStringLiteral("/usr"), QStringLiteral("/etc"), QStringLiteral("/nix")};
    return folders;
}

const QStringList& systemLinksOrFolders() {
    static const QStringList names{QStringLiteral("/bin"),   QStringLiteral("/sbin"),
                                   QStringLiteral("/lib"),   QStringLiteral("/lib32"),
                                   QStringLiteral("/lib64"), QStringLiteral("/libx32")};
    return names;
}

// Where the system keeps programs, for Landlock alone.
const QStringList& executableSystemFolders() {
    static const QStringList folders{
        QStringLiteral("/usr"),   QStringLiteral("/lib"),    QStringLiteral("/lib32"),
        QStringLiteral("/lib64"), QStringLiteral("/libx32"), QStringLiteral("/bin"),
        QStringLiteral("/sbin"),  QStringLiteral("/opt"),    QStringLiteral("/nix")};
    return folders;
}

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

bool lstatOf(const QString& path, struct stat& info) {
    return ::lstat(encoded(path).constData(), &info) == 0;
}

bool exists(const QString& path) {
    struct stat info {};
    return lstatOf(path, info);
}

bool isFolder(const QString& path) {
    struct stat info {};
    return ::stat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString homeOf(const QProcessEnvironment& environment) {
    return QDir::cleanPath(environment.value(QStringLiteral("HOME"), QDir::homePath()));
}

QString clean(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

// `path` with its folder resolved (the last part may be a link itself).
QString inResolvedFolder(const QString& path) {
    const QFileInfo info(clean(path));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

// Follows `path` link by link, noting each link and where it leads; the file or folder reached, or
// nothing when the way is broken.
std::optional<QString> follow(const QString& path, QList<std::pair<QString, QString>>& links) {
    QString at = inResolvedFolder(path);
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (!lstatOf(at, info)) return std::nullopt;
        if (!S_ISLNK(info.st_mode)) return at;
        const QString text = QFile::symLinkTarget(at);
        if (text.isEmpty()) return std::nullopt;
        const QString next = inResolvedFolder(text);
        links.append({at, next});
        at = next;
    }
    return std::nullopt;
}

// The nearest folder with a package.json: the file's own folder or the one above it.
std::optional<QString> packageOf(const QString& file) {
    QDir folder = QFileInfo(file).absoluteDir();
    for (int level = 0; level < 2; ++level) {
        if (QFileInfo(folder.filePath(QStringLiteral("package.json"))).isFile()) return folder.absolutePath();
        if (!folder.cdUp()) break;
    }
    return std::nullopt;
}

// The names a package's manifest depends on, those that can be a folder's name only.
QStringList dependenciesOf(const QString& package) {
    // An install inside the tool's state is the tool's to change: its manifest is read with bounds.
    const std::optional<QByteArray> manifest =
        qsw::BoundedFile::bytes(QDir(package).filePath(QStringLiteral("package.json")), kMaxManifestBytes);
    if (!manifest) return {};
    const QJsonObject object = QJsonDocument::fromJson(*manifest).object();
    static const QRegularExpression name(QStringLiteral("^(@[a-z0-9][a-z0-9._~-]*/)?[a-z0-9][a-z0-9._~-]*$"));
    QStringList names;
    for (const char* key : {"dependencies", "optionalDependencies"})
        for (const QString& dependency : object.value(QLatin1String(key)).toObject().keys())
            if (name.match(dependency).hasMatch() && !names.contains(dependency)) names.append(dependency);
    return names;
}

// Where Node finds `name` required from `package`: the first "node_modules/<name>" in it and in each
// folder above it that is no node_modules folder itself.
std::optional<QString> nodeFinds(const QString& package, const QString& name) {
    QString folder = package;
    for (;;) {
        if (QFileInfo(folder).fileName() != QLatin1String("node_modules")) {
            const QString candidate = QDir(folder).filePath(QStringLiteral("node_modules/") + name);
            if (exists(candidate)) return candidate;
        }
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder) return std::nullopt;
        folder = up;
    }
}

void addTo(QStringList& paths, const QString& path) {
    if (!path.isEmpty() && !paths.contains(path)) paths.append(path);
}

bool beneathAny(const QStringList& folders, const QString& path) {
    for (const QString& folder : folders)
        if (qsw::PrivateFolder::contains(folder, path)) return true;
    return false;
}

// The MCP server's executable, resolved; nothing without one.
std::optional<QString> mcpServerFile(const std::optional<MCPServerWiring::Launch>& mcp) {
    const QString resolved = mcp ? QFileInfo(mcp->server).canonicalFilePath() : QString();
    if (resolved.isEmpty()) return std::nullopt;
    return resolved;
}

// The folders of this product's programs: this one's and the MCP server's. Of them the tool may run
// only the MCP server: with the application's executable it would be the application to the agent.
QStringList programFolders(const std::optional<MCPServerWiring::Launch>& mcp) {
    QStringList folders{ProgramBundle::bundleDirectory()};
    if (const auto server = mcpServerFile(mcp)) addTo(folders, QFileInfo(*server).absolutePath());
    return folders;
}

// This product's data and settings folders, which the MCP server reads.
QStringList dataFolders() {
    QStringList folders;
    const QString dataRoot = AppEnvironment::dataRootURL();
    const QString resolved = QFileInfo(dataRoot).canonicalFilePath();
    addTo(folders, resolved.isEmpty() ? clean(dataRoot) : resolved);
    const QString defaults = QFileInfo(qsw::UserDefaults::defaultsDirectory()).canonicalFilePath();
    addTo(folders, defaults.isEmpty() ? clean(qsw::UserDefaults::defaultsDirectory()) : defaults);
    return folders;
}

// This product's folders, which the tool must never change.
QStringList productFolders(const std::optional<MCPServerWiring::Launch>& mcp) {
    QStringList folders = dataFolders();
    for (const QString& folder : programFolders(mcp)) addTo(folders, folder);
    return folders;
}

// Whether a folder may be shown read-write: not the root, the home or above it, nor overlapping
// this product's folders.
bool mayWrite(const QString& path, const QString& home, const QStringList& product) {
    if (path.isEmpty() || path == QLatin1String("/") || qsw::PrivateFolder::contains(path, home))
        return false;
    for (const QString& folder : product)
        if (qsw::PrivateFolder::contains(folder, path) || qsw::PrivateFolder::contains(path, folder))
            return false;
    return true;
}

// The tool's state that may be shown read-write; the others are logged and left out.
QStringList writableState(AIToolSandbox::Tool tool, const QProcessEnvironment& environment,
                          const QStringList& product) {
    QStringList state;
    const QString home = homeOf(environment);
    for (const QString& path : AIToolSandbox::statePaths(tool, environment)) {
        const QString resolved = QFileInfo(path).canonicalFilePath();
        if (resolved.isEmpty()) continue;
        if (mayWrite(resolved, home, product))
            addTo(state, resolved);
        else
            ORV_LOG(
                QStringLiteral("%1: the tool's state folder %2 is not given to it: it would hold the home "
                               "or this product's folders")
                    .arg(kLogPrefix, path));
    }
    return state;
}

// Makes the tool's state that is missing, as the tool itself would.
void makeState(AIToolSandbox::Tool tool, const QProcessEnvironment& environment) {
    for (const QString& path : AIToolSandbox::statePaths(tool, environment)) {
        if (exists(path)) continue;
        if (path.endsWith(QLatin1String(".json"))) {
            const int fd =
                ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) continue;
            const char empty[] = "{}\n";
            const ssize_t written = ::write(fd, empty, sizeof empty - 1);
            ::close(fd);
            if (written != ssize_t(sizeof empty - 1)) ::unlink(encoded(path).constData());
        } else {
            // A new home may have no ~/.cache yet: the tool's cache folder needs it, made as the
            // XDG base folders are (0700).
            const QString parent = QFileInfo(path).absolutePath();
            if (!exists(parent)) ::mkdir(encoded(parent).constData(), 0700);
            ::mkdir(encoded(path).constData(), 0700);
        }
    }
}

// What a run holds until the tool has ended.
struct Held {
    std::optional<ScratchFolder> folder;
    // The launch's registration with the agent.
    std::shared_ptr<const void> launch;
    ~Held() {
        if (folder) folder->remove();
    }
};

// The file /etc/resolv.conf leads to, when it lies outside /etc (systemd-resolved's).
std::optional<QString> resolverFile() {
    const QString resolved = QFileInfo(QStringLiteral("/etc/resolv.conf")).canonicalFilePath();
    if (resolved.isEmpty() || qsw::PrivateFolder::contains(QStringLiteral("/etc"), resolved))
        return std::nullopt;
    return resolved;
}

QMutex g_loggedMutex;
QSet<QString> g_logged;  // guarded by g_loggedMutex

void logOnce(const QString& line) {
    {
        const QMutexLocker lock(&g_loggedMutex);
        if (g_logged.contains(line)) return;
        g_logged.insert(line);
    }
    ORV_LOG(line);
}

// bwrap's options for the box of `request` (up to and including "--").
QStringList bubblewrapOptions(const AIToolSandbox::Request& request, const QProcessEnvironment& environment,
                              const AIToolSandbox::Install& install) {
    QStringList options = Bubblewrap::namespaceOptions();
    const auto add = [&options](std::initializer_list<QString> words) {
        for (const QString& word : words) options.append(word);
    };
    QStringList shown;  // folders and files already in the box
    for (const QString& folder : systemFolders())
        if (isFolder(folder)) {
            add({QStringLiteral("--ro-bind"), folder, folder});
            shown.append(folder);
        }
    for (const QString& name : systemLinksOrFolders()) {
        struct stat info {};
        if (!lstatOf(name, info)) continue;
        if (S_ISLNK(info.st_mode))
            add({QStringLiteral("--symlink"), QFile::symLinkTarget(name), name});
        else if (S_ISDIR(info.st_mode))
            add({QStringLiteral("--ro-bind"), name, name});
        shown.append(name);
    }
    add({QStringLiteral("--proc"), QStringLiteral("/proc"), QStringLiteral("--dev"), QStringLiteral("/dev")});
    for (const char* memory : {"/tmp", "/var/tmp", "/run"})
        add({QStringLiteral("--tmpfs"), QLatin1String(memory)});
    if (const auto resolver = resolverFile()) {
        add({QStringLiteral("--ro-bind"), *resolver, *resolver});
        shown.append(*resolver);
    }

    const QString home = homeOf(environment);
    if (home != QLatin1String("/") && !beneathAny(systemFolders(), home))
        add({QStringLiteral("--perms"), QStringLiteral("0700"), QStringLiteral("--dir"), home});

    const QStringList product = productFolders(request.mcp);
    // Read-write first: what is read-only may lie inside and must stay on top.
    for (const QString& state : writableState(request.tool, environment, product)) {
        add({QStringLiteral("--bind"), state, state});
        shown.append(state);
    }
    const QString work = QFileInfo(request.workingDirectory).canonicalFilePath();
    if (!work.isEmpty()) {
        if (mayWrite(work, home, product)) {
            add({QStringLiteral("--bind"), work, work});
            shown.append(work);
        } else if (!beneathAny(product, work)) {
            ORV_LOG(QStringLiteral("%1: the working folder %2 is shown read-only: it holds the home or this "
                                   "product's folders")
                        .arg(kLogPrefix, work));
            add({QStringLiteral("--ro-bind"), work, work});
            shown.append(work);
        }
    }
    QStringList readOnly = install.paths;
    for (const QString& folder : dataFolders()) addTo(readOnly, folder);
    for (const QString& path : readOnly) {
        if (!exists(path) || beneathAny(systemFolders(), path)) continue;
        add({QStringLiteral("--ro-bind"), path, path});
        shown.append(path);
    }
    for (const auto& [link, target] : install.links) {
        if (beneathAny(shown, link)) continue;
        add({QStringLiteral("--symlink"), target, link});
        shown.append(link);
    }
    // Of the programs only the MCP server's file is there; a folder shown above them (/usr, with
    // the programs installed beneath it) has them covered by an empty one.
    QStringList covered;
    for (const QString& folder : programFolders(request.mcp))
        if (beneathAny(shown, folder) && isFolder(folder)) {
            add({QStringLiteral("--tmpfs"), folder});
            covered.append(folder);
        }
    if (const auto server = mcpServerFile(request.mcp)) add({QStringLiteral("--ro-bind"), *server, *server});
    for (const QString& folder : covered) add({QStringLiteral("--remount-ro"), folder});

    const QString runtime = QFileInfo(AppEnvironment::runtimeFolderURL()).absolutePath();
    add({QStringLiteral("--perms"), QStringLiteral("0700"), QStringLiteral("--dir"), runtime});
    const QString socket = AgentSocketPath::socketPath();
    struct stat info {};
    if (::stat(encoded(socket).constData(), &info) == 0 && S_ISSOCK(info.st_mode))
        add({QStringLiteral("--ro-bind"), socket, socket});
    // Folders are shown at their resolved paths: a link on the way is not there.
    if (!work.isEmpty()) add({QStringLiteral("--chdir"), work});
    options.append(QStringLiteral("--"));
    return options;
}

std::shared_ptr<const LandlockSandbox> landlockAlone(const AIToolSandbox::Request& request,
                                                     const QProcessEnvironment& environment,
                                                     const AIToolSandbox::Install& install,
                                                     const QString& scratch) {
    const QStringList product = productFolders(request.mcp);
    const QString home = homeOf(environment);
    const QStringList state = writableState(request.tool, environment, product);
    QStringList readable = install.paths;
    for (const QString& path : state) addTo(readable, path);
    for (const QString& path : product) addTo(readable, path);
    addTo(readable, request.workingDirectory);
    addTo(readable, scratch);
    for (const QString& system : executableSystemFolders()) addTo(readable, system);
    for (const char* system : {"/etc", "/proc", "/sys", "/dev"}) addTo(readable, QString::fromLatin1(system));
    if (const auto resolver = resolverFile()) addTo(readable, QFileInfo(*resolver).absolutePath());

    LandlockSandbox::Rules rules;
    rules.readable = readable;
    rules.writable = state;
    const QString work = QFileInfo(request.workingDirectory).canonicalFilePath();
    if (mayWrite(work, home, product)) addTo(rules.writable, work);
    addTo(rules.writable, scratch);
    // Terminals, /dev/null, shared memory; a process's own settings under /proc.
    addTo(rules.writable, QStringLiteral("/dev"));
    addTo(rules.writable, QStringLiteral("/proc"));
    // Programs run only from the system and the tool's install (its own helpers included), not
    // from the rest of what it can write; of this product's programs only the MCP server.
    rules.executable = install.paths;
    // The tool's own program, also where its folder is one of this product's programs' folders.
    addTo(rules.executable, install.executable);
    for (const QString& system : executableSystemFolders()) addTo(rules.executable, system);
    if (const auto server = mcpServerFile(request.mcp)) addTo(rules.executable, *server);
    rules.withheldFromExecuting = programFolders(request.mcp);
    rules.connectable = {AgentSocketPath::socketPath()};
    return LandlockSandbox::make(rules, kLogPrefix);
}

}  // namespace

QProcessEnvironment AIToolSandbox::environment(const QProcessEnvironment& environment) {
    static const QSet<QString> names{QStringLiteral("HOME"),           QStringLiteral("PATH"),
                                     QStringLiteral("USER"),           QStringLiteral("LOGNAME"),
                                     QStringLiteral("SHELL"),          QStringLiteral("LANG"),
                                     QStringLiteral("LANGUAGE"),       QStringLiteral("TZ"),
                                     QStringLiteral("TERM"),           QStringLiteral("XDG_CONFIG_HOME"),
                                     QStringLiteral("XDG_DATA_HOME"),  QStringLiteral("XDG_CACHE_HOME"),
                                     QStringLiteral("XDG_STATE_HOME"), QStringLiteral("HTTP_PROXY"),
                                     QStringLiteral("HTTPS_PROXY"),    QStringLiteral("ALL_PROXY"),
                                     QStringLiteral("NO_PROXY"),       QStringLiteral("http_proxy"),
                                     QStringLiteral("https_proxy"),    QStringLiteral("all_proxy"),
                                     QStringLiteral("no_proxy"),       QStringLiteral("SSL_CERT_FILE"),
                                     QStringLiteral("SSL_CERT_DIR"),   QStringLiteral("NODE_EXTRA_CA_CERTS")};
    static const QStringList prefixes{QStringLiteral("LC_"),        QStringLiteral("CLAUDE_"),
                                      QStringLiteral("ANTHROPIC_"), QStringLiteral("CODEX_"),
                                      QStringLiteral("OPENAI_"),    QStringLiteral("OPENROUTER_"),
                                      QStringLiteral("ORVENNA_")};
    QProcessEnvironment kept;
    for (const QString& name : environment.keys()) {
        bool keep = names.contains(name);
        for (const QString& prefix : prefixes) keep = keep || name.startsWith(prefix);
        if (keep) kept.insert(name, environment.value(name));
    }
    return kept;
}

QStringList AIToolSandbox::statePaths(Tool tool, const QProcessEnvironment& environment) {
    const QString home = homeOf(environment);
    QStringList paths;
    const auto own = [&](const char* variable, const QStringList& defaults) {
        const QString named = environment.value(QLatin1String(variable));
        const bool set = !named.isEmpty() && QDir::isAbsolutePath(named);
        if (set) addTo(paths, clean(named));
        // Beside a folder of its own the defaults count only where the user has them.
        for (const QString& path : defaults)
            if (!set || exists(path)) addTo(paths, path);
    };
    if (tool == Tool::claude) {
        own("CLAUDE_CONFIG_DIR", {home + QStringLiteral("/.claude"), home + QStringLiteral("/.claude.json")});
        // Its logs of the MCP servers it ran.
        const QString cache = environment.value(QStringLiteral("XDG_CACHE_HOME"));
        addTo(paths, (QDir::isAbsolutePath(cache) ? clean(cache) : home + QStringLiteral("/.cache")) +
                         QStringLiteral("/claude-cli-nodejs"));
    } else {
        own("CODEX_HOME", {home + QStringLiteral("/.codex")});
    }
    return paths;
}

AIToolSandbox::Install AIToolSandbox::installPaths(const QString& binary,
                                                   const QProcessEnvironment& environment) {
    Install install;
    install.executable = inResolvedFolder(binary);
    const auto addInstalled = [&install](const QString& file) {
        const std::optional<QString> package = packageOf(file);
        if (!package) {
            addTo(install.paths, QFileInfo(file).absolutePath());
            return;
        }
        QStringList pending{*package};
        for (qsizetype next = 0; next < pending.size() && install.paths.size() < kMaxPackages; ++next) {
            addTo(install.paths, pending.at(next));
            for (const QString& name : dependenciesOf(pending.at(next))) {
                const std::optional<QString> found = nodeFinds(pending.at(next), name);
                if (!found) continue;
                const std::optional<QString> resolved = follow(*found, install.links);
                if (resolved && isFolder(*resolved) && !pending.contains(*resolved))
                    pending.append(*resolved);
            }
        }
    };
    if (const std::optional<QString> file = follow(binary, install.links)) addInstalled(*file);
    for (const QString& folder : environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(folder)) continue;
        const QFileInfo node(QDir(folder).filePath(QStringLiteral("node")));
        if (!node.isFile() || !node.isExecutable()) continue;
        if (const std::optional<QString> file = follow(node.filePath(), install.links))
            addTo(install.paths, *file);
        break;
    }
    return install;
}

AIToolSandbox::Status AIToolSandbox::status() {
    const Bubblewrap::Probe probe = Bubblewrap::probe(Bubblewrap::program());
    if (probe.works) return {Kind::bubblewrap, {}};
    return {LandlockSandbox::abiVersion() >= 1 ? Kind::landlock : Kind::none, probe.reason};
}

QString AIToolSandbox::statusText(const Status& status) {
    switch (status.kind) {
        case Kind::bubblewrap:
            return QStringLiteral(
                "AI tools run in a bubblewrap box: they see their own state and install, your data read-only "
                "and their working folder, and nothing else of your home.");
        case Kind::landlock:
            return QStringLiteral(
                       "AI tools run under Landlock alone, since bubblewrap can\u2019t make its box here "
                       "(%1): "
                       "they may write only their working folder, their temporary folder and their own "
                       "state.")
                .arg(status.reason);
        case Kind::none:
            break;
    }
    return QStringLiteral(
               "AI tools run without a box: bubblewrap can\u2019t make its box here (%1) and this system has "
               "no "
               "Landlock.")
        .arg(status.reason);
}

AIToolSandbox::Box AIToolSandbox::make(const Request& request) {
    // Inside the box a missing tool would only be bwrap's failure to start it.
    if (::access(encoded(request.binary).constData(), X_OK) != 0) throw ChildProcessError(errno);
    auto held = std::make_shared<Held>();
    // While the run lasts the agent knows its launch: the MCP server the tool starts has it confirmed.
    if (request.mcp) held->launch = MCPServerWiring::registerLaunch(request.mcp->token);

    Box box;
    box.environment = environment(request.environment);
    // The token reaches the server through the tool's environment, never its arguments.
    const QString tokenVariable = QString::fromLatin1(MCPServerWiring::launchTokenVariable);
    if (request.mcp)
        box.environment.insert(tokenVariable, request.mcp->token);
    else
        box.environment.remove(tokenVariable);
    box.held = held;
    const Status current = request.confine ? status() : Status{Kind::none, {}};
    if (current.kind == Kind::bubblewrap) {
        makeState(request.tool, box.environment);
        const Install install = installPaths(request.binary, box.environment);
        box.kind = Kind::bubblewrap;
        box.program = Bubblewrap::program();
        box.info = std::make_shared<BubblewrapInfo>();
        box.arguments = box.info->options();
        box.arguments += bubblewrapOptions(request, box.environment, install);
        box.arguments.append(install.executable);
        box.arguments.append(request.arguments);
        box.environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
        box.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                               QFileInfo(AppEnvironment::runtimeFolderURL()).absolutePath());
        box.confinement = std::make_shared<const ChildBox>(
            ChildBox{LandlockSandbox::makeScopes(kLogPrefix), box.info->writeDescriptor()});
        return box;
    }

    // Its temporary and runtime folder: a private folder of the run.
    held->folder = ScratchFolder::make(QDir::tempPath(), QStringLiteral("orvenna-tool-"));
    if (!held->folder) throw ChildProcessError(errno);
    box.environment.insert(QStringLiteral("TMPDIR"), held->folder->path());
    box.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), held->folder->path());
    box.program = request.binary;
    box.arguments = request.arguments;
    if (!request.confine) return box;
    makeState(request.tool, box.environment);
    if (current.kind == Kind::landlock) {
        logOnce(QStringLiteral(
                    "%1: bubblewrap can't make the tools' box here (%2); they run under Landlock alone "
                    "and may write only their working folder, their temporary folder and their own "
                    "state")
                    .arg(kLogPrefix, current.reason));
        if (const auto sandbox =
                landlockAlone(request, box.environment, installPaths(request.binary, box.environment),
                              held->folder->path())) {
            box.kind = Kind::landlock;
            box.confinement = std::make_shared<const ChildBox>(ChildBox{sandbox, -1});
        }
        return box;
    }
    logOnce(
        QStringLiteral("%1: bubblewrap can't make the tools' box here (%2) and this kernel has no Landlock; "
                       "AI tools run without a box")
            .arg(kLogPrefix, current.reason));
    return box;
}

void AIToolSandbox::Box::started() const {
    if (info) info->closeWriteEnd();
}

bool AIToolSandbox::Box::signalTool(int signal) const {
    return info && info->signalGroup(signal);
}

}  // namespace orv
