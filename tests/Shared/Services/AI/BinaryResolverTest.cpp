// Finding the tools under a home folder of the test's own: one fixture tree per place a tool can be
// installed, the version managers' ordering, the 300-second rule on an injected clock, and the login
// shell with its time limit.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "Services/AI/BinaryResolver.h"
#include "support/FakeAITools.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

void makeExecutable(const QString& path, const QByteArray& text = "#!/bin/sh\n") {
    orvtest::writeFile(path, text);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class BinaryResolverTest : public ::testing::Test {
protected:
    BinaryResolver::Environment environment(bool mainThread = false) {
        BinaryResolver::Environment e;
        e.home = home;
        e.searchPath = QString("");  // no PATH unless a test gives one
        e.systemRoot = dir.file("system");
        e.shell = QString("");  // no login shell unless a test gives one
        e.now = [this] { return now; };
        e.background = [this](std::function<void()> job) { jobs.append(std::move(job)); };
        e.onMainThread = [mainThread] { return mainThread; };
        e.codexApplicationCopies = {dir.file("Applications/ChatGPT.app/codex"),
                                    dir.file("Applications/Codex.app/codex")};
        return e;
    }
    void runJobs() {
        const auto pending = std::move(jobs);
        jobs.clear();
        for (const auto& job : pending) job();
    }

    orvtest::TempDir dir;
    QString home = dir.file("home");
    double now = 1000;
    QList<std::function<void()>> jobs;
};

TEST_F(BinaryResolverTest, EachCandidateFamilyIsFound) {
    struct Case {
        const char* name;
        AIBackend backend;
        QString relative;  // below the fixture folder
    } cases[] = {
        {"local bin", AIBackend::claude, "home/.local/bin/claude"},
        {"linuxbrew", AIBackend::claude, "system/home/linuxbrew/.linuxbrew/bin/claude"},
        {"system", AIBackend::claude, "system/usr/bin/claude"},
        {"codex standalone", AIBackend::codex, "home/.codex/packages/standalone/current/bin/codex"},
        {"cargo", AIBackend::openRouter, "home/.cargo/bin/codex"},
        {"nvm", AIBackend::claude, "home/.nvm/versions/node/v22.1.0/bin/claude"},
        {"fnm alias", AIBackend::codex, "home/.local/share/fnm/aliases/default/bin/codex"},
        {"fnm version", AIBackend::claude,
         "home/.local/share/fnm/node-versions/v20.1.0/installation/bin/claude"},
        {"volta", AIBackend::claude, "home/.volta/bin/claude"},
        {"mise", AIBackend::codex, "home/.local/share/mise/shims/codex"},
        {"desktop application copy", AIBackend::codex, "Applications/Codex.app/codex"},
    };
    for (const Case& c : cases) {
        orvtest::TempDir fixture;
        BinaryResolver::Environment e = environment();
        e.home = fixture.file("home");
        e.systemRoot = fixture.file("system");
        e.codexApplicationCopies = {fixture.file("Applications/ChatGPT.app/codex"),
                                    fixture.file("Applications/Codex.app/codex")};
        makeExecutable(fixture.file(c.relative));
        BinaryResolver resolver(e);
        EXPECT_EQ(resolver.resolve(c.backend), fixture.file(c.relative)) << c.name;
    }
    // A file without the execute bit is no tool; the ChatGPT copy wins over the Codex one.
    orvtest::writeFile(home + "/.local/bin/claude", "text");
    makeExecutable(dir.file("Applications/ChatGPT.app/codex"));
    makeExecutable(dir.file("Applications/Codex.app/codex"));
    BinaryResolver resolver(environment());
    EXPECT_EQ(resolver.resolve(AIBackend::claude), std::nullopt);
    EXPECT_EQ(resolver.resolve(AIBackend::codex), dir.file("Applications/ChatGPT.app/codex"));
    EXPECT_EQ(resolver.installedBackends(), (QList<AIBackend>{AIBackend::codex, AIBackend::openRouter}));
}

// A tool on this process's PATH is found although the login shell's profile resets PATH (as
// Debian's does) and no fixed folder holds it; PATH comes before the fixed folders, and an empty or
// relative entry (the working folder) is no place to look.
TEST_F(BinaryResolverTest, ThisProcessPathIsSearchedFirst) {
    const QString onPath = dir.file("tools/bin/claude");
    makeExecutable(onPath);
    const QString shell = dir.file("login-shell");
    makeExecutable(shell, "#!/bin/sh\nPATH=/usr/bin:/bin\nexport PATH\nexec /bin/sh -c \"$2\"\n");
    BinaryResolver::Environment e = environment();
    e.shell = shell;
    e.searchPath = dir.file("missing") + ":" + dir.file("tools/bin");
    EXPECT_EQ(BinaryResolver(e).resolve(AIBackend::claude), onPath);

    makeExecutable(home + "/.local/bin/claude");
    EXPECT_EQ(BinaryResolver(e).resolve(AIBackend::claude), onPath);
    e.searchPath = QString("");
    EXPECT_EQ(BinaryResolver(e).resolve(AIBackend::claude), home + "/.local/bin/claude");

    // A tool in the working folder is not taken for an empty or relative PATH entry.
    QFile::remove(home + "/.local/bin/claude");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.file("tools/bin")));
    e.searchPath = QString("::.:../bin");
    const std::optional<QString> fromWorkingFolder = BinaryResolver(e).resolve(AIBackend::claude);
    QDir::setCurrent(previous);
    EXPECT_EQ(fromWorkingFolder, std::nullopt);

    // Installed on PATH after a search found nothing: the quick check of a later request finds it.
    e.searchPath = dir.file("later");
    BinaryResolver resolver(e);
    EXPECT_EQ(resolver.resolve(AIBackend::codex), std::nullopt);
    makeExecutable(dir.file("later/codex"));
    EXPECT_EQ(resolver.resolve(AIBackend::codex), dir.file("later/codex"));
    EXPECT_EQ(resolver.fullSearchCount("codex"), 1);
}

