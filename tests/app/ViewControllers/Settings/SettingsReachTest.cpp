// Settings that reach the program that uses them: a control of the settings window is used,
// config.json holds the new value, and the real consumer acts on it.
// - The refresh interval: the running agent, told of the change over its socket as the application
//   tells it, plans its next attempt (none for "Manually only"); and, with the agent's objects in
//   this process on a clock the test moves, its next sync comes exactly one interval after the last
//   sweep began (none at all when manual).
// - The report cadences: which reports the agent's objects, on that clock, start after a sync; and
//   whether the real agent's sync of the last closed week is followed by that week's report.
// - New data and new reviews: what the real agent, with the account's key in a private keyring and
//   App Store Connect's stand-in, tells a notification server of the test's own after its sync and
//   its first reviews check.
// - The AI backend, model and effort: the command line of the application's one-shot AI run (the
//   stand-in tool logs its arguments); "None" runs nothing.
// - Launch at login, the tray icon and version events: what the real agent, started without the
//   application, does at its start (stays or leaves, looks for a tray, asks the public store for the
//   app's releases).
// - The insight switch and the kinds sheet: what the real agent's review tells a notification server
//   of the test's own on a private session bus.
// - The external-apps switch: whether the real orvenna-mcp, started by the test (a program other than
//   Orvenna), refuses or answers, within one running server.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "Catalog/ReportPeriod.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Database/StartupRepairGate.h"
#include "Services/Storage/AIUsageStore.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/ListingStore.h"
#include "Services/Storage/ReviewsStore.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "agent/AgentFixture.h"
#include "agent/AgentRefreshFollowUps.h"
#include "agent/RefreshScheduler.h"
#include "agent/RefreshSchedulerFakes.h"
#include "agent/Reports/ReportGenerator.h"
#include "app/Common/AgentUnderTest.h"
#include "app/Services/AI/AIConfiguredOneShot.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/ViewControllers/Settings/AgentsSettingsViewController.h"
#include "app/ViewControllers/Settings/ConnectionsSettingsViewController.h"
#include "app/ViewControllers/Settings/GeneralSettingsViewController.h"
#include "app/ViewControllers/Settings/InsightKindsViewController.h"
#include "app/ViewControllers/Settings/InsightsSettingsViewController.h"
#include "app/ViewControllers/Settings/SettingsWindowController.h"
#include "platform/DayMath.h"
#include "platform/KeychainStore.h"
#include "support/CrashReportScript.h"
#include "support/DataStoreTestSupport.h"
#include "support/FakeAITools.h"
#include "support/FakeASCServer.h"
#include "support/FakeNotificationServer.h"
#include "support/KeyringSession.h"
#include "support/ListingBuilders.h"
#include "support/PrivateSessionBus.h"
#include "support/SettingsWorld.h"
#include "utils/UserDefaults.h"

namespace orvtest {
namespace {

void choose(QComboBox* popup, const QString& title) {
    const int index = popup->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    popup->setCurrentIndex(index);
    Q_EMIT popup->activated(index);
}

// The value after `flag` in `arguments`, empty when the flag is absent.
QString valueAfter(const QStringList& arguments, const QString& flag) {
    const qsizetype at = arguments.indexOf(flag);
    return at < 0 || at + 1 >= arguments.size() ? QString() : arguments[at + 1];
}

class SettingsReach : public DataStoreFixture {
protected:
    SettingsReach() {
        orv::AIUsageStore::setCurrentWriter(orv::AIUsageStore::Writer::ui);
        // Both command-line tools are installed, as links to the stand-in.
        QDir().mkpath(home.file(".local/bin"));
        QFile::link(tools.claude(), home.file(".local/bin/claude"));
        QFile::link(tools.codex(), home.file(".local/bin/codex"));
        orv::BinaryResolver::Environment found;
        found.home = home.path();
        found.systemRoot = home.file("system");
        found.shell = QString("");
        found.searchPath = QString("");
        found.onMainThread = [] { return false; };
        found.codexApplicationCopies = {};
        resolver = std::make_unique<orv::BinaryResolver>(found);

        context.installedAIBackends = [this] { return resolver->installedBackends(); };
        context.resolveAIExecutable = [this](orv::AIBackend b) { return resolver->resolve(b); };
        context.aiSignInStatus = [](orv::AIBackend) -> std::optional<orv::AISignIn::Status> {
            orv::AISignIn::Status status;
            status.signedIn = true;
            return status;
        };
        context.discoverModelCatalog = [](orv::AIBackend b,
                                          const QString&) -> std::optional<orv::AIModelCatalog> {
            orv::AIModelCatalog catalog;
            const QString prefix = b == orv::AIBackend::claude ? "claude-" : "gpt-";
            for (const QString& id : {prefix + "a", prefix + "b"}) {
                orv::AIModelChoice choice;
                choice.id = id;
                choice.displayName = "Model " + id;
                catalog.models.append(choice);
            }
            catalog.defaultModelID = prefix + "a";
            catalog.fetchedAt = QDateTime::currentDateTimeUtc();
            return catalog;
        };
        context.aiInstallLookUp = [](orv::AIBackend) { return false; };
        // What the login service does to the setting; the agent reads it at its start.
        context.setLaunchAgentAtLogin = [this](bool on) {
            context.changeSettings([on](orv::SyncSettings& s) { s.launchAgentAtLogin = on; });
        };
        context.mcpServerPath = [] { return std::optional<QString>(bundleDir() + "/orvenna-mcp"); };
    }
    ~SettingsReach() override { orv::AIUsageStore::setCurrentWriter(std::nullopt); }

