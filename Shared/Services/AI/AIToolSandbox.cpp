#include "Services/AI/AIToolSandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <span>

#include "Services/AI/AIToolSessions.h"
#include "Services/AI/AIToolSignIn.h"
#include "Services/Agent/AgentSocketPath.h"
#include "platform/AppEnvironment.h"
#include "platform/AppLog.h"
#include "platform/BoxKeeper.h"
#include "platform/BoxNetwork.h"
#include "platform/BoxPolicy.h"
#include "platform/Bubblewrap.h"
#include "platform/BubblewrapInfo.h"
#include "platform/ChildProcess.h"
#include "platform/ProgramBundle.h"
#include "platform/ScratchFolder.h"
#include "utils/AtomicFile.h"
#include "utils/BoundedFile.h"
#include "utils/Error.h"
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

// Whether `entry` is one of the tool's own folders (the product's tool home, its cache) rather than a
// file of the user's own state shown in that home.
bool ownFolder(const AIToolSandbox::StateEntry& entry) {
    return entry.path == entry.source;
}

// The user's file of `entry`, resolved, when it is a regular file.
std::optional<QString> userFile(const AIToolSandbox::StateEntry& entry) {
    const QString resolved = QFileInfo(entry.source).canonicalFilePath();
    struct stat info {};
    if (resolved.isEmpty() || ::stat(encoded(resolved).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return resolved;
}

// The tool's own folders, resolved, that may be shown read-write; the others are logged and left out.
QStringList writableState(const AIToolSandbox::ToolState& state, const QString& home,
                          const QStringList& product) {
    QStringList folders;
    for (const AIToolSandbox::StateEntry& entry : state.entries) {
        if (!ownFolder(entry)) continue;
        const QString resolved = QFileInfo(entry.path).canonicalFilePath();
        if (resolved.isEmpty()) continue;
        if (mayWrite(resolved, home, product))
            addTo(folders, resolved);
        else
            ORV_LOG(
                QStringLiteral("%1: the tool's state folder %2 is not given to it: it would hold the home "
                               "or this product's folders")
                    .arg(kLogPrefix, entry.path));
    }
    return folders;
}

// Makes the product's tool home (and the cache where its folder exists), as the tool itself would.
void makeState(const AIToolSandbox::ToolState& state) {
    for (const AIToolSandbox::StateEntry& entry : state.entries) {
        if (!ownFolder(entry) || exists(entry.path)) continue;
        if (entry.path == state.home) {
            try {
                qsw::PrivateFolder::make(entry.path);
            } catch (const std::exception&) {
                // The tool then finds no state of its own, and says so.
            }
        } else {
            // A new home may have no ~/.cache yet: the tool's cache folder needs it, made as the
            // XDG base folders are (0700).
            const QString parent = QFileInfo(entry.path).absolutePath();
            if (!exists(parent)) ::mkdir(encoded(parent).constData(), 0700);
            ::mkdir(encoded(entry.path).constData(), 0700);
        }
    }
}

// Each link on the way to `path` as named (its folder resolved), with the resolved path it leads to.
QList<std::pair<QString, QString>> linksOnTheWay(const QString& path) {
    QList<std::pair<QString, QString>> links;
    QString at;
    for (const QString& part : clean(path).split(u'/', Qt::SkipEmptyParts)) {
        const QString next = at + u'/' + part;
        struct stat info {};
        if (!lstatOf(next, info)) break;
        if (S_ISLNK(info.st_mode)) {
            const QString target = QFileInfo(next).canonicalFilePath();
            if (target.isEmpty() || links.size() >= kMaxLinks) break;
            links.append({next, target});
            at = target;
        } else {
            at = next;
        }
    }
    return links;
}

// The user's sign-in in the run's tool home: a plain file of the tool's own there, kept in step with the
// user's (AIToolSignIn), so that the tool's temporary file and rename and its lock beside the file work
// in either box. The tool home lies in `run`, which the last step, after the tool has ended, keeps
// until it is done. A sign-in an earlier version left in the tool's store (its tool home then) that is
// newer than the user's file, of the same account, is a refresh that never went back: it goes back at
// the first step.
QList<std::shared_ptr<const void>> keepSignIns(AIToolSandbox::Tool tool,
                                               const AIToolSandbox::ToolState& state,
                                               const QProcessEnvironment& environment,
                                               const std::shared_ptr<const ScratchFolder>& run) {
    QList<std::shared_ptr<const void>> kept;
    for (const AIToolSandbox::StateEntry& entry : state.entries) {
        if (ownFolder(entry) || !entry.writable) continue;
        AIToolSignIn::Files files;
        files.tool = tool;
        files.user = entry.source;
        files.copy = entry.path;
        files.earlier = QDir(state.store).filePath(QFileInfo(entry.path).fileName());
        if (tool == AIToolSandbox::Tool::claude) {
            // Claude Code keeps its account in its global configuration: beside its state folder when
            // that is named to it, else in the home.
            const QString named = environment.value(QStringLiteral("CLAUDE_CONFIG_DIR"));
            files.userAccount = QDir::isAbsolutePath(named)
                                    ? QDir(named).filePath(QStringLiteral(".claude.json"))
                                    : homeOf(environment) + QStringLiteral("/.claude.json");
            files.copyAccount = QDir(state.home).filePath(QStringLiteral(".claude.json"));
        }
        kept.append(AIToolSignIn::keep(files, run));
    }
    return kept;
}

// The chats' runs still going, by a number of the run: what each keeps when it ends. A run that
// resumes a session the store does not have takes it from them first (the same chat's earlier run,
// which may still be ending or, for Codex, linger after its turn).
struct KeptRun {
    AIToolSandbox::Tool tool;
    AIToolSandbox::ToolState state;
    std::optional<QString> resumed;
};
QMutex g_keptMutex;
QMap<quint64, KeptRun> g_keptRuns;  // guarded by g_keptMutex
quint64 g_lastKeptRun = 0;          // guarded by g_keptMutex

// A folder of the run, made in the temporary folder; removed when the last that needs it lets it go.
std::shared_ptr<const ScratchFolder> makeRunFolder(const QString& prefix) {
    std::optional<ScratchFolder> made = ScratchFolder::make(QDir::tempPath(), prefix);
    if (!made) return nullptr;
    return std::shared_ptr<const ScratchFolder>(new ScratchFolder(std::move(*made)),
                                                [](const ScratchFolder* folder) {
                                                    folder->remove();
                                                    delete folder;
                                                });
}

// What a run holds until the tool has ended.
struct Held {
    std::shared_ptr<const ScratchFolder> folder;
    // The launch's registration with the agent.
    MCPServerWiring::Registration launch;
    // The ruleset the box's keeper inherits.
    std::shared_ptr<const LandlockSandbox> ruleset;
    // A chat's run: its number in g_keptRuns.
    std::optional<quint64> kept;
    // The user's sign-in kept in step with its copy in the run's tool home, once more when the tool has
    // ended (before the tool home goes: that step keeps the run's folder until it is done).
    QList<std::shared_ptr<const void>> signIns;
    // The read end of the pipe bwrap waits on until the box's network is up.
    int networkUp = -1;
    ~Held() {
        if (networkUp >= 0) ::close(networkUp);
        try {
            if (kept) {
                // Under the lock: a run that resumes the session finds it in the store or here.
                const QMutexLocker lock(&g_keptMutex);
                const KeptRun run = g_keptRuns.take(*kept);
                AIToolSessions::keep(run.tool, run.state.home, run.state.store, run.resumed);
            }
        } catch (const std::exception& e) {
            ORV_LOG(QStringLiteral("%1: the run's state could not be kept: %2")
                        .arg(kLogPrefix, qsw::describe(e)));
        }
    }
};

// The file /etc/resolv.conf leads to, when it lies outside /etc (systemd-resolved's).
std::optional<QString> resolverFile() {
    const QString resolved = QFileInfo(QStringLiteral("/etc/resolv.conf")).canonicalFilePath();
    if (resolved.isEmpty() || qsw::PrivateFolder::contains(QStringLiteral("/etc"), resolved))
        return std::nullopt;
    return resolved;
}

// Writes `bytes` to a new file `name` in `folder`; its path, or nothing.
// The file is the run's own and goes with its folder: it is written plainly, never flushed to the disk
// (a flush costs a box's start up to tens of milliseconds while another writer keeps the disk busy),
// made afresh (never over an entry there, never through a link), whole or not at all.
std::optional<QString> writeRunFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(name);
    const int fd =
        ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += n;
    }
    ::close(fd);
    if (written == bytes.size()) return path;
    ::unlink(encoded(path).constData());
    return std::nullopt;
}

