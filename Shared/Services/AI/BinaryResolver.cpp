/*
 * Answers where a tool's executable lies from a cache that one mutex guards, and fills that cache
 * by searches run outside the lock. resolve() is the centre: prewarm(), resolveAsync() and
 * installedBackends() go through it, and it runs locate() on the calling worker or submits it as a
 * job when called on the main thread. storeResult() writes each outcome back and wakes the threads
 * waiting on m_searched. Submitted jobs are counted in m_workers until they end, which is what the
 * destructor waits for. The mutex is not recursive, so it must be released before locate(),
 * storeResult() or submit() is called.
 */
#include "Services/AI/BinaryResolver.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>
#include <algorithm>

#include "Services/AI/AIToolSandbox.h"
#include "platform/ChildProcess.h"
#include "utils/Dispatch.h"
#include "utils/PrivateFolder.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// Foundation's numeric comparison: digit runs compare as numbers, everything else character by
// character. Negative, zero or positive.
int compareNumerically(const QString& a, const QString& b) {
    // Both indexes move through a run of digits or a single character at a time. "v20.9.0" against
    // "v20.11.1" is equal up to the dot, then compares 9 with 11 and answers -1, where a plain
    // text comparison would put the 9 last.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype iEnd = i, jEnd = j;
            while (iEnd < a.size() && a[iEnd].isDigit()) ++iEnd;
            while (jEnd < b.size() && b[jEnd].isDigit()) ++jEnd;
            QStringView x = QStringView(a).mid(i, iEnd - i), y = QStringView(b).mid(j, jEnd - j);
            while (x.size() > 1 && x.front() == u'0') x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0') y = y.mid(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // order as text does. Nothing is converted to an integer, so a run of any length
            // cannot overflow.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0) return c;
            i = iEnd;
            j = jEnd;
        } else {
            if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
            ++i;
            ++j;
        }
    }
    // One name is the beginning of the other here, and the longer one counts as greater: "v20.1"
    // comes after "v20".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

QString defaultShell() {
    const QString shell = qEnvironmentVariable("SHELL");
    if (!shell.isEmpty()) return shell;
    // getpwuid() answers null when there is no entry, and its result lives in storage that a later
    // call may overwrite, so the shell's name is decoded into a string of its own at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_shell && *entry->pw_shell)
        return QFile::decodeName(entry->pw_shell);
    return QStringLiteral("/bin/zsh");
}

// Folders carry the execute bit too, so isExecutable() alone would accept a folder named like the
// tool. QFileInfo follows links, so a link to a program passes.
bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

}  // namespace

// Fills in only what the caller left unset. The home folder comes first because the withheld paths
// are derived from it.
BinaryResolver::BinaryResolver(Environment environment) : m_environment(std::move(environment)) {
    if (m_environment.home.isEmpty()) m_environment.home = QDir::homePath();
    if (!m_environment.searchPath) m_environment.searchPath = qEnvironmentVariable("PATH");
    // Only a null string asks for the default. An empty one that is not null stays as it is, and
    // loginShellLookUp() then asks no shell.
    if (m_environment.shell.isNull()) m_environment.shell = defaultShell();
    if (!m_environment.shellEnvironment)
        m_environment.shellEnvironment = QProcessEnvironment::systemEnvironment();
    if (!m_environment.withheld) {
        QProcessEnvironment tools = QProcessEnvironment::systemEnvironment();
        // HOME is replaced so that the withheld paths belong to the home folder searched here,
        // which may differ from the process's own.
        tools.insert(QStringLiteral("HOME"), m_environment.home);
        m_environment.withheld = AIToolSandbox::writablePaths(tools);
    }
    if (!m_environment.now) m_environment.now = [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; };
    if (!m_environment.background)
        // Never skipped, at exit either: a search that did not run would leave its waiters waiting.
        m_environment.background = [](std::function<void()> job) {
            qsw::runOnWorkerToCompletion(std::move(job));
        };
    if (!m_environment.onMainThread)
        m_environment.onMainThread = [] {
            const QCoreApplication* app = QCoreApplication::instance();
            return app && QThread::currentThread() == app->thread();
        };
}

BinaryResolver::~BinaryResolver() {
    std::unique_lock lock(m_mutex);
    // Held jobs never ran: they are dropped, and no longer counted.
    m_workers -= int(m_held.size());
    m_held.clear();
    // The wait gives up the mutex, which the running jobs need to store their results and count
    // themselves out.
    m_searched.wait(lock, [this] { return m_workers == 0; });
}