    orv::SyncSettings onDisk() { return makeStore(orv::DataStore::Program::agent)->settings(); }

    orv::SettingsWindowController& window() {
        if (!m_window) m_window = std::make_unique<orv::SettingsWindowController>(context);
        return *m_window;
    }
    template <class Tab>
    Tab& tab() {
        return orvtest::selectTab<Tab>(window());
    }

    // The arguments of one configured one-shot run from a store of its own over config.json.
    QStringList oneShotArguments() {
        tools.setScenario("call*\n  read-all\n");
        orv::DataStore store(orv::DataStore::Program::application, root.path(), center);
        orv::AIConfiguredOneShot::Environment environment;
        environment.resolver = resolver.get();
        environment.temporaryFolder = scratch.path();
        environment.oneShot.inherited = tools.environment();
        environment.oneShot.home = home.path();
        environment.oneShot.keepAwake = [](const QString&) { return std::shared_ptr<void>(); };
        environment.oneShot.openRouterKey = [] { return std::optional<QString>(); };
        bool answered = false;
        QObject owner;
        orv::AIConfiguredOneShot::runConfigured(
            store, "Reply to: Great app", "review-reply", 60, &owner,
            [&](const std::optional<orv::AIOneShot::Outcome>&) { answered = true; }, environment);
        EXPECT_TRUE(waitUntil([&] { return answered; }, kProcessWait));
        drainEvents();
        return tools.runs().value(0);
    }