TEST_F(BinaryResolverTest, VersionFoldersNewestFirstWithTheAliasInFront) {
    const QString versions = dir.file("versions");
    for (const char* name : {"v18.19.0", "v20.11.1", "v22.1.0", ".hidden", "v9.0.0", "v10.0.0"})
        QDir().mkpath(versions + "/" + name);
    EXPECT_EQ(BinaryResolver::sortedVersionDirectories(versions, QStringLiteral("20\n")),
              (QStringList{"v20.11.1", "v22.1.0", "v18.19.0", "v10.0.0", "v9.0.0"}));
    EXPECT_EQ(BinaryResolver::sortedVersionDirectories(versions, std::nullopt),
              (QStringList{"v22.1.0", "v20.11.1", "v18.19.0", "v10.0.0", "v9.0.0"}));
    EXPECT_EQ(BinaryResolver::sortedVersionDirectories(versions, QStringLiteral("lts/iron")).first(),
              "v22.1.0");
    EXPECT_EQ(BinaryResolver::sortedVersionDirectories(dir.file("missing"), std::nullopt), QStringList());

    // nvm's default alias decides which version's tool is taken.
    for (const char* version : {"v18.19.0", "v20.11.1"})
        makeExecutable(QStringLiteral("%1/.nvm/versions/node/%2/bin/claude").arg(home, version));
    orvtest::writeFile(home + "/.nvm/alias/default", "18\n");
    BinaryResolver resolver(environment());
    EXPECT_EQ(resolver.resolve(AIBackend::claude), home + "/.nvm/versions/node/v18.19.0/bin/claude");
}

