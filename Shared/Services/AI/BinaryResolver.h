#pragma once
// Finds the executables of the Claude Code CLI ("claude") and the Codex CLI ("codex"; the openRouter
// backend runs it too, so both share one entry). The folders of this process's PATH come first: a
// program started from a shell (or by a desktop whose session set PATH up) sees what the user sees.
// A program started by the desktop may not have the user's PATH, so the search goes on with what a
// shell profile would have set up: fixed install folders, the folders of the Node version managers
// (nvm, fnm, volta, mise), the user's login shell (whose profile may reset PATH, as Debian's does),
// and for Codex the desktop applications that carry a copy. Only absolute PATH entries count: an
// empty or relative one would name the working folder.
//
// No answer ever lies in what the AI tools may write in their box (AIToolSandbox::writablePaths()):
// a program planted there would run outside it.
//
// The answer is cached per tool. A found location is kept (until forget()); a tool that was not found
// gets a quick check of the PATH, fixed and version-manager candidates on every request and a full
// search at most once every 300 seconds.
//
// Threads: any. The main thread never waits: a request there that needs a full search (the first one
// of a tool, or a repeated one that is due) starts it on a worker and answers none at once; the result
// reaches later requests through the cache, and resolveAsync() hands it over when it is there. A
// worker that asks while a first search of that tool runs waits for it. prewarm() runs the first
// searches at start-up on a worker, so the main thread normally finds them done.
//
// The login shell ("$SHELL -lc 'command -v <tool>'", or the user's login shell from the password
// database when SHELL is unset) runs with /dev/null as input, in a process group of its own, and is
// killed with everything it started when it has not answered within 10 seconds.
#include <QObject>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "Model/AI/AIBackend.h"

namespace orv {

class BinaryResolver {
public:
    struct Environment {
        // The user's home folder. Default: QDir::homePath().
        QString home;
        // The folders searched first, in PATH's form ("/a:/b"). Default: this process's PATH.
        std::optional<QString> searchPath;
        // The login shell; empty: none to ask. Default: SHELL, else the password database's, else
        // "/bin/zsh".
        QString shell;
        // The login shell's environment. Default: this process's.
        std::optional<QProcessEnvironment> shellEnvironment;
        // Seconds since any fixed moment (the clock of the 300-second rule). Default: the wall clock.
        std::function<double()> now;
        // Runs a job on a worker. Default: the shared background pool.
        std::function<void(std::function<void()>)> background;
        // Whether the calling thread is the main thread. Default: compares with the application's
        // thread.
        std::function<bool()> onMainThread;
        double loginShellTimeoutSeconds = 10;
        // Put before the fixed candidates outside the home folder ("/usr/bin/claude"), so that tests
        // can stand in a system of their own. Default: empty (the real folders).
        QString systemRoot;
        // Folders and files no answer may lie in. Default: AIToolSandbox::writablePaths() of `home`.
        std::optional<QStringList> withheld;
        // The two desktop applications' copies of Codex (macOS layouts, kept for a shared home).
        QStringList codexApplicationCopies{
            QStringLiteral("/Applications/ChatGPT.app/Contents/Resources/codex"),
            QStringLiteral("/Applications/Codex.app/Contents/Resources/codex")};
    };

    static constexpr double retryInterval = 300;

    BinaryResolver() : BinaryResolver(Environment()) {}
    explicit BinaryResolver(Environment environment);
    // Waits for the searches it started on workers.
    ~BinaryResolver();
    BinaryResolver(const BinaryResolver&) = delete;
    BinaryResolver& operator=(const BinaryResolver&) = delete;

    // The process's resolver, made on first use with the default environment.
    static BinaryResolver& shared();

    // The executable of the backend's tool, or none (also, on the main thread, while it is searched).
    std::optional<QString> resolve(AIBackend backend);
    // Resolves on a worker and hands the answer to `done` on the main thread, unless `context` went
    // first. Never answers inline.
    void resolveAsync(AIBackend backend, QObject* context, std::function<void(std::optional<QString>)> done);
    // Drops the tool's entry: the next request searches from scratch.
    void forget(AIBackend backend);
    bool isInstalled(AIBackend backend) { return resolve(backend).has_value(); }
    // The backends whose tool is found now, in case order (codex and openRouter together).
    QList<AIBackend> installedBackends();
    // Starts the first search of both tools on a worker (start-up).
    void prewarm();
    // Until released, searches and asynchronous answers wait without starting: at start-up, so that
    // a login shell does not run beside the first frame. Requests meanwhile answer as while a search
    // runs (none on the main thread; workers and resolveAsync() wait for it).
    void holdSearches();
    void releaseSearches();

    // ---- the steps of a search ----
    // pathCandidates, fixedCandidates, then versionManagerCandidates, then the login shell, then
    // (Codex) the applications' copies.
    std::optional<QString> locate(const QString& tool);
    QStringList pathCandidates(const QString& tool) const;
    QStringList fixedCandidates(const QString& tool) const;
    QStringList versionManagerCandidates(const QString& tool) const;
    std::optional<QString> loginShellLookUp(const QString& tool) const;
    // The names in `folder` without hidden ones, newest version first (digit runs compared as
    // numbers); with a non-empty alias ("20", "v20.11.1") the names equal to it or beginning with it and
    // "." come first (a "v" is put before an alias without one).
    static QStringList sortedVersionDirectories(const QString& folder, const std::optional<QString>& alias);

    // How many full searches of each tool ran (for tests and the benchmark).
    int fullSearchCount(const QString& tool) const;

private:
    // The first path of `paths` that is an executable file and lies in nothing withheld.
    std::optional<QString> firstAllowed(const QStringList& paths) const;
    bool withheld(const QString& path) const;

    struct Entry {
        std::optional<QString> path;
        double fullLookUpAt = 0;
    };
    std::optional<QString> quickCheck(const QString& tool) const;
    void searchInBackground(const QString& tool, bool first);
    // Runs a counted job on a worker, or keeps it while searches are held.
    void submit(std::function<void()> job);
    void storeResult(const QString& tool, const std::optional<QString>& path, bool keepOldLookUp);

    Environment m_environment;
    mutable std::mutex m_mutex;
    std::condition_variable m_searched;
    std::map<QString, Entry> m_entries;         // guarded by m_mutex
    QSet<QString> m_inFlight;                   // guarded by m_mutex
    std::map<QString, int> m_searches;          // guarded by m_mutex
    int m_workers = 0;                          // guarded by m_mutex: background searches running or held
    bool m_holding = false;                     // guarded by m_mutex
    std::vector<std::function<void()>> m_held;  // guarded by m_mutex
};

}  // namespace orv