    // The agent of this build on the data folder, its services pointed at a closed loopback port and
    // no session bus.
    // A copy of the agent beside the test's socket client under the application's name, which the
    // agent's peer check admits; the agent started from there is told of changes as the application
    // tells it.
    void useOwnBundle() {
        ASSERT_TRUE(QFile::copy(bundleDir() + "/OrvennaAgent", bundle.file("OrvennaAgent")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_AGENT_CALL), bundle.file("Orvenna")));
        agentProgram = bundle.file("OrvennaAgent");
    }
    void tellConfigDidChange() {
        QProcess client;
        client.start(bundle.file("Orvenna"),
                     {orv::AgentSocketPath::socketPath(runtime.file("Orvenna"), root.path()),
                      "configDidChange", "{}"});
        ASSERT_TRUE(client.waitForFinished(kProcessWait));
        ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    }
    void startAgent(const QString& sessionBus = QString()) {
        QProcessEnvironment env =
            agentEnvironment(root.path(), runtime.file("config"), runtime.path(), ascBaseURL);
        env.insert("DBUS_SESSION_BUS_ADDRESS",
                   sessionBus.isEmpty() ? "unix:path=" + runtime.file("no-bus") : sessionBus);
        if (adjustAgentEnvironment) adjustAgentEnvironment(env);
        agent.setProcessEnvironment(env);
        agent.start(agentProgram);
        ASSERT_TRUE(agent.waitForStarted());
    }
    QString agentLog() const { return QString::fromUtf8(read("agentLog.txt")); }
    // Leaves the data folder with the configuration alone and the runtime folder empty, as before the
    // agent's first start.
    void forgetAgentState() {
        for (const QFileInfo& entry :
             QDir(root.path())
                 .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (entry.fileName() == "config.json" || entry.fileName() == "defaults.json") continue;
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
        for (const QFileInfo& entry :
             QDir(runtime.path())
                 .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            entry.isDir() ? QDir(entry.filePath()).removeRecursively() : QFile::remove(entry.filePath());
    }

    FakeAITools tools;
    TempDir home;
    TempDir scratch;
    TempDir runtime;
    TempDir bundle;
    QString agentProgram = bundleDir() + "/OrvennaAgent";
    std::unique_ptr<orv::BinaryResolver> resolver;
    qsw::UserDefaults defaults{root.file("defaults.json")};
    orv::SettingsContext context{app(), center, defaults};
    std::unique_ptr<orv::SettingsWindowController> m_window;
    QProcess agent;
    // The App Store Connect stand-in the agent is given; a closed port when empty.
    QString ascBaseURL;
    // Changes to the agent's environment after the ones above.
    std::function<void(QProcessEnvironment&)> adjustAgentEnvironment;
};

TEST_F(SettingsReach, AIChoicesReachTheOneShotRunsCommandLine) {
    window().show();
    auto& agents = tab<orv::AgentsSettingsViewController>();
    struct Row {
        const char* backend;  // as the popup shows it
        const char* raw;
        const char* model;  // the catalogue's title, and the id the tool must be given
        const char* modelID;
        const char* effort;
        const char* effortRaw;
        // The effort as the tool's command line carries it.
        std::function<bool(const QStringList&)> carriesEffort;
    };
    const QList<Row> rows{
        {"Codex", "codex", "Model gpt-b", "gpt-b", "High", "high",
         [](const QStringList& a) { return a.contains("model_reasoning_effort=\"high\""); }},
        {"Claude Code", "claude", "Model claude-b", "claude-b", "Low", "low",
         [](const QStringList& a) { return valueAfter(a, "--effort") == "low"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.raw);
        choose(agents.popup(), row.backend);
        ASSERT_TRUE(waitUntil([&] { return agents.modelPopup()->findText(row.model) >= 0; }, kProcessWait));
        choose(agents.modelPopup(), row.model);
        choose(agents.effortPopup(), row.effort);

        const orv::SyncSettings saved = onDisk();
        EXPECT_EQ(saved.aiBackend, row.raw);
        EXPECT_EQ(saved.aiModels.value(row.raw), row.modelID);
        EXPECT_EQ(saved.aiReasoningEfforts.value(row.raw), row.effortRaw);

        const QStringList arguments = oneShotArguments();
        ASSERT_FALSE(arguments.isEmpty());
        // Codex runs "exec"; Claude Code prints one answer.
        EXPECT_EQ(arguments.first(), row.raw == QLatin1String("codex") ? "exec" : "--print");
        EXPECT_EQ(valueAfter(arguments, "--model"), row.modelID) << arguments.join(' ').toStdString();
        EXPECT_TRUE(row.carriesEffort(arguments)) << arguments.join(' ').toStdString();
    }

    // "None": the one-shot finds no tool to run.
    choose(agents.popup(), "None");
    EXPECT_EQ(onDisk().aiBackend, "none");
    tools.setScenario("call*\n  read-all\n");
    orv::DataStore store(orv::DataStore::Program::application, root.path(), center);
    orv::AIConfiguredOneShot::Environment environment;
    environment.resolver = resolver.get();
    std::optional<std::optional<orv::AIOneShot::Outcome>> answer;
    QObject owner;
    orv::AIConfiguredOneShot::runConfigured(
        store, "Reply", "review-reply", 60, &owner,
        [&](const std::optional<orv::AIOneShot::Outcome>& outcome) { answer = outcome; }, environment);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, kProcessWait));
    EXPECT_FALSE(answer->has_value());
    EXPECT_TRUE(tools.runs().isEmpty());
}

TEST_F(SettingsReach, GeneralSwitchesDecideWhatTheAgentDoesAtItsStart) {
    auto& general = tab<orv::GeneralSettingsViewController>();
    // Without a display the agent says once why it shows no tray icon, only while it is asked to.
    const QString noTray = "Agent: no display; the menu extra is not shown";
    const QString leaves = "Agent: launch at login is off and the UI is not running; exiting";
    // The public store's version history of the app, asked at the closed port.
    const QString asksVersions = "Version history: unavailable for";
    const orv::Account account = makeAccount("Acme");
    app().addAccount(account);
    app().addApp(makeApp("111", account.id));
    struct Row {
        const char* name;
        std::function<void()> act;
        std::function<bool(const orv::SyncSettings&)> holds;
        bool stays;
        bool triesTheTray;
        bool asksVersionHistory;
    };
    const QList<Row> rows{
        {"as installed", [] {},
         [](const orv::SyncSettings& s) {
             return s.launchAgentAtLogin && s.showMenuExtra && s.autoImportVersionEvents;
         },
         true, true, true},
        {"tray icon off", [&] { general.menuExtraCheckbox()->click(); },
         [](const orv::SyncSettings& s) { return !s.showMenuExtra; }, true, false, true},
        {"version events off", [&] { general.autoVersionEventsCheckbox()->click(); },
         [](const orv::SyncSettings& s) { return !s.autoImportVersionEvents; }, true, false, false},
        {"launch at login off", [&] { general.launchAtLoginCheckbox()->click(); },
         [](const orv::SyncSettings& s) { return !s.launchAgentAtLogin; }, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        EXPECT_TRUE(row.holds(onDisk()));
        QFile::remove(root.file("agentLog.txt"));
        // The version history was asked a moment ago: not due again for a while.
        QDir(root.file("version-events")).removeRecursively();
        startAgent();
        if (row.stays) {
            // The first sweep fails at the closed port; its follow-ups run all the same.
            ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Refresh sweep:"); }, kProcessWait))
                << agentLog().toStdString();
            EXPECT_EQ(agent.state(), QProcess::Running);
            stop(agent);
        } else {
            ASSERT_TRUE(agent.waitForFinished(kProcessWait));
            EXPECT_EQ(agent.exitCode(), 0);
            EXPECT_TRUE(agentLog().contains(leaves)) << agentLog().toStdString();
            EXPECT_FALSE(agentLog().contains("Agent: listening"));
        }
        EXPECT_EQ(agentLog().contains(noTray), row.triesTheTray) << agentLog().toStdString();
        EXPECT_EQ(agentLog().contains(asksVersions), row.asksVersionHistory) << agentLog().toStdString();
    }
}

TEST_F(SettingsReach, TheIntervalReachesTheRunningAgentsNextAttempt) {
    const orv::Account account = makeAccount("Acme");
    app().addAccount(account);
    app().addApp(makeApp("111", account.id));
    auto& general = tab<orv::GeneralSettingsViewController>();
    useOwnBundle();
    startAgent();
    // The start-up pass fails at the closed port and plans the next attempt.
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Refresh sweep:"); }, kProcessWait))
        << agentLog().toStdString();
    const auto nextAttempt = [&] {
        return makeStore(orv::DataStore::Program::agent)->syncState().state("111").nextSyncAttemptAt;
    };
    ASSERT_TRUE(waitUntil([&] { return nextAttempt().has_value(); }, kProcessWait));

    struct Row {
        const char* choice;
        double seconds;
        bool planned;
    };
    for (const Row& row : QList<Row>{{"Manually only", 0, false}, {"Every hour", 3600, true}}) {
        SCOPED_TRACE(row.choice);
        choose(general.intervalPopup(), row.choice);
        EXPECT_EQ(onDisk().refreshIntervalSeconds, row.seconds);
        tellConfigDidChange();
        ASSERT_TRUE(waitUntil([&] { return nextAttempt().has_value() == row.planned; }, kProcessWait))
            << agentLog().toStdString();
        if (row.planned) {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            EXPECT_GT(*nextAttempt(), now.addSecs(-5));
            EXPECT_LE(*nextAttempt(), now.addSecs(3600));
        }
    }
    stop(agent);
}

TEST_F(SettingsReach, TheExternalAppsSwitchDecidesWhatTheRunningMCPServerAnswers) {
    auto& connections = tab<orv::ConnectionsSettingsViewController>();
    ASSERT_FALSE(connections.externalServerCheckbox()->isChecked());
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVENNA_DATA_DIR", root.path());
    env.insert("XDG_CONFIG_HOME", runtime.file("config"));
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    server.setProcessEnvironment(env);
    server.start(bundleDir() + "/orvenna-mcp");
    ASSERT_TRUE(server.waitForStarted());
    // Sends one request and answers its reply.
    const auto ask = [&server](int id) {
        server.write(QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/list"}})
                         .toJson(QJsonDocument::Compact) +
                     "\n");
        EXPECT_TRUE(waitUntil([&] { return server.canReadLine(); }, kProcessWait));
        return QJsonDocument::fromJson(server.readLine()).object();
    };

    const QJsonObject refused = ask(1);
    EXPECT_EQ(refused["error"].toObject()["code"].toInt(), -32001) << QJsonDocument(refused).toJson().data();

    connections.externalServerCheckbox()->click();
    EXPECT_TRUE(onDisk().allowExternalMCP);
    const QJsonObject answered = ask(2);
    EXPECT_FALSE(answered.contains("error")) << QJsonDocument(answered).toJson().data();
    EXPECT_FALSE(answered["result"].toObject()["tools"].toArray().isEmpty());

    connections.externalServerCheckbox()->click();
    EXPECT_FALSE(onDisk().allowExternalMCP);
    EXPECT_EQ(ask(3)["error"].toObject()["code"].toInt(), -32001);
    server.closeWriteChannel();
    EXPECT_TRUE(server.waitForFinished(kProcessWait));
    stop(server);
}

TEST_F(SettingsReach, InsightSwitchAndHiddenKindsDecideWhatTheAgentsReviewTells) {
    PrivateSessionBus bus;
    if (bus.address.isEmpty()) GTEST_SKIP() << "no private D-Bus session bus could be started";
    FakeNotificationServer server(bus.address);
    ASSERT_TRUE(server.isServing());
    const orv::Account account = makeAccount("Acme");
    app().addAccount(account);
    app().addApp(makeApp("111", account.id));
    orv::ListingStore(orv::DataPaths(root.path()))
        .save(listingWithFourFindings("111", QDateTime::currentDateTimeUtc()), "111");

    window().show();
    auto& insights = tab<orv::InsightsSettingsViewController>();
    ASSERT_TRUE(insights.insightCheckbox()->isChecked());
    // Hides one kind in the kinds sheet, by its row.
    const auto hide = [&](const QString& raw) {
        insights.chooseKinds();
        orv::InsightKindsViewController* sheet = insights.kindsSheet();
        ASSERT_TRUE(sheet);
        for (int row = 0; row < sheet->visibleKinds().size(); ++row)
            if (sheet->visibleKinds()[row].kind.rawValue() == raw)
                qobject_cast<QCheckBox*>(sheet->tableView()->cellWidget(row, 0))->click();
        sheet->doneButton()->click();
        drainEvents();
    };
    struct Row {
        const char* name;
        std::function<void()> act;
        std::function<bool(const orv::SyncSettings&)> holds;
        // The bodies the review's notification has; none expected when empty.
        QString bodyEnd;
    };
    const QList<Row> rows{
        {"every kind shown", [] {}, [](const orv::SyncSettings& s) { return s.hiddenInsightKinds.isEmpty(); },
         " — and 3 more."},
        {"two kinds hidden",
         [&] {
             hide("keywordSpaces");
             hide("descriptionShort");
         },
         [](const orv::SyncSettings& s) {
             return s.hiddenInsightKinds.contains("keywordSpaces") &&
                    s.hiddenInsightKinds.contains("descriptionShort");
         },
         " — and 1 more."},
        {"insight notifications off", [&] { insights.insightCheckbox()->click(); },
         [](const orv::SyncSettings& s) { return !s.notifyOnNewInsight; }, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        EXPECT_TRUE(row.holds(onDisk()));
        // A fresh review at the agent's start: nothing recorded about the app yet.
        QFile::remove(root.file("insights/111.json"));
        QFile::remove(root.file("agentLog.txt"));
        server.shown.clear();
        startAgent(bus.address);
        ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Insight review: recorded 4 insight(s)"); },
                              kProcessWait))
            << agentLog().toStdString();
        if (row.bodyEnd.isEmpty()) {
            // The notification would be posted right after the recording.
            QTest::qWait(1500);
            EXPECT_TRUE(server.shown.isEmpty()) << server.bodies().join('\n').toStdString();
        } else {
            ASSERT_TRUE(waitUntil([&] { return !server.shown.isEmpty(); }, kProcessWait))
                << agentLog().toStdString();
            EXPECT_EQ(server.shown.size(), 1);
            EXPECT_TRUE(server.shown.first().body.endsWith(row.bodyEnd))
                << server.shown.first().body.toStdString();
        }
        stop(agent);
    }
}

// The agent's objects in this process, wired as the agent's main() wires them but on a clock the test
// moves: the listener on a real socket, the refresh scheduler (its syncs answered by a stand-in
// engine with the days from 1 January 2025 through `syncedDays`) and the report generator (its AI
// runs recorded and answered at once).
class InProcessAgent {
public:
    InProcessAgent(const QString& dataFolder, const QString& socketPath, const QDateTime& start,
                   const QString& workFolder, int syncedDays)
        : clock(start), store(orv::DataStore::Program::agent, dataFolder, center) {
        sync.answer = FakeSyncRunner::succeed(syncedDays);
        orv::ReportGenerator::Environment environment;
        environment.tools.installedBackends = [] { return QList<orv::AIBackend>{orv::AIBackend::claude}; };
        environment.tools.resolve = [](orv::AIBackend) { return std::optional<QString>("/usr/bin/true"); };
        environment.tools.runAI = [this](orv::AIOneShot::Request request, QObject* context,
                                         std::function<void(orv::AIOneShot::Outcome)> done) {
            reportRuns.append(request);
            const QString answer =
                QString::fromUtf8("A steady stretch.\n\n# App 111 \u2014 Report\n\n## Summary\n\nSteady.\n");
            qsw::mainAsync(context, [done, answer] { done(orv::AIOneShot::Outcome{answer, {}, {}}); });
        };
        environment.mcpServer = [] { return std::optional<QString>(); };
        environment.temporaryFolder = workFolder;
        m_reports = std::make_unique<orv::ReportGenerator>(store, clock, std::move(environment));
        m_followUps = std::make_unique<orv::AgentRefreshFollowUps>(
            orv::AgentRefreshFollowUps::Parts{nullptr, nullptr, nullptr, nullptr, nullptr, m_reports.get()});
        orv::RefreshScheduler::Options refreshOptions;
        refreshOptions.sync = &sync;
        refreshOptions.followUps = m_followUps.get();
        refreshOptions.clock = &clock;
        scheduler = std::make_unique<orv::RefreshScheduler>(store, center, std::move(refreshOptions));
        m_backends.setRefreshScheduler(scheduler.get());

        m_delegate = std::make_unique<orv::AgentDelegate>(store, center, m_backends, m_gate,
                                                          inProcessAgentOptions(socketPath));
    }
    ~InProcessAgent() {
        m_delegate.reset();
        m_backends.setRefreshScheduler(nullptr);
        scheduler.reset();
    }
    InProcessAgent(const InProcessAgent&) = delete;
    InProcessAgent& operator=(const InProcessAgent&) = delete;