// The job must lower m_workers itself when it ends. It is counted under the lock before it starts,
// so the destructor cannot see zero while a job is on its way. It is handed over with the lock
// released, because it takes the same mutex and `background` may run it inline.
void BinaryResolver::submit(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        ++m_workers;
        if (m_holding) {
            m_held.push_back(std::move(job));
            return;
        }
    }
    m_environment.background(std::move(job));
}

void BinaryResolver::holdSearches() {
    std::lock_guard lock(m_mutex);
    m_holding = true;
}

void BinaryResolver::releaseSearches() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(m_mutex);
        m_holding = false;
        held.swap(m_held);
    }
    // These jobs were counted when they were submitted, so they go straight to `background`;
    // another submit() would count them twice and the destructor would wait forever.
    for (std::function<void()>& job : held) m_environment.background(std::move(job));
}

BinaryResolver& BinaryResolver::shared() {
    // Never destroyed: a search may still run on a worker while the process ends.
    static BinaryResolver* const resolver = new BinaryResolver();
    return *resolver;
}

// Three cases follow from the cache: no entry means a first search, a found path is returned as
// stored, and an entry without a path leads to a quick check and then perhaps a full search. Only
// a worker waiting for another thread's first search goes round the loop again.
std::optional<QString> BinaryResolver::resolve(AIBackend backend) {
    const QString tool = backend.cliName();
    const bool main = m_environment.onMainThread();
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto entry = m_entries.find(tool);
        if (entry == m_entries.end()) {
            if (m_inFlight.contains(tool)) {
                // The first search of this tool runs: workers wait for it, the main thread never does.
                if (main) return std::nullopt;
                // No predicate is needed: after any wake-up, be it spurious or for another tool,
                // the loop looks at the entry and m_inFlight afresh.
                m_searched.wait(lock);
                continue;
            }
            // Marked before the lock is released, so that threads asking at the same moment find
            // the search taken and do not start a second one.
            m_inFlight.insert(tool);
            if (main) {
                lock.unlock();
                searchInBackground(tool, true);
                return std::nullopt;
            }
            lock.unlock();
            const std::optional<QString> found = locate(tool);
            storeResult(tool, found, false);
            return found;
        }
        if (entry->second.path) return entry->second.path;
        // Copied while the lock is held, since forget() may erase the entry once it is released.
        const double lastFullLookUp = entry->second.fullLookUpAt;
        lock.unlock();
        if (const auto quick = quickCheck(tool)) {
            // Keeps the old look-up time and leaves m_inFlight alone, because a full search
            // running elsewhere still owns its mark there.
            storeResult(tool, quick, true);
            return quick;
        }
        lock.lock();
        // With a full look-up at 1000, a request at 1299 answers none and one at 1300 searches
        // again. A repeated search that is already running is not waited for, even on a worker.
        if (m_environment.now() - lastFullLookUp < retryInterval || m_inFlight.contains(tool))
            return std::nullopt;
        m_inFlight.insert(tool);
        lock.unlock();
        if (main) {
            searchInBackground(tool, false);
            return std::nullopt;
        }
        const std::optional<QString> found = locate(tool);
        storeResult(tool, found, false);
        return found;
    }
}

// `keepOldLookUp` is true for a quick check. Otherwise a full search has ended: its time is set
// and its mark in m_inFlight goes, under the same lock as the path, so that no waiter sees one
// without the other. The 300 seconds thus count from the end of a search.
void BinaryResolver::storeResult(const QString& tool, const std::optional<QString>& path,
                                 bool keepOldLookUp) {
    const double now = m_environment.now();
    std::lock_guard lock(m_mutex);
    Entry& entry = m_entries[tool];
    entry.path = path;
    if (!keepOldLookUp) {
        entry.fullLookUpAt = now;
        m_inFlight.remove(tool);
    }
    m_searched.notify_all();
}

// The caller must have put the tool in m_inFlight; storeResult() takes it out. While searches are
// held the mark stays, so further requests start nothing.
void BinaryResolver::searchInBackground(const QString& tool, bool) {
    submit([this, tool] {
        const std::optional<QString> found = locate(tool);
        storeResult(tool, found, false);
        // Counting down follows all other work on the members, since the destructor may go on once
        // the count is zero.
        std::lock_guard lock(m_mutex);
        --m_workers;
        m_searched.notify_all();
    });
}

