// The login agent's registration decisions over a fake service, the texts it writes (with paths
// that need quoting) and the autostart form in a private XDG_CONFIG_HOME.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "Services/Agent/AgentSocketPath.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Common/ShellTestSupport.h"
#include "app/Services/Agent/AgentProcesses.h"
#include "app/Services/Agent/AgentServiceManager.h"
#include "app/Services/Agent/AutostartAgentService.h"
#include "app/Services/Agent/LoginAgentDefinition.h"
#include "app/Services/Shell/DesktopEntry.h"
#include "support/LogCapture.h"
#include "utils/UserDefaults.h"

namespace orvtest {
namespace {

using orv::AgentServiceManager;
using orv::LoginAgentService;
using Status = LoginAgentService::Status;

using FakeService = FakeLoginAgentService;

// Runs an AgentServiceManager over two fake login services, with a real DataStore in one temporary
// folder and the agent file and the defaults in another. A test calls make, adjusts the fakes
// through the raw pointers, then calls ensure or the manager itself. The defaults and the log
// outlive each make, which is how one test plays several launches in a row.
class AgentServiceManagerTest : public ::testing::Test {
protected:
    // The agent file exists before a manager is made, so a test that never calls setAgentTime is
    // not turned away as one with a missing agent.
    AgentServiceManagerTest() {
        store = std::make_unique<orv::DataStore>(orv::DataStore::Program::application, data.path(), center);
        writeFile(agentPath, "agent");
    }

    // Builds a new manager with fresh fakes over the same defaults and store. It replaces both raw
    // pointers, so a pointer kept from an earlier make must not be used, and changes to a fake
    // have to come after this call.
    void make(const QString& build = "7") {
        auto main = std::make_unique<FakeService>();
        auto alternate = std::make_unique<FakeService>();
        // The raw pointers are taken before the moves below, which leave both unique_ptrs null.
        service = main.get();
        alternateService = alternate.get();
        AgentServiceManager::Environment env;
        env.service = std::move(main);
        env.alternateService = std::move(alternate);
        // The defaults belong to the fixture, so the keys that one manager stores are there for
        // the next one.
        env.defaults = &defaults;
        env.applicationPath = "/opt/orvenna/lib";
        env.buildVersion = build;
        env.agentExecutablePath = agentPath;
        manager = std::make_unique<AgentServiceManager>(*store, std::move(env));
    }

    // The agent executable, with a fixed modification time (moved on by `laterSeconds`).
    void setAgentTime(int laterSeconds = 0) {
        // Writing sets the modification time to the present, so the fixed time has to be set after
        // the write.
        writeFile(agentPath, "agent");
        QFile file(agentPath);
        file.open(QIODevice::ReadWrite);
        // Qt changes a file's time only while the file is open. The default dates the agent at
        // 08:00 UTC and 3600 at 09:00, which is enough to count as another agent although the
        // content is the same.
        file.setFileTime(QDateTime(QDate(2025, 5, 1), QTime(8, 0), Qt::UTC).addSecs(laterSeconds),
                         QFileDevice::FileModificationTime);
    }

    // Runs ensureRegistered and answers how often its completion ran, after the unregisters ended.
    int ensure() {
        int completions = 0;
        manager->ensureRegistered([&] { ++completions; });
        // The fakes hold an unregister until they are told to finish it. The service is asked
        // again after the alternate, so an unregister that begins only when the alternate's has
        // ended is finished too.
        service->finishUnregisters();
        alternateService->finishUnregisters();
        service->finishUnregisters();
        // The counter is a local that the completion refers to, so the completion has to run
        // before this point.
        return completions;
    }