    // The start-up sequence, through the end of the launch scan.
    bool start() {
        return m_delegate->start() &&
               waitUntil([&] { return !m_delegate->discovery().isScanning() && m_gate.isFinished(); });
    }
    // Moves the clock on by `seconds` and waits until no sync runs.
    void advance(double seconds) {
        clock.advance(seconds);
        // A sweep and its follow-ups (the review, reports) can take long on a loaded machine.
        EXPECT_TRUE(waitUntil(
            [&] {
                clock.advance(0);
                return scheduler->syncingAppIDs().isEmpty();
            },
            kProcessWait))
            << "a sync was still running";
    }

    ManualClock clock;
    // The agent's own: what the application posts reaches it only through the socket.
    orv::NotificationCenter center;
    orv::DataStore store;
    FakeSyncRunner sync;
    QList<orv::AIOneShot::Request> reportRuns;
    std::unique_ptr<orv::RefreshScheduler> scheduler;

private:
    orv::AgentBackends m_backends;
    orv::StartupRepairGate m_gate;
    std::unique_ptr<orv::ReportGenerator> m_reports;
    std::unique_ptr<orv::AgentRefreshFollowUps> m_followUps;
    std::unique_ptr<orv::AgentDelegate> m_delegate;
};

// Settings that reach the agent's schedules, with the agent's objects in this process on a clock the
// test moves.
class SettingsReachOnAClock : public SettingsReach {
protected:
    SettingsReachOnAClock() {
        const orv::Account account = makeAccount("Acme");
        app().addAccount(account);
        app().addApp(makeApp("111", account.id));
    }
    // The app's history already asked for: a refresh goes straight to its sync.
    void historyRequested() {
        write("sync-state/111.json",
              R"({"schemaVersion":1,"integrationErrors":{},"backfillRequestedAt":"2024-12-01T00:00:00Z"})");
    }
    std::unique_ptr<InProcessAgent> startAgentObjects(const QDateTime& start, int syncedDays) {
        auto agent = std::make_unique<InProcessAgent>(root.path(), runtime.file("agent.sock"), start,
                                                      scratch.path(), syncedDays);
        EXPECT_TRUE(agent->start());
        return agent;
    }