void BinaryResolver::resolveAsync(AIBackend backend, QObject* context,
                                  std::function<void(std::optional<QString>)> done) {
    // Made before the job is submitted, while the caller still vouches for `context`. A job still
    // held when the resolver is destroyed is dropped, and `done` is then not called.
    QPointer<QObject> guard(context);
    submit([this, backend, guard, done = std::move(done)] {
        // Off the main thread, resolve() waits for a search rather than answering none.
        const std::optional<QString> found = resolve(backend);
        // A worker cannot know whether `context` still lives: the guard decides on the main thread.
        qsw::mainAsync(nullptr, [guard, done, found] {
            if (guard) done(found);
        });
        std::lock_guard lock(m_mutex);
        --m_workers;
        m_searched.notify_all();
    });
}

// m_inFlight is left as it is, so a request that follows while a search runs joins that search.
void BinaryResolver::forget(AIBackend backend) {
    std::lock_guard lock(m_mutex);
    m_entries.erase(backend.cliName());
}

// On the main thread a backend whose tool is still being searched for is left out.
QList<AIBackend> BinaryResolver::installedBackends() {
    QList<AIBackend> installed;
    for (const AIBackend& backend : AIBackend::allCases())
        if (resolve(backend)) installed.append(backend);
    return installed;
}

void BinaryResolver::prewarm() {
    // One job looks for both tools in turn, so it counts as one worker. The openRouter backend
    // shares the codex entry.
    submit([this] {
        resolve(AIBackend::claude);
        resolve(AIBackend::codex);
        std::lock_guard lock(m_mutex);
        --m_workers;
        m_searched.notify_all();
    });
}

int BinaryResolver::fullSearchCount(const QString& tool) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_searches.find(tool);
    return found == m_searches.end() ? 0 : found->second;
}

// Looks at files only and starts no process, which lets resolve() run it on the main thread too.
std::optional<QString> BinaryResolver::quickCheck(const QString& tool) const {
    if (auto onPath = firstAllowed(pathCandidates(tool))) return onPath;
    if (auto fixed = firstAllowed(fixedCandidates(tool))) return fixed;
    return firstAllowed(versionManagerCandidates(tool));
}

bool BinaryResolver::withheld(const QString& path) const {
    // The path is tested as written and with its links resolved, against each folder in both
    // forms. A link in ~/.local/bin that leads into a withheld folder is therefore refused.
    // canonicalFilePath() is empty for what does not exist, so empty results are left out of the
    // test.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    for (const QString& folder : *m_environment.withheld) {
        const QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
        for (const QString& at : {path, resolved})
            if (!at.isEmpty() &&
                (qsw::PrivateFolder::contains(folder, at) ||
                 (!resolvedFolder.isEmpty() && qsw::PrivateFolder::contains(resolvedFolder, at))))
                return true;
    }
    return false;
}

// The order of `paths` is the order of preference. The path is returned as listed, with its links
// unresolved.
std::optional<QString> BinaryResolver::firstAllowed(const QStringList& paths) const {
    for (const QString& path : paths)
        if (isExecutableFile(path) && !withheld(path)) return path;
    return std::nullopt;
}

std::optional<QString> BinaryResolver::locate(const QString& tool) {
    {
        std::lock_guard lock(m_mutex);
        ++m_searches[tool];
    }
    if (auto found = quickCheck(tool)) return found;
    if (auto found = loginShellLookUp(tool)) return found;
    if (tool == QLatin1String("codex")) return firstAllowed(m_environment.codexApplicationCopies);
    return std::nullopt;
}

QStringList BinaryResolver::pathCandidates(const QString& tool) const {
    QStringList candidates;
    // "/a::b:/c" gives candidates in /a and /c only: the empty part is skipped and "b" is
    // relative.
    for (const QString& folder : m_environment.searchPath->split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder)) candidates.append(QDir(folder).filePath(tool));
    return candidates;
}

QStringList BinaryResolver::fixedCandidates(const QString& tool) const {
    const QString& h = m_environment.home;
    const QString& root = m_environment.systemRoot;
    // `systemRoot` is put before these folders only; those under the home folder follow `home`.
    const auto system = [&](const char* folder) {
        return root + QLatin1String(folder) + QLatin1Char('/') + tool;
    };
    if (tool == QLatin1String("claude"))
        return {h + QStringLiteral("/.local/bin/claude"), system("/opt/homebrew/bin"),
                system("/home/linuxbrew/.linuxbrew/bin"), system("/usr/local/bin"), system("/usr/bin")};
    return {h + QStringLiteral("/.local/bin/") + tool,
            h + QStringLiteral("/.codex/packages/standalone/current/bin/") + tool,
            system("/opt/homebrew/bin"),
            system("/home/linuxbrew/.linuxbrew/bin"),
            system("/usr/local/bin"),
            system("/usr/bin"),
            h + QStringLiteral("/.cargo/bin/") + tool,
            h + QStringLiteral("/.bun/bin/") + tool};
}