    // The members are built in this order: agentPath and defaults need folder, and store is given
    // center. They are destroyed in reverse, so the manager goes before the store it refers to.
    TempDir data;
    TempDir folder;
    QString agentPath = folder.file("OrvennaAgent");
    qsw::UserDefaults defaults{folder.file("defaults.json")};
    LogCapture log;
    orv::NotificationCenter center;
    std::unique_ptr<orv::DataStore> store;
    std::unique_ptr<AgentServiceManager> manager;
    FakeService* service = nullptr;
    FakeService* alternateService = nullptr;
};

// The first launch supplies the two stored keys, and each case then starts from those keys and
// changes one thing, so the expected calls can be put down to that change.
TEST_F(AgentServiceManagerTest, DecidesWhenToRegisterAgain) {
    // A first launch registers and keeps both keys; the same build again changes nothing.
    setAgentTime();
    make();
    EXPECT_EQ(ensure(), 1);
    EXPECT_EQ(service->calls, QStringList{"register"});
    const QString identity = *defaults.string(AgentServiceManager::identityKey);
    const QString fingerprint = *defaults.string(AgentServiceManager::fingerprintKey);
    // Only the start is compared: the application path and the build given to make. The rest has
    // to follow the agent file, because the "agent replaced" case alters nothing but that file's
    // time and still leads to a new registration.
    EXPECT_TRUE(identity.startsWith("3:/opt/orvenna/lib|7:")) << identity.toStdString();
    // The fingerprint is the lowercase hex SHA-256 of the definition text, and "unit v1" is the
    // text the fake gives until a test changes it.
    EXPECT_EQ(fingerprint,
              QString::fromLatin1(QCryptographicHash::hash("unit v1", QCryptographicHash::Sha256).toHex()));
    EXPECT_TRUE(log.text().contains("AgentService: registered com.quistralworks.OrvennaAgent"));

    // One launch after the first: `change` is applied once the fakes exist, `calls` is what the
    // service must have been asked, and a null `line` means that no log text is checked.
    struct Case {
        const char* name;
        const char* build;
        Status status;
        std::function<void()> change;
        QStringList calls;
        const char* line;
    };
    // The lambdas capture by reference and run after make, so `service` in them is the case's own
    // fake. Traced for "another build": the stored identity contains build 7, the manager is made
    // with 8, the two differ, and the enabled service is unregistered and then registered. An
    // empty definition text gives nothing to compare and leaves the registration as it is.
    const std::vector<Case> cases{
        {"unchanged", "7", Status::enabled, [] {}, {}, nullptr},
        {"not registered", "7", Status::notRegistered, [] {}, {"register"}, nullptr},
        {"another build",
         "8",
         Status::enabled,
         [] {},
         {"unregister", "register"},
         "app build or location changed"},
        {"agent replaced",
         "7",
         Status::enabled,
         [&] { setAgentTime(3600); },
         {"unregister", "register"},
         "app build or location changed"},
        {"definition changed",
         "7",
         Status::enabled,
         [&] { service->text = "unit v2"; },
         {"unregister", "register"},
         "login agent definition changed"},
        {"definition cannot be made", "7", Status::enabled, [&] { service->text.clear(); }, {}, nullptr},
        {"waits for approval", "7", Status::requiresApproval, [] {}, {}, "needs approval"},
        {"agent missing",
         "7",
         Status::notRegistered,
         [&] { QFile::remove(agentPath); },
         {},
         "embedded agent is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are put back for each case, since a case that registers again stores its own,
        // such as those of build 8.
        defaults.setValue(AgentServiceManager::identityKey, identity);
        defaults.setValue(AgentServiceManager::fingerprintKey, fingerprint);
        setAgentTime();
        make(c.build);
        service->currentStatus = c.status;
        c.change();
        // The completion runs exactly once in each case, also where nothing had to change or the
        // agent is missing, so a caller may wait for it.
        EXPECT_EQ(ensure(), 1);
        EXPECT_EQ(service->calls, c.calls);
        if (c.line) {
            EXPECT_TRUE(log.text().contains(QString::fromLatin1(c.line)));
        }
    }
}

// While one unregister is pending, later requests add their completions to it instead of starting
// another. A failed unregister is logged, and the registration still follows.
TEST_F(AgentServiceManagerTest, QueuesCompletionsBehindOneReregistrationAndRegistersAfterAFailedUnregister) {
    make();
    service->currentStatus = Status::enabled;
    QStringList order;
    manager->ensureRegistered([&] { order << "first"; });  // no stored identity: re-registers
    manager->ensureRegistered([&] { order << "second"; });
    manager->reregister([&] { order << "third"; });
    // The fake has not finished yet, so this looks at the state in between: three requests have
    // led to one unregister, and no completion has run.
    EXPECT_EQ(service->calls, QStringList{"unregister"});
    EXPECT_TRUE(order.isEmpty());
    // The failure has to be set before finishUnregisters, which ends the pending unregister with
    // it.
    service->unregisterFailure = "systemctl --user disable --now: failed";
    service->finishUnregisters();
    EXPECT_EQ(service->calls, QStringList({"unregister", "register"}));
    // The completions run in the order of the requests, whether they came through ensureRegistered
    // or reregister.
    EXPECT_EQ(order, QStringList({"first", "second", "third"}));
    EXPECT_TRUE(
        log.text().contains("AgentService: unregister completed with error: systemctl --user disable"));
    EXPECT_FALSE(manager->isReregistering());
}

// An enabled alternate is unregistered before the service registers, and its error "busy" does not
// hold the registration up. The registration then fails as well, and the completion still runs
// once.
TEST_F(AgentServiceManagerTest, AFailedRegistrationKeepsNothingAndTheAlternateIsRemovedFirst) {
    make();
    alternateService->currentStatus = Status::enabled;
    alternateService->unregisterFailure = "busy";
    service->registerFailure = "could not write the unit";
    EXPECT_EQ(ensure(), 1);
    EXPECT_EQ(alternateService->calls, QStringList{"unregister"});
    EXPECT_EQ(service->calls, QStringList{"register"});
    // The identity is kept only for a registration that succeeded. With no identity stored, a
    // later launch cannot take this build for one already registered.
    EXPECT_FALSE(defaults.string(AgentServiceManager::identityKey).has_value());
    const QString text = log.text();
    EXPECT_TRUE(text.contains("AgentService: alternate unregister completed with error: busy"));
    EXPECT_TRUE(text.contains("AgentService: register failed: could not write the unit"));
}

// The choice is saved in the store's settings, while the service is neither unregistered nor
// registered again.
TEST_F(AgentServiceManagerTest, LaunchAtLoginOffKeepsTheAgentRegistered) {
    make();
    ensure();
    // Drops the "register" of the first ensure, so that the list shows only what
    // setLaunchAgentAtLogin asks for.
    service->calls.clear();
    manager->setLaunchAgentAtLogin(false);
    EXPECT_FALSE(store->settings().launchAgentAtLogin);
    EXPECT_TRUE(service->calls.isEmpty());
    EXPECT_EQ(service->currentStatus, Status::enabled);
}

// An empty `systemd` marks a path that has no quoted form for a unit, while the desktop entry has
// a form for each path in the table.
TEST(LoginAgentDefinition, QuotesTheAgentPathForEachFormat) {
    struct Case {
        QString path;
        std::optional<QString> systemd;
        QString desktop;
    };
    // A percent sign is doubled in both formats, as a single one begins a specifier or a field
    // code. The desktop form escapes twice, once for the quoted argument and once for the entry's
    // string value: $ becomes \$ and then \\$, and one backslash becomes two and then four. The
    // systemd form leaves $ and ` as they are and gives up on a double quote or a backslash.
    const std::vector<Case> cases{
        {"/opt/orvenna/OrvennaAgent", R"("/opt/orvenna/OrvennaAgent")", R"("/opt/orvenna/OrvennaAgent")"},
        {"/home/a b/100%/$HOME/agent", R"("/home/a b/100%%/$HOME/agent")",
         R"("/home/a b/100%%/\\$HOME/agent")"},
        {"/home/a b/100% \"x\"/$HOME\\agent", std::nullopt, R"("/home/a b/100%% \\"x\\"/\\$HOME\\\\agent")"},
        {"/home/`cmd`/agent", R"("/home/`cmd`/agent")", R"("/home/\\`cmd\\`/agent")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(orv::LoginAgentDefinition::systemdQuoted(c.path), c.systemd);
        EXPECT_EQ(orv::LoginAgentDefinition::desktopExecQuoted(c.path), c.desktop);
    }
    // Both texts need an absolute path on a single line. With the line break let through, the rest
    // of the second path would stand in the unit as a setting of its own.
    for (const QString& bad : {QString("relative/agent"), QString("/a\nExecStartPre=/bin/evil")}) {
        EXPECT_FALSE(orv::LoginAgentDefinition::systemdUnit(bad).has_value());
        EXPECT_FALSE(orv::LoginAgentDefinition::autostartEntry(bad).has_value());
    }
    EXPECT_TRUE(orv::LoginAgentDefinition::systemdUnit("/opt/a")->contains("ExecStart=\"/opt/a\"\n"));
}

// The unit written for an install path that needs quoting passes systemd's own check and names the
// agent where it lies; a path that systemd cannot start (a quote or a backslash) gets the autostart
// entry instead, even where a user service manager runs.
TEST(LoginAgentDefinition, TheWrittenUnitPassesSystemdsCheckForPathsThatNeedQuoting) {
    // Without the tool the test is skipped rather than failed, since it relies on systemd's own
    // parser for the verdict.
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    if (analyze.isEmpty()) GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd)";
    TempDir root;
    TempDir runtime;
    QDir().mkpath(runtime.file("systemd"));
    writeFile(runtime.file("systemd/private"), "");  // as a running user manager leaves it
    // Both variables have to be set before systemdUserManagerRuns and make are called, so that
    // these see the prepared folders and not those of the user running the test.
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    ScopedEnv configEnv("XDG_CONFIG_HOME", root.file("config").toUtf8());
    if (!LoginAgentService::systemdUserManagerRuns()) GTEST_SKIP() << "systemctl is not installed";
    struct Case {
        const char* folder;
        bool systemd;
    };
    // Spaces, percent signs and dollars stay with systemd. Either kind of quote or a backslash
    // leads to the autostart entry, and that includes the single quote, which the quoting table
    // above does not cover.
    for (const Case& c : {Case{"plain", true}, Case{"a b", true}, Case{"100%", true}, Case{"$HOME", true},
                          Case{"d$$ollar", true}, Case{"it's", false}, Case{"say \"hi\"", false},
                          Case{"back\\slash", false}}) {
        SCOPED_TRACE(c.folder);
        const QString agent = root.file(QString("bundles/") + c.folder + "/OrvennaAgent");
        QDir().mkpath(QFileInfo(agent).absolutePath());
        writeFile(agent, "#!/bin/sh\n");
        QFile::setPermissions(agent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto service = LoginAgentService::make("com.quistralworks.OrvennaAgent", agent);
        // A missing definition becomes an empty text, which fails the checks below instead of
        // reading an empty optional.
        const QByteArray text = service->definition().value_or(QByteArray());
        ASSERT_EQ(text.startsWith("[Unit]"), c.systemd) << text.toStdString();
        if (!c.systemd) {
            // An empty text would also lack "[Unit]", so this check is what tells a real autostart
            // entry from no definition at all.
            EXPECT_TRUE(text.startsWith("[Desktop Entry]")) << text.toStdString();
            continue;
        }
        // The file name has to end in ".service", because systemd takes the unit's type from the
        // suffix. Each case writes over the unit of the one before.
        const QString unit = root.file("units/com.quistralworks.OrvennaAgent.service");
        QDir().mkpath(QFileInfo(unit).absolutePath());
        writeFile(unit, text);
        QProcess verify;
        // systemd writes its complaints to standard error. Merging the channels brings them into
        // the failure message below.
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(analyze, {"--user", "verify", unit});
        // Gives the tool one minute. A process that could not be started also answers false here.
        ASSERT_TRUE(verify.waitForFinished(60000));
        EXPECT_EQ(verify.exitCode(), 0) << text.toStdString() << verify.readAll().toStdString();
    }
}

// The entry names the bundle's application as the handler of orvenna: links, and its icon, which
// lies in the user's hicolor theme under the entry's id.
TEST(DesktopEntry, MakesTheBundlesApplicationTheHandlerOfOrvennaLinksWithItsIcon) {
    TempDir share;
    const QString entry = share.file("applications/com.quistralworks.Orvenna.desktop");
    const QString drawing = share.file("icons/hicolor/scalable/apps/com.quistralworks.Orvenna.svg");
    const QString picture = share.file("icons/hicolor/48x48/apps/com.quistralworks.Orvenna.png");
    ASSERT_TRUE(orv::DesktopEntry::install(share.path(), "/opt/my apps/Orvenna"));
    const QByteArray text = readFile(entry);
    // %u stands outside the quotes because field codes are not meant to be used inside a quoted
    // argument. A launcher puts the opened link in its place.
    EXPECT_TRUE(text.contains("Exec=\"/opt/my apps/Orvenna\" %u\n"));
    EXPECT_TRUE(text.contains("MimeType=x-scheme-handler/orvenna;\n"));
    EXPECT_TRUE(text.contains("\nIcon=com.quistralworks.Orvenna\n"));
    QFile source(":/icons/Orvenna.svg");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(readFile(drawing), source.readAll());
    // A file that is missing or cannot be read gives a null image of size 0 by 0, so this also
    // proves that the picture was written.
    EXPECT_EQ(QImage(picture).size(), QSize(48, 48));
    // The same files are left alone; another bundle's path replaces the entry.
    const QDateTime old(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    // All three files are dated back, so that any rewrite would show as a newer time.
    for (const QString& path : {entry, drawing, picture}) {
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(old, QFileDevice::FileModificationTime);
    }
    // Finding everything up to date counts as success, so the answer is true although no file is
    // written.
    EXPECT_TRUE(orv::DesktopEntry::install(share.path(), "/opt/my apps/Orvenna"));
    for (const QString& path : {entry, drawing, picture})
        EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), old) << path.toStdString();
    ASSERT_TRUE(orv::DesktopEntry::install(share.path(), "/usr/lib/orvenna/Orvenna"));
    EXPECT_TRUE(readFile(entry).contains("Exec=\"/usr/lib/orvenna/Orvenna\" %u"));
    // A line break in the path would add a second Exec line to the entry, so the install is
    // refused.
    EXPECT_FALSE(orv::DesktopEntry::install(share.path(), "/opt/a\nExec=/bin/evil"));
}

// The process functions are lambdas over local lists, so the test decides which agents seem to run
// and sees each start and terminate without a real process.
TEST(AutostartAgentService, RegistersInTheConfigFolderAndStartsTheAgentOnlyWhenNoneRuns) {
    TempDir config;
    // The service asks `running` at the moment it needs the answer, so assigning the list later is
    // enough to make an agent appear.
    QList<pid_t> running;
    QList<pid_t> terminated;
    int starts = 0;
    orv::AutostartAgentService::Processes processes;
    processes.running = [&] { return running; };
    processes.start = [&] {
        ++starts;
        return true;
    };
    processes.terminate = [&](pid_t pid) { terminated << pid; };
    orv::AutostartAgentService service("com.example.Agent", "/opt/o/OrvennaAgent", config.file("autostart"),
                                       processes);
    EXPECT_EQ(service.status(), Status::notRegistered);
    service.registerService();
    EXPECT_EQ(service.status(), Status::enabled);
    EXPECT_EQ(readFile(config.file("autostart/com.example.Agent.desktop")), *service.definition());
    // Registering does not wait for the next login: with no agent running it starts one at once.
    EXPECT_EQ(starts, 1);
    // From here an agent with the pid 77 seems to run, so launch must not start a second one.
    running = {77};
    service.launch();
    EXPECT_EQ(starts, 1);

    // The outer optional tells whether the callback ran, the inner one holds its error. An
    // unregister without an error therefore sets the outer one to an empty inner one.
    std::optional<std::optional<QString>> outcome;
    QObject context;
    service.unregister(&context, [&](std::optional<QString> error) { outcome = error; });
    EXPECT_FALSE(outcome.has_value());  // never inside the call
    // The callback arrives through the event loop, so it needs this turn of the loop to run.
    drainEvents();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->has_value());
    EXPECT_EQ(terminated, QList<pid_t>{77});
    EXPECT_EQ(service.status(), Status::notRegistered);
    service.launch();  // not registered: nothing starts
    EXPECT_EQ(starts, 1);
}

// Real processes: copies of a harmless program under the agent's name, each holding one data folder's
// lock file open as an agent does. Only the agents of the asked folder count, whatever path reaches it.
TEST(AgentProcesses, FindsOnlyTheAgentsOfTheDataFolder) {
    TempDir root;
    const QString agent = root.file("OrvennaAgent");
    // QFile::copy carries the permissions over, so the copy can be executed under the agent's
    // name.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), agent));
    // The system reports a process's executable with symlinks resolved, so the path to compare has
    // to be canonical too, in case the temporary folder is itself reached through a link.
    const QString agentPath = QFileInfo(agent).canonicalFilePath();
    // Makes a data folder with its lock file and closes the file again on return. After that only
    // a process started below holds it open.
    const auto dataFolder = [&](const QString& name) {
        const QString folder = root.file(name);
        QDir().mkpath(folder);
        QFile lock(folder + "/" + orv::AgentSocketPath::dataFolderLockName);
        EXPECT_TRUE(lock.open(QIODevice::WriteOnly));
        return folder;
    };
    const QString mine = dataFolder("mine");
    const QString theirs = dataFolder("theirs");
    const QString unserved = dataFolder("unserved");
    // A second path to the same folder, for checking that a folder is matched by where it leads
    // and not by its spelling.
    ASSERT_TRUE(QFile::link(mine, root.file("link-to-mine")));

    // "exec 3<lock" keeps the lock file open across the exec of the agent copy.
    const auto startAgent = [&](QProcess& process, const QString& folder) {
        // An agent without a folder opens /dev/null instead, so it runs under the right name but
        // holds no lock file.
        const QString lock = folder.isEmpty() ? QStringLiteral("/dev/null")
                                              : folder + "/" + orv::AgentSocketPath::dataFolderLockName;
        // "sh" fills $0, so the lock is $1 and the agent is $2. Since exec replaces the shell, the
        // agent keeps the pid that QProcess knows. It sleeps 60 seconds, long enough for the
        // checks.
        process.start("/bin/sh", {"-c", "exec 3<\"$1\"; exec \"$2\" 60", "sh", lock, agentPath});
        EXPECT_TRUE(process.waitForStarted());
        const auto pid = static_cast<pid_t>(process.processId());
        // Just after the start the pid still belongs to the shell. Waiting until its link names
        // the agent keeps the checks below from running too early.
        EXPECT_TRUE(waitUntil([&] { return orv::AgentProcesses::executableLink(pid) == agentPath; }));
        return pid;
    };
    QProcess mineAgent, theirAgent, lockless;
    const pid_t minePid = startAgent(mineAgent, mine);
    const pid_t theirPid = startAgent(theirAgent, theirs);
    // This one has the right executable but no lock file, and it must appear in none of the lists
    // below.
    startAgent(lockless, {});

    EXPECT_EQ(orv::AgentProcesses::running(agentPath, mine), QList<pid_t>{minePid});
    EXPECT_EQ(orv::AgentProcesses::running(agentPath, root.file("link-to-mine")), QList<pid_t>{minePid});
    EXPECT_EQ(orv::AgentProcesses::running(agentPath, theirs), QList<pid_t>{theirPid});
    // The lock file exists here but no process has it open, so its mere presence does not count. A
    // folder that does not exist gives an empty list as well.
    EXPECT_TRUE(orv::AgentProcesses::running(agentPath, unserved).isEmpty());
    EXPECT_TRUE(orv::AgentProcesses::running(agentPath, root.file("missing")).isEmpty());
    // The whole executable path has to match; the same file name in another folder is not enough.
    EXPECT_TRUE(orv::AgentProcesses::running(root.file("other/OrvennaAgent"), mine).isEmpty());
    for (QProcess* process : {&mineAgent, &theirAgent, &lockless}) {
        // kill only sends the signal. Waiting afterwards makes sure the process is gone before its
        // QProcess and the temporary folder are destroyed.
        process->kill();
        process->waitForFinished();
    }
}

}  // namespace
}  // namespace orvtest