TEST_F(BinaryResolverTest, ANotFoundToolIsSearchedAgainAfter300Seconds) {
    BinaryResolver resolver(environment(/*mainThread=*/true));
    // The first search, asked on the main thread, runs on a worker and answers none at once.
    EXPECT_EQ(resolver.resolve(AIBackend::codex), std::nullopt);
    ASSERT_EQ(jobs.size(), 1);
    runJobs();
    EXPECT_EQ(resolver.fullSearchCount("codex"), 1);

    now += 299;
    EXPECT_EQ(resolver.resolve(AIBackend::codex), std::nullopt);
    EXPECT_TRUE(jobs.isEmpty());
    now += 1;
    EXPECT_EQ(resolver.resolve(AIBackend::openRouter), std::nullopt);
    EXPECT_EQ(jobs.size(), 1);
    // While that search runs, no second one starts.
    EXPECT_EQ(resolver.resolve(AIBackend::codex), std::nullopt);
    EXPECT_EQ(jobs.size(), 1);
    runJobs();
    EXPECT_EQ(resolver.fullSearchCount("codex"), 2);

    // Installed meanwhile in a fixed place: the quick check finds it before the next full search.
    makeExecutable(home + "/.local/bin/codex");
    now += 10;
    EXPECT_EQ(resolver.resolve(AIBackend::codex), home + "/.local/bin/codex");
    EXPECT_EQ(resolver.fullSearchCount("codex"), 2);

    // A found location is kept without a test until forgotten; forgetting openRouter forgets codex.
    QFile::remove(home + "/.local/bin/codex");
    EXPECT_EQ(resolver.resolve(AIBackend::codex), home + "/.local/bin/codex");
    resolver.forget(AIBackend::openRouter);
    EXPECT_EQ(resolver.resolve(AIBackend::codex), std::nullopt);
    runJobs();
    EXPECT_EQ(resolver.fullSearchCount("codex"), 3);
}

TEST_F(BinaryResolverTest, WorkersWaitForTheFirstSearchAndAsyncAnswersOnTheMainThread) {
    makeExecutable(home + "/.local/bin/claude");
    BinaryResolver::Environment e = environment();
    e.background = [](std::function<void()> job) {
        QThread* thread = QThread::create(std::move(job));
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    };
    e.onMainThread = [] { return QThread::currentThread() == QCoreApplication::instance()->thread(); };
    BinaryResolver resolver(e);
    std::optional<QString> answered;
    bool called = false;
    QObject context;
    resolver.resolveAsync(AIBackend::claude, &context, [&](std::optional<QString> path) {
        answered = path;
        called = true;
    });
    EXPECT_FALSE(called);  // never inline
    ASSERT_TRUE(orvtest::waitUntil([&] { return called; }));
    EXPECT_EQ(answered, home + "/.local/bin/claude");
}

TEST_F(BinaryResolverTest, HeldSearchesStartOnlyWhenReleased) {
    makeExecutable(home + "/.local/bin/claude");
    {
        BinaryResolver resolver(environment(/*mainThread=*/true));
        resolver.holdSearches();
        EXPECT_EQ(resolver.resolve(AIBackend::claude), std::nullopt);
        QObject context;
        std::optional<QString> answered;
        resolver.resolveAsync(AIBackend::claude, &context,
                              [&](std::optional<QString> path) { answered = path; });
        resolver.prewarm();
        EXPECT_TRUE(jobs.isEmpty());
        // Asked again while held: still one search.
        EXPECT_EQ(resolver.resolve(AIBackend::claude), std::nullopt);
        resolver.releaseSearches();
        EXPECT_EQ(jobs.size(), 3);
        // The start-up search of codex comes after them.
        while (!jobs.isEmpty()) runJobs();
        orvtest::drainEvents();
        EXPECT_EQ(resolver.fullSearchCount("claude"), 1);
        EXPECT_EQ(answered, home + "/.local/bin/claude");
        EXPECT_EQ(resolver.resolve(AIBackend::claude), home + "/.local/bin/claude");
    }
    // A resolver that ends while its searches are held drops them rather than waiting for them.
    BinaryResolver held(environment(/*mainThread=*/true));
    held.holdSearches();
    held.prewarm();
    EXPECT_EQ(held.resolve(AIBackend::codex), std::nullopt);
    EXPECT_TRUE(jobs.isEmpty());
}