// The tool's temporary and runtime folder under Landlock alone, in the run's folder: the rest of the
// run's folder (its files made for the box) it may only read.
QString runTemporary(const QString& run) {
    return QDir(run).filePath(QStringLiteral("tmp"));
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

// What the box keeps in memory at most, by folder (about 460 MB in all; the root, /dev and the covers
// over this product's programs are read-only). The home and the runtime folder hold little besides the
// places where the tool's state, install and folders are shown; /tmp takes what the tools write there
// for their commands' output.
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kHomeBytes = 64 * kMiB;
constexpr qint64 kCoverBytes = 64 * 1024;
struct MemoryFolder {
    const char* path;
    qint64 bytes;
};
constexpr MemoryFolder kMemoryFolders[] = {
    {"/tmp", 256 * kMiB}, {"/var/tmp", 64 * kMiB}, {"/run", 16 * kMiB}, {"/dev/shm", 64 * kMiB}};

// The devices a tool may open under Landlock alone: those everyone may use (not /dev/shm, where a
// file would outlive the run, nor other terminals).
const QStringList& boxDevices() {
    static const QStringList devices{QStringLiteral("/dev/null"),    QStringLiteral("/dev/zero"),
                                     QStringLiteral("/dev/full"),    QStringLiteral("/dev/random"),
                                     QStringLiteral("/dev/urandom"), QStringLiteral("/dev/tty")};
    return devices;
}

// What the tool of `request` may see, for either box. `run` is the run's own folder: the files the box
// is shown that are made for the run, the run's tool home (state.home) and, under Landlock, the tool's
// temporary and runtime folder (runTemporary()). `network` whether the bubblewrap box has a network of
// its own.
BoxPolicy policyOf(const AIToolSandbox::Request& request, const QProcessEnvironment& environment,
                   const AIToolSandbox::ToolState& state, const AIToolSandbox::Install& install,
                   const QString& run, bool network) {
    using Place = BoxPolicy::Place;
    using Kind = BoxPolicy::Kind;
    using Access = BoxPolicy::Access;
    using Only = BoxPolicy::Only;
    BoxPolicy policy;
    QStringList shown;  // what bubblewrap shows of the computer's folders and files
    const auto show = [&](const QString& path, Access access, bool execute, Only only = Only::both) {
        policy.places.append({.kind = Kind::shown,
                              .path = path,
                              .source = path,
                              .access = access,
                              .execute = execute,
                              .only = only});
        if (only != Only::landlock) shown.append(path);
    };
    const auto add = [&](Place place) { policy.places.append(std::move(place)); };

    // The system, read-only; programs run from where it keeps them. Nothing of /opt, /srv or the rest:
    // the tool's install is shown wherever it lies, and a program of the computer's that it does not
    // need is one it cannot be made to run.
    for (const QString& folder : systemFolders())
        if (isFolder(folder)) show(folder, Access::read, folder != QLatin1String("/etc"));
    for (const QString& name : systemLinksOrFolders()) {
        struct stat info {};
        if (!lstatOf(name, info)) continue;
        if (S_ISLNK(info.st_mode)) {
            // (Under Landlock the link leads into /usr, which has its rule.)
            add({.kind = Kind::link,
                 .path = name,
                 .source = QFile::symLinkTarget(name),
                 .only = Only::bubblewrap});
            shown.append(name);
        } else if (S_ISDIR(info.st_mode)) {
            show(name, Access::read, true);
        }
    }
    // Its own processes only where it has a PID namespace; under Landlock the computer's /proc, which
    // it can read but not write (it cannot tell a process's own entries from another's, the agent's
    // oom_score_adj among them), and which Settings says it can read. No /sys in either box.
    add({.kind = Kind::processes, .path = QStringLiteral("/proc")});
    add({.kind = Kind::devices, .path = QStringLiteral("/dev")});
    for (const QString& device : boxDevices())
        add({.kind = Kind::device, .path = device, .access = Access::write, .only = Only::landlock});
    // Its temporary folders: in memory where bubblewrap makes the root; under Landlock the run's own
    // folder, named to it in TMPDIR and XDG_RUNTIME_DIR.
    for (const MemoryFolder& folder : kMemoryFolders)
        add({.kind = Kind::memory,
             .path = QLatin1String(folder.path),
             .access = Access::write,
             .bytes = folder.bytes,
             .only = Only::bubblewrap});
    const QString temporary = runTemporary(run);
    add({.kind = Kind::shown,
         .path = temporary,
         .source = temporary,
         .access = Access::write,
         .only = Only::landlock});

    // In a network of its own the stack's forwarder answers DNS: the host's resolver may be on its
    // loopback, which is not there. Otherwise the host's resolver file where it lies outside /etc:
    // bubblewrap shows the file; Landlock's rule is on its folder, where the resolver replaces it.
    const std::optional<QString> resolver = resolverFile();
    const QString resolverAt =
        resolver.value_or(QFileInfo(QStringLiteral("/etc/resolv.conf")).canonicalFilePath());
    QFile hostResolver(QStringLiteral("/etc/resolv.conf"));
    const std::optional<QString> ownResolver =
        network && !resolverAt.isEmpty() && hostResolver.open(QIODevice::ReadOnly)
            ? writeRunFile(run, QStringLiteral("resolv.conf"),
                           BoxNetwork::resolverFile(hostResolver.read(1 << 16)))
            : std::nullopt;
    if (ownResolver)
        add({.kind = Kind::shown, .path = resolverAt, .source = *ownResolver, .only = Only::bubblewrap});
    else if (resolver)
        show(*resolver, Access::read, false, Only::bubblewrap);
    if (resolver) show(QFileInfo(*resolver).absolutePath(), Access::read, false, Only::landlock);

    // A home in memory that holds only what follows.
    const QString home = homeOf(environment);
    const QString resolvedHome =
        QFileInfo(home).canonicalFilePath().isEmpty() ? home : QFileInfo(home).canonicalFilePath();
    if (resolvedHome != QLatin1String("/") && !beneathAny(systemFolders(), resolvedHome))
        add({.kind = Kind::memory,
             .path = resolvedHome,
             .access = Access::write,
             .bytes = kHomeBytes,
             .mode = 0700,
             .only = Only::bubblewrap});

    const QStringList product = productFolders(request.mcp);
    // Read-write first: what is read-only may lie inside and must stay on top.
    const QStringList own = writableState(state, home, product);
    for (const QString& folder : own) show(folder, Access::write, false);
    // The folder the tests' stand-in tools keep their scenario and log in, where one is named.
    const QString shared =
        QFileInfo(environment.value(QLatin1String(AIToolSandbox::sharedFolderVariable))).canonicalFilePath();
    if (QDir::isAbsolutePath(shared) && isFolder(shared) && mayWrite(shared, home, product))
        show(shared, Access::write, false);
    // The run's tool home is made anew for each run and goes with it: nothing one run writes there (an
    // instruction, a setting, an agent, a skill, a command, a hook, a plugin, a prompt, a server) is
    // read by a later one. Only the sessions a chat resumes go back to the store and come again
    // (AIToolSessions). In it, the settings and instructions the tool reads, read-only; a setting the
    // user does not have is an empty one. Under Landlock each is a link to what is shown (made by
    // make()). The user's sign-in is a file of the tool home's own there, kept in step with the user's
    // (keepSignIns).
    const QString toolHome = QFileInfo(state.home).canonicalFilePath();
    for (const AIToolSandbox::StateEntry& entry : state.entries) {
        if (ownFolder(entry) || entry.writable || toolHome.isEmpty() || !own.contains(toolHome)) continue;
        const QString at = QDir(toolHome).filePath(QFileInfo(entry.path).fileName());
        if (const std::optional<QString> file = userFile(entry)) {
            add({.kind = Kind::shown, .path = at, .source = *file});
        } else {
            const QByteArray empty = at.endsWith(QLatin1String(".json")) ? "{}\n" : "";
            if (const auto blank = writeRunFile(run, QFileInfo(at).fileName(), empty))
                add({.kind = Kind::shown, .path = at, .source = *blank});
        }
    }
    // Its working folder, read-write; read-only where it lies in or holds the home or this product's
    // folders (the same in both boxes: a working folder in the data folder is the data folder's,
    // read-only; in bubblewrap the covers below still hide the programs from one above them).
    const QString work = QFileInfo(request.workingDirectory).canonicalFilePath();
    if (!work.isEmpty()) {
        if (mayWrite(work, home, product)) {
            show(work, Access::write, false);
        } else {
            if (!beneathAny(product, work))
                ORV_LOG(QStringLiteral("%1: the working folder %2 is shown read-only: it holds the home or "
                                       "this product's folders")
                            .arg(kLogPrefix, work));
            show(work, Access::read, false);
        }
        policy.workingFolder = work;
    }
    // Its install, from which it may run programs (its own helpers included), and this product's data
    // and settings, read-only; what lies in the system's folders is there already.
    for (const QString& path : install.paths)
        if (exists(path) && !beneathAny(systemFolders(), path)) show(path, Access::read, true);
    // The tool's own program, also where its folder is one of this product's programs' folders (in
    // bubblewrap its install and the links on the way show it).
    add({.kind = Kind::shown,
         .path = install.executable,
         .source = install.executable,
         .execute = true,
         .only = Only::landlock});
    for (const QString& folder : dataFolders())
        if (exists(folder) && !beneathAny(systemFolders(), folder)) show(folder, Access::read, false);
    // Everything is shown at its resolved path; the links on the way to the places the tool is told of
    // (its home, state and cache, this product's folders) are there as links, so it finds them where
    // it looks.
    QList<std::pair<QString, QString>> links = install.links;
    QStringList named{home, AppEnvironment::dataRootURL(), qsw::UserDefaults::defaultsDirectory()};
    for (const AIToolSandbox::StateEntry& entry : state.entries)
        if (ownFolder(entry)) named.append(entry.path);
    for (const QString& path : named)
        for (const auto& link : linksOnTheWay(path))
            if (!links.contains(link)) links.append(link);
    for (const auto& [link, target] : links) {
        if (beneathAny(shown, link)) continue;
        add({.kind = Kind::link, .path = link, .source = target, .only = Only::bubblewrap});
        shown.append(link);
    }
    // Of this product's programs only the MCP server's file: with the application's executable the
    // tool would be the application to the agent. A folder shown above them (/usr, with the programs
    // installed beneath it) has them covered by an empty folder; under Landlock nothing beneath them
    // may run, and the programs' folder itself is not readable unless a place above it is.
    for (const QString& folder : programFolders(request.mcp))
        if (beneathAny(shown, folder) && isFolder(folder))
            add({.kind = Kind::cover, .path = folder, .bytes = kCoverBytes});
    if (const auto server = mcpServerFile(request.mcp)) show(*server, Access::read, true);

    // A runtime folder of its own holding only the agent's socket of this data folder, which it may
    // connect to (under Landlock, from version 9).
    const QString runtime = QFileInfo(AppEnvironment::runtimeFolderURL()).absolutePath();
    add({.kind = Kind::folder, .path = runtime, .mode = 0700, .only = Only::bubblewrap});
    const QString socket = AgentSocketPath::socketPath();
    struct stat info {};
    if (::stat(encoded(socket).constData(), &info) == 0 && S_ISSOCK(info.st_mode))
        add({.kind = Kind::socket, .path = socket, .source = socket});
    return policy;
}

// The program that keeps the box where bubblewrap can't run: the MCP server's executable, this
// program's sibling or else the one the run names.
std::optional<QString> keeperProgram(const std::optional<MCPServerWiring::Launch>& mcp) {
    if (const std::optional<QString> bundled = MCPServerWiring::bundledMCPServerURL())
        return QFileInfo(*bundled).canonicalFilePath();
    const QFileInfo named(mcp ? mcp->server : QString());
    if (named.isFile() && named.isExecutable()) return named.canonicalFilePath();
    return std::nullopt;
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

AIToolSandbox::ToolState AIToolSandbox::toolState(Tool tool, const QProcessEnvironment& environment,
                                                  const QString& runHome) {
    const QString home = homeOf(environment);
    const auto folder = [&](const char* variable, const QString& fallback) {
        const QString named = environment.value(QLatin1String(variable));
        return QDir::isAbsolutePath(named) ? clean(named) : fallback;
    };
    const QString stateHome = folder("XDG_STATE_HOME", home + QStringLiteral("/.local/state"));
    const bool claude = tool == Tool::claude;
    ToolState state;
    state.variable = claude ? QStringLiteral("CLAUDE_CONFIG_DIR") : QStringLiteral("CODEX_HOME");
    state.store = stateHome +
                  (claude ? QStringLiteral("/Orvenna/tools/claude") : QStringLiteral("/Orvenna/tools/codex"));
    state.home = runHome.isEmpty() ? state.store : clean(runHome);
    state.entries.append({state.home, state.home, true});
    // The user's own state, where the tool keeps it outside the box.
    const QString user = claude ? folder("CLAUDE_CONFIG_DIR", home + QStringLiteral("/.claude"))
                                : folder("CODEX_HOME", home + QStringLiteral("/.codex"));
    struct Shown {
        const char* name;
        bool writable;
    };
    static const Shown claudeFiles[] = {
        {".credentials.json", true}, {"settings.json", false}, {"CLAUDE.md", false}};
    static const Shown codexFiles[] = {{"auth.json", true}, {"config.toml", false}, {"AGENTS.md", false}};
    if (user != state.home && user != state.store)
        for (const Shown& shown :
             claude ? std::span<const Shown>(claudeFiles) : std::span<const Shown>(codexFiles)) {
            const QString name = QLatin1String(shown.name);
            state.entries.append({state.home + u'/' + name, user + u'/' + name, shown.writable});
        }
    if (claude) {
        // Its logs of the MCP servers it ran.
        const QString cache =
            folder("XDG_CACHE_HOME", home + QStringLiteral("/.cache")) + QStringLiteral("/claude-cli-nodejs");
        state.entries.append({cache, cache, true});
    }
    return state;
}

QStringList AIToolSandbox::writablePaths(const QProcessEnvironment& environment) {
    QStringList paths;
    for (const Tool tool : {Tool::claude, Tool::codex}) {
        const ToolState state = toolState(tool, environment);
        addTo(paths, state.store);
        for (const StateEntry& entry : state.entries)
            if (entry.writable) addTo(paths, entry.source);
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
    const int landlock = LandlockSandbox::abiVersion();
    if (!probe.works) {
        Status status{landlock >= 1 ? Kind::landlock : Kind::none, probe.reason, landlock, false, {}};
        status.bubblewrapInstalled = QFileInfo(Bubblewrap::program()).isExecutable();
        if (status.bubblewrapInstalled) status.userNamespaceChange = userNamespaceChange();
        return status;
    }
    const BoxNetwork::Probe network = BoxNetwork::probe();
    return {Kind::bubblewrap, {}, landlock, network.works, network.failure};
}

QString AIToolSandbox::userNamespaceChange(const QString& sysctl) {
    const auto value = [&sysctl](const char* name) {
        QFile file(QDir(sysctl).filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.read(64)).trimmed() : QString();
    };
    // Debian's own switch, Ubuntu's AppArmor rule, then the limit every kernel has.
    if (value("kernel/unprivileged_userns_clone") == QLatin1String("0"))
        return QStringLiteral("set kernel.unprivileged_userns_clone to 1");
    if (value("kernel/apparmor_restrict_unprivileged_userns") == QLatin1String("1"))
        return QStringLiteral("set kernel.apparmor_restrict_unprivileged_userns to 0");
    if (value("user/max_user_namespaces") == QLatin1String("0"))
        return QStringLiteral("set user.max_user_namespaces above 0");
    return {};
}

namespace {

// What the box's network lets the tools reach, in the box `status` says.
QString networkText(const AIToolSandbox::Status& status) {
    if (status.kind == AIToolSandbox::Kind::bubblewrap && status.ownNetwork)
        return QStringLiteral("Nothing of this computer\u2019s local services is in their reach.");
    // Where the box can't have one of its own, the one step that would give it one, where it is known.
    if (status.kind == AIToolSandbox::Kind::bubblewrap) {
        const QString shared = QStringLiteral(
                                   "They share this computer\u2019s network, though none of its local "
                                   "services, since the box can\u2019t have one of its own here (%1).")
                                   .arg(status.network.reason);
        switch (status.network.cause) {
            case BoxNetwork::Failure::Cause::noStack:
                return shared + QStringLiteral(" Installing slirp4netns gives it one.");
            case BoxNetwork::Failure::Cause::noTunnel:
                return shared + QStringLiteral(
                                    " Making %1 open to your user (mode 0666, as Debian\u2019s udev "
                                    "makes it) gives it one.")
                                    .arg(QLatin1String(BoxNetwork::tunnelDevice));
            case BoxNetwork::Failure::Cause::other:
                break;
        }
        return shared;
    }
    return QStringLiteral("They share this computer\u2019s network, though none of its local services.");
}

// Why bubblewrap can't make its box, and what gives the full one.
QString bubblewrapCause(const AIToolSandbox::Status& status) {
    return status.bubblewrapInstalled
               ? QStringLiteral(
                     "bubblewrap is installed, but this system refuses it the user namespaces it "
                     "needs (%1)")
                     .arg(status.reason)
               : QStringLiteral("bubblewrap isn\u2019t installed");
}
QString fullBoxText(const AIToolSandbox::Status& status) {
    if (!status.bubblewrapInstalled) return QStringLiteral("For the full box, install bubblewrap.");
    if (!status.userNamespaceChange.isEmpty())
        return QStringLiteral("For the full box, allow unprivileged user namespaces: %1.")
            .arg(status.userNamespaceChange);
    return QStringLiteral(
        "For the full box, allow unprivileged user namespaces (on Debian, set "
        "kernel.unprivileged_userns_clone to 1; on Ubuntu, set kernel.apparmor_restrict_unprivileged_userns "
        "to 0).");
}

}  // namespace

QString AIToolSandbox::statusText(const Status& status) {
    switch (status.kind) {
        case Kind::bubblewrap:
            return QStringLiteral(
                       "AI tools run in a bubblewrap box. They see their own state and install, your data "
                       "read-only and their working folder, and nothing else of your home. ") +
                   networkText(status);
        case Kind::landlock:
            return QStringLiteral(
                       "AI tools run under Landlock alone, since %1. They may change only their working "
                       "folder, their temporary folder and their own state, and reach none of your other "
                       "programs\u2019 sockets or processes. They can still read the system\u2019s folders "
                       "and your programs\u2019 command lines. %2 %3")
                .arg(bubblewrapCause(status), networkText(status), fullBoxText(status));
        case Kind::none:
            break;
    }
    return QStringLiteral(
               "AI tools run without a box, since %1 and this kernel has no Landlock. They can read and "
               "change everything your user can. Choose \u201cNone\u201d under Agent to keep them off. %2")
        .arg(bubblewrapCause(status), fullBoxText(status));
}

namespace {

// The run's tool home, made anew in the run's folder (with the cache where it is the tool's), and in it
// the session the run resumes; a chat's run has its sessions kept when it ends.
AIToolSandbox::ToolState runState(const AIToolSandbox::Request& request,
                                  const QProcessEnvironment& environment, Held& held) {
    const bool claude = request.tool == AIToolSandbox::Tool::claude;
    const AIToolSandbox::ToolState state = AIToolSandbox::toolState(
        request.tool, environment,
        QDir(held.folder->path()).filePath(claude ? QStringLiteral("claude") : QStringLiteral("codex")));
    makeState(state);
    if (request.resumeID &&
        !AIToolSessions::copyIn(request.tool, state.store, state.home, *request.resumeID)) {
        {
            const QMutexLocker lock(&g_keptMutex);
            for (const KeptRun& run : std::as_const(g_keptRuns))
                if (run.tool == request.tool && run.state.store == state.store)
                    AIToolSessions::keep(run.tool, run.state.home, run.state.store, run.resumed);
        }
        if (!AIToolSessions::copyIn(request.tool, state.store, state.home, *request.resumeID))
            ORV_LOG(
                QStringLiteral("%1: the session to resume is not kept: the tool finds none").arg(kLogPrefix));
    }
    if (request.keepsSession) {
        const QMutexLocker lock(&g_keptMutex);
        held.kept = ++g_lastKeptRun;
        g_keptRuns.insert(*held.kept, {request.tool, state, request.resumeID});
    }
    return state;
}

}  // namespace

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
    box.launchStarted = held->launch.started;
    const Status current = request.confine ? status() : Status{};
    if (current.kind == Kind::bubblewrap) {
        // The files the box is shown that are made for the run, and its tool home.
        held->folder = makeRunFolder(QStringLiteral("orvenna-box-"));
        if (!held->folder) throw ChildProcessError(errno);
        const ToolState state = runState(request, box.environment, *held);
        held->signIns = keepSignIns(request.tool, state, box.environment, held->folder);
        const Install install = installPaths(request.binary, box.environment);
        BoxNetwork::Failure why = current.network;
        // The network is made beside bwrap: bwrap makes the box meanwhile, then waits (--block-fd) for
        // the stack to say the network is up before it starts the tool.
        int networkUp[2] = {-1, -1};
        if (current.ownNetwork && ::pipe2(networkUp, O_CLOEXEC) != 0) throw ChildProcessError(errno);
        const std::shared_ptr<const BoxNetwork> network =
            current.ownNetwork ? BoxNetwork::make(why, networkUp[1]) : nullptr;
        if (networkUp[1] >= 0) ::close(networkUp[1]);
        if (network)
            held->networkUp = networkUp[0];
        else if (networkUp[0] >= 0)
            ::close(networkUp[0]);
        std::shared_ptr<const LandlockSandbox> scopes = LandlockSandbox::makeScopes(kLogPrefix);
        // On this computer's network the box's keeper makes the tool's connections and sends, to any
        // address but this computer's, and without Landlock's scopes holds back its Unix sockets as
        // under Landlock alone (abstract sockets belong to a network namespace: a network of its own
        // keeps them out).
        const std::optional<QString> keeper = network ? std::nullopt : keeperProgram(request.mcp);
        if (!network) {
            if (!keeper) {
                ORV_LOG(QStringLiteral("%1: the tools' box can't be kept off this computer's addresses here: "
                                       "orvenna-mcp is missing beside this program")
                            .arg(kLogPrefix));
                throw ChildProcessError(ENOENT);
            }
            logOnce(QStringLiteral("%1: the tools' box can't have a network of its own here (%2): they share "
                                   "this computer's network, and its keeper keeps them off this computer's "
                                   "addresses%3")
                        .arg(kLogPrefix, why.reason,
                             scopes ? QString()
                                    : QStringLiteral(" and, without Landlock's scopes, their Unix sockets")));
        }
        box.kind = Kind::bubblewrap;
        box.program = Bubblewrap::program();
        box.info = std::make_shared<BubblewrapInfo>();
        box.arguments = box.info->options();
        box.arguments += Bubblewrap::namespaceOptions();
        if (network) box.arguments << QStringLiteral("--block-fd") << QString::number(held->networkUp);
        box.policy =
            policyOf(request, box.environment, state, install, held->folder->path(), network != nullptr);
        if (keeper && keeper != mcpServerFile(request.mcp))
            box.policy.places.append({.kind = BoxPolicy::Kind::shown,
                                      .path = *keeper,
                                      .source = *keeper,
                                      .execute = true,
                                      .only = BoxPolicy::Only::bubblewrap});
        box.arguments += box.policy.bubblewrapOptions();
        box.arguments.append(QStringLiteral("--"));
        if (keeper) {
            BoxKeeper::Options keeping;
            // bwrap's first process in the box's PID namespace.
            keeping.parent = 1;
            keeping.filter.network = true;
            keeping.filter.unixSockets = !scopes;
            if (const auto server = mcpServerFile(request.mcp); server && keeping.filter.unixSockets) {
                keeping.agentSocket = AgentSocketPath::socketPath();
                keeping.mcpServer = *server;
            }
            keeping.program = install.executable;
            keeping.arguments = request.arguments;
            box.arguments.append(*keeper);
            box.arguments += BoxKeeper::arguments(keeping);
        } else {
            box.arguments.append(install.executable);
            box.arguments.append(request.arguments);
        }
        box.environment.insert(state.variable, state.home);
        box.environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
        box.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                               QFileInfo(AppEnvironment::runtimeFolderURL()).absolutePath());
        box.confinement = std::make_shared<const ChildBox>(
            ChildBox{std::move(scopes), box.info->writeDescriptor(), network, held->networkUp});
        return box;
    }

    // Its temporary and runtime folder: a private folder of the run.
    held->folder = makeRunFolder(QStringLiteral("orvenna-tool-"));
    if (!held->folder) throw ChildProcessError(errno);
    box.environment.insert(QStringLiteral("TMPDIR"), held->folder->path());
    box.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), held->folder->path());
    box.program = request.binary;
    box.arguments = request.arguments;
    if (!request.confine) return box;
    if (current.kind == Kind::landlock) {
        logOnce(QStringLiteral("%1: %2").arg(kLogPrefix, statusText(current)));
        const std::optional<QString> keeper = keeperProgram(request.mcp);
        if (!keeper) {
            ORV_LOG(
                QStringLiteral("%1: the tools' box can't be kept here: orvenna-mcp is missing beside this "
                               "program")
                    .arg(kLogPrefix));
            throw ChildProcessError(ENOENT);
        }
        const ToolState state = runState(request, box.environment, *held);
        held->signIns = keepSignIns(request.tool, state, box.environment, held->folder);
        const QString temporary = runTemporary(held->folder->path());
        if (::mkdir(encoded(temporary).constData(), 0700) != 0) throw ChildProcessError(errno);
        box.environment.insert(QStringLiteral("TMPDIR"), temporary);
        box.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), temporary);
        const Install install = installPaths(request.binary, box.environment);
        box.policy = policyOf(request, box.environment, state, install, held->folder->path(), false);
        for (const auto& [link, target] : box.policy.linksUnderLandlock())
            if (!QFile::link(target, link)) throw ChildProcessError(EEXIST);
        const LandlockSandbox::Rules rules = box.policy.landlockRules();
        held->ruleset = LandlockSandbox::make(rules, kLogPrefix);
        if (!held->ruleset) throw ChildProcessError(EPERM);
        const int abi = LandlockSandbox::abiVersion();
        BoxKeeper::Options keeping;
        keeping.parent = ::getpid();
        keeping.landlockDescriptor = held->ruleset->descriptor();
        // No Landlock version holds back changes of a file's metadata or of another process.
        keeping.filter.fileChanges = true;
        keeping.filter.processes = true;
        // As bubblewrap's box keeps out this computer's local services, the keeper makes the tool's
        // connections and sends itself, to no address of this computer's. It makes them outside the
        // tool's Landlock domain, where no version's rule for Unix sockets holds them back: it holds the
        // Unix sockets at every version (the MCP server handed one connected to the agent, no other
        // made, a socketpair's sent to no name).
        keeping.filter.network = true;
        keeping.filter.unixSockets = true;
        keeping.filter.signals = abi < LandlockSandbox::scopesVersion;
        keeping.filter.truncation = abi < LandlockSandbox::truncateVersion;
        if (const auto server = mcpServerFile(request.mcp); server && keeping.filter.unixSockets) {
            keeping.agentSocket = AgentSocketPath::socketPath();
            keeping.mcpServer = *server;
        }
        for (const QString& path : rules.writable)
            if (!boxDevices().contains(path)) keeping.writable.append(path);
        keeping.program = request.binary;
        keeping.arguments = request.arguments;
        box.kind = Kind::landlock;
        box.program = *keeper;
        box.arguments = BoxKeeper::arguments(keeping);
        box.environment.insert(state.variable, state.home);
        box.confinement =
            std::make_shared<const ChildBox>(ChildBox{nullptr, held->ruleset->descriptor(), nullptr});
        return box;
    }
    logOnce(QStringLiteral("%1: %2").arg(kLogPrefix, statusText(current)));
    return box;
}

ChildProcess::Options AIToolSandbox::Box::childOptions(const QString& workingDirectory) const {
    ChildProcess::Options options;
    options.program = program;
    options.arguments = arguments;
    options.environment = environment;
    options.workingDirectory = workingDirectory;
    options.box = confinement;
    return options;
}

void AIToolSandbox::Box::started(pid_t process) const {
    if (info) info->closeWriteEnd();
    if (process > 0 && launchStarted) launchStarted(process);
}

bool AIToolSandbox::Box::signalTool(int signal) const {
    return info && info->signalGroup(signal);
}

}  // namespace orv