    // Wednesday 5 February 2025, noon UTC.
    const QDateTime wednesday{QDate(2025, 2, 5), QTime(12, 0), Qt::UTC};
};

TEST_F(SettingsReachOnAClock, TheIntervalDecidesWhenTheAgentsNextSyncRuns) {
    const auto iso = [](const std::optional<QDateTime>& at) {
        return at ? at->toString(Qt::ISODateWithMs).toStdString() : std::string("none");
    };
    historyRequested();
    std::unique_ptr<InProcessAgent> agent = startAgentObjects(wednesday, 3);
    ASSERT_TRUE(agent);
    // The application's own client over the socket: it tells the agent when config.json changed.
    orv::AgentClient::Environment clientEnvironment;
    clientEnvironment.socketPath = runtime.file("agent.sock");
    clientEnvironment.agentCheck = [](const orv::PeerCredentials&) { return true; };
    orv::AgentClient client(app(), center, clientEnvironment);
    client.start();
    ASSERT_TRUE(waitUntil(
        [&] { return client.availability().kind() == orv::AgentClient::Availability::Kind::connected; }));
    // The catch-up pass after the start syncs the app, which has no metrics yet.
    agent->advance(orv::RefreshScheduler::startupPassDelay);
    ASSERT_EQ(agent->sync.requests.size(), 1);

    auto& general = tab<orv::GeneralSettingsViewController>();
    struct Row {
        const char* choice;
        double seconds;
    };
    for (const Row& row : QList<Row>{{"Every hour", 3600}, {"Once a day", 86400}, {"Manually only", 0}}) {
        SCOPED_TRACE(row.choice);
        choose(general.intervalPopup(), row.choice);
        EXPECT_EQ(onDisk().refreshIntervalSeconds, row.seconds);
        ASSERT_TRUE(waitUntil([&] { return agent->store.settings().refreshIntervalSeconds == row.seconds; }))
            << "the agent was not told";
        const qsizetype before = agent->sync.requests.size();
        if (row.seconds <= 0) {
            EXPECT_FALSE(agent->scheduler->isTimerArmed());
            agent->advance(7 * 86400);
            EXPECT_EQ(agent->sync.requests.size(), before);
            continue;
        }
        // Due one interval after the last sweep began: not a second sooner, then at once; the sweep
        // counts the next interval from its own start.
        const QDateTime due = agent->scheduler->lastRefreshAt().addSecs(qint64(row.seconds));
        ASSERT_EQ(iso(agent->scheduler->timerFireDate()), iso(due));
        agent->advance(double(agent->clock.now().msecsTo(due)) / 1000.0 - 1);
        EXPECT_EQ(agent->sync.requests.size(), before);
        agent->advance(1);
        EXPECT_EQ(agent->sync.requests.size(), before + 1);
        EXPECT_EQ(iso(agent->scheduler->lastRefreshAt()), iso(due));
        // The timer is armed again once the sweep has ended, which its sync's worker reports later.
        ASSERT_TRUE(waitUntil([&] { return agent->scheduler->timerFireDate().has_value(); }));
        EXPECT_EQ(iso(agent->scheduler->timerFireDate()), iso(due.addSecs(qint64(row.seconds))));
    }
}

TEST_F(SettingsReachOnAClock, ReportCadencesDecideWhichReportsFollowTheAgentsSync) {
    auto& insights = tab<orv::InsightsSettingsViewController>();
    const auto setChecked = [](QCheckBox* box, bool on) {
        if (box->isChecked() != on) box->click();
    };
    // On the Wednesday the week of 27 January and the month of January are closed and every one of
    // their days synced; 2024 has no day at all, so its annual report is never due.
    const QString status = "reports/111/.status-%1.json";
    struct Row {
        const char* name;
        bool weekly;
        bool monthly;
    };
    const QList<Row> rows{
        {"both on", true, true},
        {"weekly off", false, true},
        {"monthly off", true, false},
        {"both off", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setChecked(insights.weeklyCheckbox(), row.weekly);
        setChecked(insights.monthlyCheckbox(), row.monthly);
        const orv::SyncSettings saved = onDisk();
        EXPECT_EQ(saved.weeklyReports, row.weekly);
        EXPECT_EQ(saved.monthlyReports, row.monthly);
        EXPECT_TRUE(saved.annualReports);

        // A fresh agent on a folder without reports, synced by its catch-up pass.
        forgetAgentState();
        historyRequested();
        std::unique_ptr<InProcessAgent> agent = startAgentObjects(wednesday, 35);
        ASSERT_TRUE(agent);
        agent->advance(orv::RefreshScheduler::startupPassDelay);
        ASSERT_EQ(agent->sync.requests.size(), 1);
        const int expected = int(row.weekly) + int(row.monthly);
        // Each report run ends with its status; the runs go one after another.
        const auto written = [&] {
            agent->clock.advance(0);
            int count = 0;
            for (const char* cadence : {"weekly", "monthly", "annual"})
                count += QFileInfo::exists(path(status.arg(cadence)));
            return count;
        };
        ASSERT_TRUE(waitUntil([&] { return written() == expected; })) << log().toStdString();
        // Nothing more follows: a report of a cadence switched off would be written within moments.
        QTest::qWait(500);
        EXPECT_EQ(written(), expected);
        EXPECT_EQ(agent->reportRuns.size(), expected);
        EXPECT_EQ(QFileInfo::exists(path(status.arg("weekly"))), row.weekly);
        EXPECT_EQ(QFileInfo::exists(path(status.arg("monthly"))), row.monthly);
    }
}

constexpr const char* keyringFlag = "ORV_SETTINGS_REACH_KEYRING_SESSION";

// App "111" of an account whose key is in the keyring (inside a keyring session only).
void trackAppWithKey(orv::DataStore& store) {
    orv::Account account = makeAccount("Acme");
    account.issuerId = "69a6de7e-1234-47e3-e053-5b8c7c11a4d1";  // signs a token the stand-in takes
    store.addAccount(account);
    store.addApp(makeApp("111", account.id));
    orv::KeychainStore::apiKeys().set(makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(account.id));
}

// App Store Connect with one day of crashes for app "111" (its history already asked for) and, among
// its reviews, the one `known` and a newer one.
void scriptNewDayAndReview(FakeASCServer& asc, const orv::CustomerReview& known) {
    const QDate today = QDateTime::currentDateTimeUtc().date();
    asc.set("POST", "/v1/analyticsReportRequests", FakeASCServer::error(409, "STATE_ERROR"));
    scriptCrashReport(asc, "111",
                      {{"inst-a", today.addDays(-1).toString(Qt::ISODate),
                        today.addDays(-2).toString(Qt::ISODate) + "\tiPhone\t3\t1\n"}});
    const auto resource = FakeASCServer::resource;
    const auto review = [&](const QString& id, int rating, const QString& title, const QString& text,
                            const QDateTime& created) {
        return resource("customerReviews", id,
                        {{"rating", rating},
                         {"title", title},
                         {"body", text},
                         {"reviewerNickname", "baker"},
                         {"territory", "USA"},
                         {"createdDate", created.toString(Qt::ISODate)}});
    };
    asc.set("GET", "/v1/apps/111/customerReviews",
            FakeASCServer::json(
                200, FakeASCServer::page(
                         {review("rev-new", 2, "Lost my timers", "The update lost all my saved timers.",
                                 QDateTime::currentDateTimeUtc().addSecs(-60)),
                          review(known.id, int(known.rating), known.title.value_or(QString()),
                                 known.body.value_or(QString()), known.createdDate)})));
}

// Runs inside the private keyring session the next test starts (the agent reads the account's key
// there, and the test's notification server answers on that session's bus); skipped on its own. The
// two switches of the General tab, each on in one row and off in the other: the agent started on the
// configuration syncs a new day and, at its first reviews check, finds one new review.
TEST_F(SettingsReach, InnerNewDataAndReviewSwitches) {
    if (!KeyringSession::inside(keyringFlag)) GTEST_SKIP() << "runs inside a private session";
    FakeNotificationServer server(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_TRUE(server.isServing());
    trackAppWithKey(app());
    orv::CustomerReview known;
    known.id = "rev-old";
    known.rating = 5;
    known.title = "Lovely";
    known.body = "Does what it says.";
    known.createdDate = QDateTime::currentDateTimeUtc().addDays(-3);
    FakeASCServer asc;
    scriptNewDayAndReview(asc, known);
    ascBaseURL = asc.baseURL().toString();

    auto& general = tab<orv::GeneralSettingsViewController>();
    ASSERT_TRUE(general.notifyCheckbox()->isChecked());
    ASSERT_TRUE(general.notifyReviewsCheckbox()->isChecked());
    const QString newData = "Your first analytics are ready.";
    const QString newReview = QString::fromUtf8(
        "New review\n\u2605\u2605\u2606\u2606\u2606 \u201cLost my timers\u201d\nThe update lost all my saved "
        "timers.");
    struct Row {
        const char* name;
        std::function<void()> act;
        bool data;
        bool reviews;
    };
    const QList<Row> rows{
        {"new reviews off", [&] { general.notifyReviewsCheckbox()->click(); }, true, false},
        {"new data off, new reviews on",
         [&] {
             general.notifyReviewsCheckbox()->click();
             general.notifyCheckbox()->click();
         },
         false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        const orv::SyncSettings saved = onDisk();
        EXPECT_EQ(saved.notifyOnNewData, row.data);
        EXPECT_EQ(saved.notifyOnNewReviews, row.reviews);
        // The agent's first day: no metrics yet, the one known review read before.
        forgetAgentState();
        orv::ReviewsSnapshot before;
        before.appID = "111";
        before.fetchedAt = QDateTime::currentDateTimeUtc().addDays(-1);
        before.fullReadAt = before.fetchedAt;
        before.reviews = {known};
        orv::ReviewsStore(orv::DataPaths(root.path())).save(before, "111");
        server.shown.clear();

        startAgent(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        // The sync at the start, then the first reviews check a minute later.
        ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Refresh: completed app-"); }, kProcessWait))
            << agentLog().toStdString();
        ASSERT_TRUE(
            waitUntil([&] { return agentLog().contains("Reviews: 1 new for app-"); }, 2 * kProcessWait))
            << agentLog().toStdString();
        const auto posted = [&](const QString& body) { return server.bodies().contains(body); };
        if (row.data) {
            EXPECT_TRUE(waitUntil([&] { return posted(newData); }, kProcessWait));
        }
        if (row.reviews) {
            EXPECT_TRUE(waitUntil([&] { return posted(newReview); }, kProcessWait));
        }
        // A notification would have been posted right after its log line.
        QTest::qWait(1500);
        EXPECT_EQ(posted(newData), row.data) << server.bodies().join("\n---\n").toStdString();
        EXPECT_EQ(posted(newReview), row.reviews) << server.bodies().join("\n---\n").toStdString();
        for (const FakeNotificationServer::Shown& shown : server.shown)
            if (shown.body == newData || shown.body == newReview) {
                EXPECT_EQ(shown.summary, "App 111");
            }
        stop(agent);
    }
}

// Runs inside the private keyring session as well. The weekly switch in the shipped agent: its sync
// brings every day of the last closed week, after which the agent has the user's AI tool (the
// stand-in, the only "claude" it finds) write that week's report while the switch is on, and asks the
// tool nothing while it is off. Monthly reports stay off here: whether last month's report is due
// depends on today's date.
TEST_F(SettingsReach, InnerWeeklyReportSwitch) {
    if (!KeyringSession::inside(keyringFlag)) GTEST_SKIP() << "runs inside a private session";
    trackAppWithKey(app());
    context.changeSettings([](orv::SyncSettings& s) { s.aiBackend = "claude"; });
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const orv::ReportPeriod week =
        orv::ReportPeriod::lastComplete(orv::ReportCadence::weekly, today.toString(Qt::ISODate));
    QString rows;
    for (const QString& day : orv::DayMath::days(week.start, today.addDays(-1).toString(Qt::ISODate)))
        rows += day + "\tiPhone\t3\t1\n";
    FakeASCServer asc;
    asc.set("POST", "/v1/analyticsReportRequests", FakeASCServer::error(409, "STATE_ERROR"));
    scriptCrashReport(asc, "111", {{"inst-a", today.toString(Qt::ISODate), rows}});
    ascBaseURL = asc.baseURL().toString();
    adjustAgentEnvironment = [&](QProcessEnvironment& env) {
        env = tools.environment(env);
        env.insert("HOME", home.path());
    };

    // The tool's one answer; the stand-in reads its escapes, so the JSON text's own are doubled.
    const QJsonObject result{
        {"type", "result"},
        {"is_error", false},
        {"result", "A steady week.\n\n# App 111 \u2014 Weekly Report\n\n## Summary\n\nSteady.\n"}};
    QString answer = QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
    answer.replace("\\", "\\\\");
    const QString scenario = "call\n read-all\n out " + answer + "\n";

    auto& insights = tab<orv::InsightsSettingsViewController>();
    if (insights.monthlyCheckbox()->isChecked()) insights.monthlyCheckbox()->click();
    const QString status = "reports/111/.status-weekly.json";
    for (const bool weekly : {true, false}) {
        SCOPED_TRACE(weekly ? "weekly on" : "weekly off");
        if (insights.weeklyCheckbox()->isChecked() != weekly) insights.weeklyCheckbox()->click();
        EXPECT_EQ(onDisk().weeklyReports, weekly);
        EXPECT_FALSE(onDisk().monthlyReports);
        forgetAgentState();
        tools.setScenario(scenario);
        startAgent(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        // The due reports are started as the sync ends, before its last log line.
        ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Refresh: completed app-"); }, kProcessWait))
            << agentLog().toStdString();
        if (weekly) {
            ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path(status)); }, kProcessWait))
                << agentLog().toStdString();
            ASSERT_EQ(tools.runs().size(), 1);
            EXPECT_TRUE(tools.stdinLines().join('\n').contains(week.start)) << "the prompt names the week";
            EXPECT_TRUE(QFileInfo::exists(path("reports/111/weeklyReport_" + week.end + ".md")))
                << agentLog().toStdString();
        } else {
            // The run would have begun within moments.
            QTest::qWait(3000);
            EXPECT_TRUE(tools.runs().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(path(status)));
        }
        stop(agent);
    }
}

TEST(SettingsReachSession, NewDataAndReviewSwitchesDecideWhatTheAgentsSyncTells) {
    if (KeyringSession::inside(keyringFlag)) GTEST_SKIP();
    KeyringSession::run(keyringFlag, {QStringLiteral("SettingsReach.InnerNewDataAndReviewSwitches")}, 420000);
}

TEST(SettingsReachSession, TheWeeklySwitchDecidesWhetherTheAgentsSyncIsFollowedByAReport) {
    if (KeyringSession::inside(keyringFlag)) GTEST_SKIP();
    KeyringSession::run(keyringFlag, {QStringLiteral("SettingsReach.InnerWeeklyReportSwitch")}, 300000);
}

}  // namespace
}  // namespace orvtest