TEST_F(BinaryResolverTest, NothingTheToolsMayWriteInTheirBoxIsAnAnswer) {
    // Planted by boxed runs: in the product's tool homes (on PATH, through a link, as the login shell's
    // answer) and in Claude Code's cache.
    const QString codexHome = home + "/.local/state/Orvenna/tools/codex";
    const QString claudeHome = home + "/.local/state/Orvenna/tools/claude";
    makeExecutable(codexHome + "/bin/codex");
    makeExecutable(claudeHome + "/bin/claude");
    makeExecutable(home + "/.cache/claude-cli-nodejs/bin/claude");
    QDir().mkpath(dir.file("linked"));
    QFile::link(codexHome + "/bin/codex", dir.file("linked/codex"));
    const QString shell = dir.file("shell");
    makeExecutable(shell, QStringLiteral("#!/bin/sh\necho '%1/bin/codex'\n").arg(codexHome).toUtf8());
    BinaryResolver::Environment e = environment();
    e.searchPath = QStringList{codexHome + "/bin", claudeHome + "/bin",
                               home + "/.cache/claude-cli-nodejs/bin", dir.file("linked")}
                       .join(u':');
    e.shell = shell;
    EXPECT_EQ(BinaryResolver(e).resolve(AIBackend::codex), std::nullopt);
    EXPECT_EQ(BinaryResolver(e).resolve(AIBackend::claude), std::nullopt);
    EXPECT_EQ(BinaryResolver(e).loginShellLookUp("codex"), std::nullopt);

    // The user's own standalone install is no boxed run's to write: it is found.
    makeExecutable(home + "/.codex/packages/standalone/current/bin/codex");
    EXPECT_EQ(BinaryResolver(e).resolve(AIBackend::codex),
              home + "/.codex/packages/standalone/current/bin/codex");
}

TEST_F(BinaryResolverTest, LoginShellAnswersPathsOnlyAndIsBounded) {
    // A profile that names the tool's path, one whose "command -v" prints an alias, and one that hangs.
    const QString tool = dir.file("elsewhere/codex");
    makeExecutable(tool);
    const QString shell = dir.file("shell");
    makeExecutable(shell, QStringLiteral("#!/bin/sh\ncase \"$MODE\" in\n"
                                         "  path) echo '%1' ;;\n"
                                         "  alias) echo \"alias codex='npx codex'\" ;;\n"
                                         "  fail) exit 1 ;;\n"
                                         "  hang) sleep 60 & echo $! > '%2'; sleep 60 ;;\n"
                                         "esac\n")
                              .arg(tool, dir.file("sleeper.pid"))
                              .toUtf8());
    const auto lookUp = [&](const char* mode, double limit = 10) {
        BinaryResolver::Environment e = environment();
        e.shell = shell;
        QProcessEnvironment shellEnvironment = QProcessEnvironment::systemEnvironment();
        shellEnvironment.insert("MODE", mode);
        e.shellEnvironment = shellEnvironment;
        e.loginShellTimeoutSeconds = limit;
        return BinaryResolver(e).loginShellLookUp("codex");
    };
    EXPECT_EQ(lookUp("path"), tool);
    EXPECT_EQ(lookUp("alias"), std::nullopt);
    EXPECT_EQ(lookUp("fail"), std::nullopt);

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(lookUp("hang", 0.5), std::nullopt);
    EXPECT_LT(timer.elapsed(), 5000);
    // The shell and what it started are gone.
    const pid_t sleeper = orvtest::readFile(dir.file("sleeper.pid")).trimmed().toInt();
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(orvtest::waitUntil([&] { return !orvtest::processIsAlive(sleeper); }));

    // A shell that does not exist starts nothing.
    BinaryResolver::Environment missing = environment();
    missing.shell = dir.file("no-such-shell");
    EXPECT_EQ(BinaryResolver(missing).loginShellLookUp("codex"), std::nullopt);
}

}  // namespace