QStringList BinaryResolver::versionManagerCandidates(const QString& tool) const {
    const QString& h = m_environment.home;
    QStringList candidates;
    const QString nvm = h + QStringLiteral("/.nvm");
    std::optional<QString> alias;
    QFile aliasFile(nvm + QStringLiteral("/alias/default"));
    if (aliasFile.open(QIODevice::ReadOnly)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(aliasFile.readAll());
        // An alias file that is not valid UTF-8 counts as no alias, and the versions then stay
        // newest first.
        if (!decoder.hasError()) alias = text;
    }
    for (const QString& version : sortedVersionDirectories(nvm + QStringLiteral("/versions/node"), alias))
        candidates.append(nvm + QStringLiteral("/versions/node/") + version + QStringLiteral("/bin/") + tool);
    for (const QString& root :
         {h + QStringLiteral("/Library/Application Support/fnm"), h + QStringLiteral("/.local/share/fnm")}) {
        // fnm's default alias is a folder of its own, so it is listed ahead of the versions and
        // needs no sorting by alias.
        candidates.append(root + QStringLiteral("/aliases/default/bin/") + tool);
        for (const QString& version :
             sortedVersionDirectories(root + QStringLiteral("/node-versions"), std::nullopt))
            candidates.append(root + QStringLiteral("/node-versions/") + version +
                              QStringLiteral("/installation/bin/") + tool);
    }
    candidates.append(h + QStringLiteral("/.volta/bin/") + tool);
    candidates.append(h + QStringLiteral("/.local/share/mise/shims/") + tool);
    return candidates;
}

QStringList BinaryResolver::sortedVersionDirectories(const QString& folder,
                                                     const std::optional<QString>& alias) {
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    names.erase(
        std::remove_if(names.begin(), names.end(), [](const QString& name) { return name.startsWith(u'.'); }),
        names.end());
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return compareNumerically(a, b) > 0; });
    if (!alias) return names;
    QString preferred = alias->trimmed();
    if (preferred.isEmpty()) return names;
    if (!preferred.startsWith(u'v')) preferred.prepend(u'v');
    const auto matches = [&preferred](const QString& name) {
        return name == preferred || name.startsWith(preferred + QLatin1Char('.'));
    };
    // Stable, so both groups stay newest first: v22.1.0, v20.11.1, v20.9.0 with the alias "20"
    // become v20.11.1, v20.9.0, v22.1.0.
    std::stable_partition(names.begin(), names.end(), matches);
    return names;
}

std::optional<QString> BinaryResolver::loginShellLookUp(const QString& tool) const {
    const QString& shell = m_environment.shell;
    if (shell.isEmpty() || !isExecutableFile(shell)) return std::nullopt;
    ChildProcess::Options options;
    options.program = shell;
    // The name becomes part of the shell's command text, so `tool` has to be a plain command name.
    options.arguments = {QStringLiteral("-lc"), QStringLiteral("command -v ") + tool};
    options.environment = *m_environment.shellEnvironment;
    options.input = ChildProcess::Stream::null;
    options.output = ChildProcess::Stream::pipe;
    options.error = ChildProcess::Stream::null;
    try {
        ChildProcess shellProcess(options);
        QByteArray output;
        // One deadline covers both the output and the exit: of 10 seconds, 7 spent reading leave 3
        // for the shell to end.
        const qint64 deadline =
            ChildProcess::monotonicMs() + qint64(m_environment.loginShellTimeoutSeconds * 1000);
        const auto end =
            shellProcess.pump({[&output](QByteArrayView bytes) { output.append(bytes); }, {}}, deadline);
        if (end == ChildProcess::PumpEnd::deadline ||
            !shellProcess.waitForExit(int(std::max<qint64>(0, deadline - ChildProcess::monotonicMs()))))
            return std::nullopt;  // the destructor kills the shell and what it started
        if (shellProcess.exitStatus() != 0) return std::nullopt;
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString path = QString(decoder.decode(output)).trimmed();
        // `command -v` prints an alias definition or a bare name for what is no file, and a
        // profile may print text of its own. Such output is not the absolute path of an executable
        // file and counts as not found.
        if (decoder.hasError() || path.isEmpty() || !QFileInfo(path).isAbsolute() ||
            !isExecutableFile(path) || withheld(path))
            return std::nullopt;
        return path;
    } catch (const ChildProcessError&) {
        return std::nullopt;
    }
}

}  // namespace orv
