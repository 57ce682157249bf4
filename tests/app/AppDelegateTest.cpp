// The application delegate on the offscreen platform with recording fakes: the start-up order and
// its conditions, deep links, the menus and their shortcuts, the toolbar's validation, the
// available-apps prompt, and the main windows' commands and size guard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "Services/Storage/DataStore.h"
#include "app/AppDelegate.h"
#include "app/Common/ShellTestSupport.h"
#include "app/FakeMainContent.h"
#include "app/SecondaryWindows.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Agent/AgentServiceManager.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Shell/LaunchStatusLog.h"
#include "app/ViewControllers/Feedback/FeedbackWindowController.h"
#include "app/ViewControllers/Onboarding/OnboardingViewController.h"
#include "app/ViewControllers/Reports/ReportWindowController.h"
#include "app/ViewControllers/Settings/AccountsViewController.h"
#include "app/ViewControllers/Settings/SettingsContext.h"
#include "app/ViewControllers/Settings/SettingsWindowController.h"
#include "app/ViewControllers/Shell/HelpWindowController.h"
#include "app/ViewControllers/Shell/ReleaseNotesWindowController.h"
#include "app/Views/Common/MarkdownPageView.h"
#include "app/Views/Common/SecondaryWindow.h"
#include "platform/AppEnvironment.h"
#include "support/DataStoreTestSupport.h"
#include "support/LogCapture.h"
#include "support/fixture/FixtureWriter.h"
#include "utils/Bundle.h"
#include "utils/UserDefaults.h"

namespace orvtest {
namespace {

using orv::AppDelegate;

// Stands in for the analytics back end and keeps the order of the signals sent. Tests that read
// `sent` call analytics->configure() between make() and launch(), so signals raised during the
// launch can be checked too.
class SignalSink : public orv::UsageSignalSink {
public:
    void configure(const QString&, const QString&) override {}
    void send(const QString& name, const QMap<QString, QString>& parameters, std::optional<double>) override {
        // Folds the `via` parameter into the name so that one string can be compared: Demo.added
        // with via=menu becomes "Demo.added:menu", while a signal without it stays bare, as
        // "Onboarding.started" does. Other parameters and the number are dropped.
        sent << name + (parameters.contains("via") ? ":" + parameters.value("via") : QString());
    }
    QStringList sent;
};

// Holds the services the delegate borrows and records what it asks of them. A test tracks its
// apps, fills in the hooks it cares about, then calls make() and launch() in that order; before
// make() there is no delegate, client or agent service. The hooks append to `steps`, so one list
// shows the order across them all.
class ShellTest : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so the folder, the notification center
    // and the account are ready for the store. The agent file is written because make() hands its
    // path to the login service environment.
    ShellTest() {
        store = std::make_unique<orv::DataStore>(orv::DataStore::Program::application, data.path(), center);
        store->addAccount(account);
        writeFile(agentPath, "agent");
    }
    // The delegate goes first, then its leftover windows, and only after this body the members
    // they were built on. deleteLater() merely queues a deletion, so the events are drained here
    // while the store, client and analytics still exist.
    ~ShellTest() override {
        delegate.reset();
        // Queuing the deletions keeps the pointers in this list valid for the whole loop, even
        // where deleting one widget would take another with it.
        for (QWidget* widget : QApplication::topLevelWidgets()) widget->deleteLater();
        drainEvents();
    }

    // Adds the app under the fixture's own account. It can also be called after launch, as the
    // demo test does from its installDemoApp hook, and it touches the store alone, not the
    // delegate.
    void track(const char* id, bool demo = false) {
        orv::TrackedApp app = makeApp(id, account.id);
        if (demo) app.isDemo = true;
        store->addApp(app);
    }

    // Builds the delegate; `extensions` gets recording defaults for every hook it leaves empty.
    // `fill` gets the extensions once the services exist (the windows of main()).
    void make(orv::ShellExtensions extensions = {}, QStringList arguments = {"Orvenna"},
              const std::function<void(orv::ShellExtensions&)>& fill = {}) {
        // The raw pointer is taken before the fake is moved away. From then on the agent service's
        // environment owns it, so `loginService` is for looking only and is good for as long as
        // `agentService` keeps the fake.
        auto fake = std::make_unique<FakeLoginAgentService>();
        loginService = fake.get();
        agentService = std::make_unique<orv::AgentServiceManager>(
            *store, loginAgentEnvironment(std::move(fake), defaults, agentPath));
        // A ScriptedAgent made on the same "agent.sock" path is what this client talks to. Tests
        // that make none, or have not yet told it to listen, run with no agent behind the socket.
        client = std::make_unique<orv::AgentClient>(*store, center,
                                                    scriptedAgentClient(runtime.file("agent.sock"), clock));

        orv::Analytics::Environment analyticsEnvironment;
        // Passed by address, as are the defaults. Both members are declared before `analytics` and
        // are therefore destroyed after it.
        analyticsEnvironment.sink = &sink;
        analyticsEnvironment.defaults = &defaults;
        analytics = std::make_unique<orv::Analytics>(*store, center, analyticsEnvironment);
        // Runs after the agent service, client and analytics are built and before the empty hooks
        // are looked for, so what it installs is kept rather than replaced by a recorder. The
        // status log and the delegate do not exist yet at this point.
        if (fill) fill(extensions);
        statusLog = std::make_unique<orv::LaunchStatusLog>(
            *store,
            [this](const QString& line) {
                // Adds one entry per line, not per report: a launch with one tracked app writes
                // three lines and so three "statusLog" steps.
                steps << "statusLog";
                statusLines << line;
            },
            // Read when the report starts, on the main thread.
            [this] {
                // Copies the paint flag at the moment the report asks for the time, which is the
                // test's evidence of when the report began. Checking the flag later would only say
                // that a paint had happened by then.
                statusLogStartedAfterPaint = windowPainted;
                return QDateTime::currentDateTimeUtc();
            });

        // Makes a hook that appends one fixed name. The inner lambda keeps just the pointer, which
        // is fine for string literals but not for text built on the fly.
        const auto record = [this](const char* step) { return [this, step] { steps << step; }; };
        // The default answers yes inside the call, so the launch carries on without returning to
        // the event loop. A test that wants a refusal supplies its own hook.
        if (!extensions.checkInstallLocation)
            extensions.checkInstallLocation = [this](std::function<void(bool)> proceed) {
                steps << "installLocation";
                proceed(true);
            };
        if (!extensions.refreshDemoAppName) extensions.refreshDemoAppName = record("demoName");
        if (!extensions.recheckAccountKeys) extensions.recheckAccountKeys = record("recheckKeys");
        if (!extensions.migrateSettingsToConfig)
            extensions.migrateSettingsToConfig = [this](orv::DataStore&) { steps << "migrateSettings"; };
        if (!extensions.migrateTimelineColumnsAtLaunch)
            extensions.migrateTimelineColumnsAtLaunch = [this](orv::DataStore&) {
                steps << "timelineColumns";
            };
        if (!extensions.startErrorCards) extensions.startErrorCards = record("errorCards");
        if (!extensions.startUpdater) extensions.startUpdater = record("updater");
        if (!extensions.refreshAppIcons)
            extensions.refreshAppIcons = [this](const QList<orv::TrackedApp>& apps) {
                // The count of apps goes into the step, so asking for two apps' icons would record
                // "icons:2". The flag beside it is overwritten by later requests and holds the
                // latest answer.
                steps << QStringLiteral("icons:%1").arg(apps.size());
                iconsAskedAfterPaint = windowPainted;
            };
        // Set without checking for an existing hook, so a test cannot supply its own content this
        // way. Each new main window appends one entry to `contents`, which makes index 0 the first
        // window's and index 1 the second's. The window side owns the object; the pointer here is
        // not removed when it is destroyed.
        extensions.makeMainContent = [this] {
            steps << "mainContent";
            auto content = std::make_unique<FakeMainContent>();
            content->apps = store->storedApps();
            contents.push_back(content.get());
            return content;
        };

        // Replaces what would reach outside the test: quitting is recorded instead of ending the
        // process, links are collected instead of opened, and the scheme is not registered.
        // `active` is read at each call, so a test can change it after make().
        AppDelegate::Environment environment;
        environment.arguments = arguments;
        environment.applicationIsActive = [this] { return active; };
        environment.openURL = [this](const QUrl& url) { opened << url; };
        environment.quit = [this] { steps << "quit"; };
        environment.registerURLScheme = [this] { steps << "urlScheme"; };
        // The services are passed by reference, so those members must stay in place while the
        // delegate lives. Replacing the store, as the fixture-data test does, has to happen before
        // make().
        delegate = std::make_unique<AppDelegate>(
            AppDelegate::Services{*store, center, *client, *agentService, *analytics, defaults, *statusLog},
            std::move(extensions), std::move(environment));
    }

    // Also runs what the start-up sequence queued. A test that must see the state between the two,
    // such as the start-up order test, calls the delegate directly and drains the events itself.
    void launch() {
        delegate->applicationDidFinishLaunching();
        drainEvents();
    }

    // Dereferences without a check, so it needs a launch that got as far as making the main
    // window. After a refused install location there is no context to return.
    orv::MainWindowContext& primary() { return *delegate->primaryContext(); }
    // at() throws on a bad index, so asking for a window that was never made fails the test
    // instead of reading past the end.
    FakeMainContent& content(int index = 0) { return *contents.at(index); }
    // Titles are compared without their mnemonic marks, so "&File" is found as "File". The result
    // is null when no title matches.
    QMenu* menu(orv::MainWindow& window, const QString& title) {
        for (QAction* action : window.menuBar()->actions())
            if (action->text().remove('&') == title) return action->menu();
        return nullptr;
    }
    // The alert on screen, if any.
    static QMessageBox* shownAlert() {
        // Searches all widgets rather than only top-level ones or the active window, so a box
        // owned by a main window is found. The visibility test passes over a box that was answered
        // but not yet deleted. With two boxes showing, which one is returned is not fixed, so
        // tests answer one before raising the next.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
        return nullptr;
    }
    // Separators become "-", so a comparison covers the grouping of a menu as well as its order.
    static QStringList itemTitles(QMenu* menu) {
        QStringList titles;
        for (QAction* action : menu->actions()) titles << (action->isSeparator() ? "-" : action->text());
        return titles;
    }

    TempDir data;
    TempDir runtime;
    // Must stay above `agentPath` and `defaults`, whose initialisers ask it for file paths;
    // members are initialised in the order of declaration.
    TempDir folder;
    QString agentPath = folder.file("OrvennaAgent");
    LogCapture log;
    qsw::UserDefaults defaults{folder.file("defaults.json")};
    orv::NotificationCenter center;
    std::unique_ptr<orv::DataStore> store;
    orv::Account account = makeAccount("A");
    ManualTaskClock clock;
    // Null until make() runs.
    FakeLoginAgentService* loginService = nullptr;
    std::unique_ptr<orv::AgentServiceManager> agentService;
    std::unique_ptr<orv::AgentClient> client;
    SignalSink sink;
    std::unique_ptr<orv::Analytics> analytics;
    std::unique_ptr<orv::LaunchStatusLog> statusLog;
    bool windowPainted = false;
    // Empty means the report has not started, which a plain bool could not tell apart from a
    // report that started too early.
    std::optional<bool> statusLogStartedAfterPaint;
    std::optional<bool> iconsAskedAfterPaint;
    QStringList statusLines;
    QStringList steps;
    std::vector<FakeMainContent*> contents;
    bool active = true;
    QList<QUrl> opened;
    // Declared last so that it would also be destroyed first; it refers to nearly everything
    // above.
    std::unique_ptr<AppDelegate> delegate;
};

// Notes that some widget has painted.
class PaintWatch : public QObject {
public:
    // A filter on the application object sees the events of all widgets in its thread, so the
    // watch needs no window to exist yet. It does need the QApplication.
    explicit PaintWatch(bool& painted) : m_painted(painted) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only paint events addressed to a widget count; those sent to the underlying QWindow do
        // not. The flag is set and never cleared, so it reads "has painted at least once".
        if (event->type() == QEvent::Paint && watched->isWidgetType()) m_painted = true;
        // False lets the event travel on. Returning true here would swallow the paint and the
        // windows would never draw.
        return false;
    }

private:
    // Refers to the caller's flag, which must outlive the watch.
    bool& m_painted;
};

// Checks three stages in turn: what ran inside the launch call, what was queued behind it, and
// what waited for the first paint.
TEST_F(ShellTest, StartUpRunsItsStepsInOrderAndStartsTheAgentAfterwards) {
    track("111");
    make();
    // Installed before the launch so that the first paint cannot slip by unseen.
    const PaintWatch paints(windowPainted);
    delegate->applicationDidFinishLaunching();
    // The launch's health report reads the apps' files only once the window has painted.
    EXPECT_FALSE(statusLogStartedAfterPaint.has_value());
    // What runs inside the sequence, then what it queued: the key recheck, the agent and the link
    // handler's registration; the icons are asked for, and the status lines come back from the pool,
    // once the window has painted.
    EXPECT_EQ(steps, QStringList({"installLocation", "demoName", "migrateSettings", "timelineColumns",
                                  "errorCards", "mainContent", "updater"}));
    EXPECT_EQ(content().calls, QStringList{"restoreTabs"});
    EXPECT_TRUE(delegate->didFinishLaunching());
    EXPECT_FALSE(delegate->isOnboardingPending());
    EXPECT_EQ(loginService->calls, QStringList());
    EXPECT_TRUE(primary().window->isVisible());
    drainEvents();
    // The first seven steps, indices 0 to 6, were checked above; the two queued ones follow at 7
    // and 8.
    EXPECT_EQ(steps.mid(7, 2), QStringList({"recheckKeys", "urlScheme"}));
    EXPECT_EQ(loginService->calls, QStringList{"register"});
    EXPECT_TRUE(delegate->didStartAgentClient());
    EXPECT_FALSE(delegate->isAgentStartupPending());
    // The lines arrive from another thread, so the test waits for them instead of reading them
    // after one drain.
    ASSERT_TRUE(waitUntil([&] { return statusLines.size() == 3; }));
    EXPECT_EQ(statusLines.first(), "APP-STATUS launch: 1 tracked app(s)");
    EXPECT_EQ(statusLogStartedAfterPaint, std::optional(true));
    // Index 9 comes straight after the two queued steps, so the icons are also requested ahead of
    // the first status line.
    EXPECT_EQ(steps.value(9), "icons:1");
    EXPECT_EQ(iconsAskedAfterPaint, std::optional(true));
    // A second start while the client runs does nothing unless forced.
    delegate->startAgent(false);
    // The generation counts starts: still 1 means the unforced call was turned away.
    EXPECT_EQ(delegate->agentStartupGeneration(), 1);
}

TEST_F(ShellTest, OnboardingWaitsForItsWindowAndMarksTheReleaseNotesSeen) {
    // Adds nothing to its base. The test itself emits finished() where a user would work through
    // the pages.
    struct Window : orv::OnboardingWindowController {};
    Window* onboarding = nullptr;
    orv::ShellExtensions extensions;
    extensions.releaseNotesVersion = [] { return std::optional<QString>("1.4"); };
    extensions.makeOnboardingWindow = [&] {
        auto window = std::make_unique<Window>();
        // Ownership leaves with the returned pointer, so the test keeps a plain one to inspect the
        // window and to end the onboarding.
        onboarding = window.get();
        return window;
    };
    track("111");  // tracked apps, but the argument asks for onboarding
    make(extensions, {"Orvenna", "-showOnboarding"});
    analytics->configure();
    launch();
    ASSERT_NE(onboarding, nullptr);
    EXPECT_TRUE(delegate->isOnboardingPending());
    EXPECT_TRUE(onboarding->isVisible());
    EXPECT_FALSE(primary().window->isVisible());
    EXPECT_EQ(defaults.string(AppDelegate::releaseNotesSeenKey), "1.4");
    EXPECT_TRUE(sink.sent.contains("Onboarding.started"));
    // Window commands wait; Settings brings the onboarding window forward instead.
    delegate->validateMenuItems();
    EXPECT_FALSE(delegate->command("newWindow")->isEnabled());
    // Calls the handler directly, past the disabled command, to show that the handler refuses by
    // itself too. One context means that no window was added.
    delegate->newWindowAction();
    EXPECT_EQ(delegate->mainWindowContexts().size(), 1);

    Q_EMIT onboarding->finished();
    drainEvents();
    EXPECT_FALSE(delegate->isOnboardingActive());
    EXPECT_FALSE(delegate->needsInitialWindowFit());
    EXPECT_TRUE(primary().window->isVisible());
    EXPECT_TRUE(delegate->command("newWindow")->isEnabled());
    analytics->send(orv::Analytics::Signal::demoHidden);
}

// With no tracked apps and no makeOnboardingWindow hook there is nothing to show for onboarding,
// and the launch must not be left waiting for a window that never comes.
TEST_F(ShellTest, WithoutAnOnboardingWindowAFirstLaunchShowsTheMainWindow) {
    make();
    launch();
    EXPECT_FALSE(delegate->isOnboardingActive());
    EXPECT_TRUE(primary().window->isVisible());
}

TEST_F(ShellTest, RefusingTheInstallLocationStopsTheLaunch) {
    orv::ShellExtensions extensions;
    // The refusal also comes inside the call. The test then avoids primary() and content(), since
    // no main window was made.
    extensions.checkInstallLocation = [](std::function<void(bool)> proceed) { proceed(false); };
    make(extensions);
    launch();
    EXPECT_TRUE(delegate->mainWindowContexts().isEmpty());
    EXPECT_FALSE(delegate->didFinishLaunching());
    EXPECT_TRUE(loginService->calls.isEmpty());
}

TEST_F(ShellTest, DeepLinksOpenTheLinkedAppsTabOnceLaunchHasFinished) {
    track("111");
    track("222");
    make();
    // Delivered while launching: kept until the end of launch; only the last link that reads counts.
    delegate->openURLs({"orvenna://insights?app=111", "https://example.com",
                        "orvenna://insights?app=222&insight=x9", "orvenna://settings?app=111"});
    EXPECT_TRUE(delegate->pendingNotificationLink().has_value());
    launch();
    EXPECT_FALSE(delegate->pendingNotificationLink().has_value());
    // Of the four links, the second has another scheme and the fourth another host, so neither is
    // read. The first is replaced by the third, which leaves app 222 with insight x9, carried out
    // after the tabs are restored.
    EXPECT_EQ(content().calls, QStringList({"restoreTabs", "selectApp:222", "revealInsight:x9"}));

    // One link opened in a running application: the tab showing beforehand and the exact calls the
    // content should receive. An empty list of calls means the link must be ignored.
    struct Case {
        const char* name;
        QString link;
        QString selectedTab;
        QStringList calls;
    };
    const std::vector<Case> cases{
        {"insights without a card",
         "orvenna://insights?app=111",
         "",
         {"selectApp:111", "revealInsight:none"}},
        {"reviews from another tab",
         "orvenna://reviews?app=111",
         "dashboard",
         {"selectApp:111", "selectTab:reviews:user"}},
        {"reviews already shown", "orvenna://reviews?app=111", "reviews", {"selectApp:111", "showReviews"}},
        {"an app no longer tracked", "orvenna://reviews?app=333", "dashboard", {"selectApp:333"}},
        {"an empty app", "orvenna://insights?app=", "", {}},
        {"another scheme", "other://insights?app=111", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each time, as the content object is shared by all the cases and would still hold
        // the calls of the launch and of earlier links.
        content().calls.clear();
        content().selectedTab = c.selectedTab;
        // Starts each case minimized so that bringing the window back can be told apart from its
        // having been up all along. Ignored links are not checked for this.
        primary().window->showMinimized();
        delegate->openURLs({c.link});
        EXPECT_EQ(content().calls, c.calls);
        if (!c.calls.isEmpty()) {
            EXPECT_FALSE(primary().window->isMinimized());
        }
    }
}

TEST_F(ShellTest, LinksDuringOnboardingAreDroppedNotKept) {
    struct Window : orv::OnboardingWindowController {};
    orv::OnboardingWindowController* onboarding = nullptr;
    orv::ShellExtensions extensions;
    extensions.makeOnboardingWindow = [&] {
        auto window = std::make_unique<Window>();
        onboarding = window.get();
        return window;
    };
    make(extensions);
    launch();
    delegate->openURLs({"orvenna://insights?app=111"});
    EXPECT_FALSE(delegate->pendingNotificationLink().has_value());
    Q_EMIT onboarding->finished();
    drainEvents();
    // The filter matches part of an entry, so it would catch a selectApp as well as a selectTab.
    // Other calls, such as restoring the tabs, are allowed.
    EXPECT_EQ(content().calls.filter("select"), QStringList());
}

TEST_F(ShellTest, MenusCarryTheirCommandsAndFollowTheWindowsState) {
    track("111");
    // A demo app is tracked from the start, which is why the File menu below offers to hide one
    // instead of adding one.
    track("999", true);
    make();
    launch();
    orv::MainWindow& window = *primary().window;
    EXPECT_EQ(itemTitles(menu(window, "File")),
              QStringList({"New Window", "-", "Add Account…", "Hide Demo App", "Manage Events…", "-",
                           "Settings…", "-", "Close Window", "Quit Orvenna"}));
    EXPECT_EQ(itemTitles(menu(window, "View")),
              QStringList({"Show Chat", "-", "Show Next View", "Show Previous View"}));
    EXPECT_EQ(itemTitles(menu(window, "Window")), QStringList({"Minimize", "-", "Main Window"}));
    EXPECT_EQ(itemTitles(menu(window, "Help")),
              QStringList({"Orvenna Help", "Release Notes", "Privacy Policy", "-",
                           "Learn how your app’s data is collected and stored", "Where is my crash data?",
                           "Learn about periodic reports", "Learn about Insights and Insight cards", "-",
                           "Send Orvenna Feedback", "-", "About Orvenna", "Check for Updates…"}));
    EXPECT_EQ(delegate->command("newWindow")->shortcut().toString(QKeySequence::NativeText), "Ctrl+Shift+N");
    EXPECT_EQ(delegate->command("mainWindow")->shortcut().toString(QKeySequence::NativeText), "Ctrl+0");

    // Without an app nothing about an app is enabled; parts not built yet are disabled.
    Q_EMIT menu(window, "View")->aboutToShow();
    for (const char* name : {"manageEvents", "toggleChat", "showNextView", "showSettings", "sendFeedback",
                             "releaseNotes", "checkForUpdates", "helpTopic-crash-data", "addAccount"})
        EXPECT_FALSE(delegate->command(name)->isEnabled()) << name;
    EXPECT_TRUE(delegate->command("newWindow")->isEnabled());

    // With an app selected and its chat open, the title says Hide Chat; tabs cycle with the keyboard
    // from inside the window, wrapping at both ends.
    content().selectApp("111");
    content().toggleInspector();
    content().tabs = {"dashboard", "insights", "reviews"};
    content().selectedTab = "reviews";
    // The menu's signal is emitted by hand so that the commands take up the content's new state
    // without a popup being opened.
    Q_EMIT menu(window, "View")->aboutToShow();
    EXPECT_EQ(delegate->command("toggleChat")->text(), "Hide Chat");
    EXPECT_TRUE(delegate->command("showNextView")->isEnabled());
    // Shortcuts are matched against the active window and the widget with focus, so both are set
    // before the keys are sent.
    window.activateWindow();
    content().field->setFocus();
    QTest::keyClick(content().field, Qt::Key_Tab, Qt::ControlModifier);
    // "reviews" is the last of the three tabs, so going one further wraps to "dashboard". The next
    // key goes back from the first tab and wraps to "reviews" again.
    EXPECT_EQ(content().selectedTab, "dashboard");
    // Qt reports Shift+Tab as Key_Backtab, so that is the key to send, with Shift still held.
    QTest::keyClick(content().field, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(content().selectedTab, "reviews");

    // About is a notice over the window, answered without blocking the menu's handler.
    delegate->command("about")->trigger();
    QMessageBox* about = shownAlert();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->windowTitle(), "About Orvenna");
    EXPECT_EQ(about->text(), "Orvenna " + qsw::Bundle::versionAndBuild());
    // What it is and where its site is, as desktop About boxes say.
    EXPECT_EQ(about->informativeText(),
              "Tells app developers how their apps do on the App Store: analytics, "
              "sales and reviews from App Store Connect, kept on this computer.\n\n" +
                  orv::AppEnvironment::websiteURL().toString());
    EXPECT_EQ(about->windowModality(), Qt::WindowModal);
    QTest::keyClick(about, Qt::Key_Return);
    drainEvents();
    EXPECT_FALSE(shownAlert());

    // The help pages open in the browser.
    delegate->command("help")->trigger();
    delegate->command("privacyPolicy")->trigger();
    // Stops the test on a wrong count, since the next lines index into the list.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].path(), "/docs");
    EXPECT_EQ(opened[1].path(), "/privacy");
}

TEST_F(ShellTest, TheDemoCommandAddsAndHidesTheDemoApp) {
    int installs = 0;
    int chats = 0;
    orv::ShellExtensions extensions;
    // Plays the installer by tracking an app flagged as demo; that flag in the store is what the
    // command's title follows.
    extensions.installDemoApp = [&] {
        ++installs;
        track("999", true);
    };
    // Captures the counter by reference, so setting it to 2 later changes the answer without
    // rebuilding the delegate.
    extensions.savedChatCount = [&](const orv::TrackedApp&) { return chats; };
    track("111");
    make(extensions);
    analytics->configure();
    launch();
    QAction* demo = delegate->command("addDemoApp");
    // The title does not change by itself in this test; it is brought up to date by asking for a
    // validation after each change.
    delegate->validateMenuItems();
    EXPECT_EQ(demo->text(), "Add Demo App");
    demo->trigger();
    EXPECT_EQ(installs, 1);
    delegate->validateMenuItems();
    EXPECT_EQ(demo->text(), "Hide Demo App");
    demo->trigger();  // no saved chats: hidden without asking
    EXPECT_FALSE(delegate->demoApp().has_value());
    EXPECT_EQ(sink.sent, QStringList({"Demo.added:menu", "Demo.hidden:menu"}));

    // With saved chats it asks first, without blocking; Escape keeps the demo app, Return hides it.
    demo->trigger();
    // Raised only once the demo app has been added again, so that the next trigger is a hide with
    // chats to lose.
    chats = 2;
    demo->trigger();
    QMessageBox* alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Hide “App 999”?");
    EXPECT_EQ(alert->informativeText(), "Your 2 saved chats about the demo app will be deleted.");
    EXPECT_EQ(alert->defaultButton()->text(), "Hide Demo App");
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_TRUE(delegate->demoApp().has_value());
    // Lets the dismissed alert finish closing before the command raises another.
    drainEvents();
    demo->trigger();
    ASSERT_TRUE(shownAlert());
    QTest::keyClick(shownAlert(), Qt::Key_Return);
    EXPECT_FALSE(delegate->demoApp().has_value());
}

TEST_F(ShellTest, QuittingDuringAnUploadAsksFirstAndStopsIt) {
    bool uploading = false;
    int sweeps = 0;
    int stops = 0;
    orv::ShellExtensions extensions;
    extensions.screenshotUploadRunning = [&] { return uploading; };
    extensions.removeScreenshotPreviews = [&] { ++sweeps; };
    extensions.stopScreenshotUploads = [&] { ++stops; };
    track("111");
    make(extensions);
    launch();
    // Previews are swept once by the launch itself, before anything has been uploaded or any
    // window closed.
    EXPECT_EQ(sweeps, 1);
    delegate->terminate();
    EXPECT_EQ(steps.count("quit"), 1);
    EXPECT_EQ(stops, 1);

    uploading = true;
    delegate->terminate();
    QMessageBox* alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Stop Uploading Screenshots?");
    EXPECT_EQ(alert->informativeText(),
              "Screenshots not sent yet will be left out. Upload the folder again to send the rest.");
    EXPECT_EQ(alert->defaultButton()->text(), "Keep Uploading");
    // Return takes the default button, which here is the one that keeps the application running.
    // The quit count therefore stays at 1.
    QTest::keyClick(alert, Qt::Key_Return);
    EXPECT_EQ(steps.count("quit"), 1);
    drainEvents();
    delegate->terminate();
    ASSERT_TRUE(shownAlert());
    for (QAbstractButton* button : shownAlert()->buttons())
        if (button->text() == "Quit") button->click();
    // Three requests to quit give two quits: the one with no upload running and the one confirmed.
    // The stop count matches, so the declined request did not stop the upload.
    EXPECT_EQ(steps.count("quit"), 2);
    EXPECT_EQ(stops, 2);
}

TEST_F(ShellTest, TheToolbarFollowsTheWindowsAppAndTheAgent) {
    track("111");
    // Made now but not listening until later, so the launch and the first toolbar checks run
    // without an agent and nothing is reported as syncing.
    ScriptedAgent agent(runtime.file("agent.sock"));
    agent.helloReply = QJsonObject{{"agentVersion", "1 (1)"},
                                   {"bundlePath", "/bundle"},
                                   {"launchedAt", "2025-03-01T09:00:00Z"},
                                   {"syncingAppIDs", QJsonArray{"111"}},
                                   {"syncProgress", QJsonObject{}}};
    make();
    launch();
    orv::MainWindowContext& context = primary();
    QAction* refresh = context.toolbarItems.value("refresh");
    QAction* events = context.toolbarItems.value("events");
    // Takes the button the toolbar made for the action, because the accessible name belongs to the
    // button and not to the action.
    QToolButton* refreshButton = qobject_cast<QToolButton*>(context.toolbar->widgetForAction(refresh));
    ASSERT_NE(refreshButton, nullptr);
    EXPECT_EQ(refreshButton->accessibleName(), "Refresh");
    EXPECT_EQ(refresh->toolTip(), "Fetch the latest analytics from App Store Connect");
    EXPECT_EQ(events->toolTip(), "Add and edit this app’s timeline events");
    EXPECT_EQ(context.toolbarItems.value("aiChatMode")->text(), "Chat");
    // No app shown: both disabled, and the chat control too.
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_FALSE(events->isEnabled());
    EXPECT_FALSE(context.aiModeControl->isEnabled());

    content().selectApp("111");
    // Selecting an app in the fake content does not by itself revalidate the toolbar, so the test
    // asks for it.
    delegate->validateToolbarItems(context);
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_TRUE(events->isEnabled());
    EXPECT_TRUE(context.aiModeControl->isEnabled());
    refresh->trigger();
    EXPECT_TRUE(content().calls.contains("refresh"));

    // The agent says the app is syncing: Refresh waits.
    ASSERT_TRUE(agent.listen());
    // Makes the client connect afresh now that something is listening; the hello reply then brings
    // the syncing app's ID.
    client->restart();
    ASSERT_TRUE(waitUntil([&] { return client->syncingAppIDs().contains("111"); }));
    drainEvents();
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_TRUE(events->isEnabled());

    // The chat control opens the panel, then switches to the history and back.
    context.aiModeControl->findChild<QToolButton*>()->click();
    EXPECT_TRUE(content().panelVisible);
    EXPECT_EQ(context.aiModeControl->selectedSegment(), 0);
}

TEST_F(ShellTest, TheAvailableAppsPromptOffersOneAppAtATime) {
    track("111");
    ScriptedAgent agent(runtime.file("agent.sock"));
    // Builds one entry of the agent's reply. The account ID is the fixture's own, in upper case
    // without braces, and the name follows from the ID, so "5" is offered as "App 5".
    const auto discovered = [&](const char* id) {
        return QJsonObject{{"id", id},
                           {"accountID", account.id.toString(QUuid::WithoutBraces).toUpper()},
                           {"name", QString("App ") + id},
                           {"discoveredAt", "2025-03-01T09:00:00Z"}};
    };
    agent.helloReply = QJsonObject{{"agentVersion", "1 (1)"},
                                   {"bundlePath", "/bundle"},
                                   {"launchedAt", "2025-03-01T09:00:00Z"},
                                   {"syncingAppIDs", QJsonArray{}},
                                   {"syncProgress", QJsonObject{}},
                                   {"availableApps", QJsonArray{discovered("5"), discovered("6")}}};
    // Listening before the launch, unlike in the toolbar test, so the client's first connection
    // already brings both apps.
    ASSERT_TRUE(agent.listen());
    active = false;
    make();
    analytics->configure();
    launch();
    ASSERT_TRUE(waitUntil([&] { return client->availableApps().size() == 2; }));
    drainEvents();
    EXPECT_EQ(delegate->availableAppsPrompt(), nullptr);  // the application is not active

    // An open sheet holds the prompt back until it ends.
    active = true;
    // A stack object with the main window as parent. It goes at the end of the test body, before
    // the fixture deletes the window, and so leaves the parent's list of children in time; a
    // parent deleted first would try to delete it.
    QMessageBox sheet(QMessageBox::Information, "Sheet", "", QMessageBox::Ok, primary().window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    delegate->promptForAvailableApps();
    EXPECT_EQ(delegate->availableAppsPrompt(), nullptr);
    // Ends the sheet without asking for the prompt again, so the delegate has to bring up the
    // held-back prompt by itself.
    sheet.done(0);
    ASSERT_TRUE(waitUntil([&] { return delegate->availableAppsPrompt() != nullptr; }));

    QMessageBox* prompt = delegate->availableAppsPrompt();
    EXPECT_EQ(prompt->text(), "Start tracking App 5?");
    EXPECT_EQ(prompt->informativeText(),
              "App 5 is now available in App Store Connect. Would you like to add it to Orvenna?");
    EXPECT_EQ(prompt->windowModality(), Qt::WindowModal);
    EXPECT_EQ(prompt->defaultButton()->text(), "Add App");
    QTest::keyClick(prompt, Qt::Key_Escape);  // Ignore
    // The pointer is null between one prompt and the next, so it is tested before its text is
    // read.
    ASSERT_TRUE(waitUntil([&] {
        return delegate->availableAppsPrompt() &&
               delegate->availableAppsPrompt()->text() == "Start tracking App 6?";
    }));
    EXPECT_FALSE(store->app("5").has_value());
    QTest::keyClick(delegate->availableAppsPrompt(), Qt::Key_Return);  // Add App
    ASSERT_TRUE(waitUntil([&] { return store->app("6").has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return agent.requestsFor(AgentOp::appsAdded).size() == 1; }));
    // Both answers are acknowledged, the ignored app 5 as well as the added app 6, while only the
    // added one leads to an appsAdded request.
    EXPECT_EQ(agent.requestsFor(AgentOp::acknowledgeAvailableApps).size(), 2u);
    EXPECT_EQ(store->app("6")->currency, "USD");
    EXPECT_TRUE(client->availableApps().isEmpty());
    EXPECT_TRUE(sink.sent.contains("App.added:newAppPrompt"));
    EXPECT_TRUE(steps.contains("icons:1"));
}

TEST_F(ShellTest, NewWindowsCascadeAndOnlyTheirOwnCloseForgetsThem) {
    track("111");
    make();
    launch();
    orv::MainWindow& first = *primary().window;
    // Fixes the position the new window is measured from. The cascade is 22 pixels each way, so a
    // first window at (100, 100) puts the second at (122, 122).
    first.setFrameFromCode(QRect(100, 100, 1200, 800));
    first.activateWindow();
    QTest::keyClick(&first, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(delegate->mainWindowContexts().size(), 2);
    orv::MainWindowContext* second = delegate->mainWindowContexts().at(1);
    EXPECT_EQ(second->window->geometry().topLeft(), QPoint(122, 122));
    EXPECT_FALSE(content(1).persistsState);
    EXPECT_TRUE(content(1).calls.contains("restoreTabs"));

    QAction* secondRefresh = second->toolbarItems.value("refresh");
    second->window->close();
    // Read before the events are drained. The fixture's pointer to this content is not cleared
    // when the window goes, so it should not be used after that.
    EXPECT_EQ(content(1).calls.last(), "endChat");
    drainEvents();
    EXPECT_EQ(delegate->mainWindowContexts().size(), 1);
    EXPECT_EQ(delegate->mainWindowContext(secondRefresh), delegate->primaryContext());

    // The primary window only hides; Main Window brings it back.
    first.close();
    drainEvents();
    // Still one context: closing the primary window keeps its context and contents, which is why
    // the same `first` can be shown again.
    ASSERT_EQ(delegate->mainWindowContexts().size(), 1);
    EXPECT_TRUE(delegate->mainWindowsAreHidden());
    delegate->command("mainWindow")->trigger();
    EXPECT_TRUE(first.isVisible());
}

TEST_F(ShellTest, ShrinksTheUserDidNotAskForAreRefusedOrUndone) {
    track("111");
    make();
    launch();
    orv::MainWindowContext& context = primary();
    orv::MainWindow& window = *context.window;
    // The size the guard defends. It has to be set first, since the shrinks below are judged
    // against it.
    context.sizeGuard.setIntendedSize(QSize(1400, 900));
    window.setFrameFromCode(QRect(40, 30, 1400, 900));
    drainEvents();
    // This path is refused up front, so the size is unchanged at once and no events need to be
    // drained.
    delegate->resizeWindowFromCode(context, QSize(1200, 800));
    EXPECT_EQ(window.size(), QSize(1400, 900));
    // Setting the frame goes around the refusal above, so the shrink to 1300 by 850 does happen
    // and is undone once events run. The window's corner stays at (40, 30).
    window.setFrameFromCode(QRect(40, 30, 1300, 850));
    drainEvents();
    EXPECT_EQ(window.geometry(), QRect(40, 30, 1400, 900));
    const QString text = log.text();
    EXPECT_TRUE(text.contains("WINDOW-RESIZE vetoed non-interactive shrink to (1200.0, 800.0)"));
    EXPECT_TRUE(text.contains(
        "WINDOW-RESIZE restoring (1300.0, 850.0) → (1400.0, 900.0) after non-interactive shrink"));
}

TEST_F(ShellTest, TheSecondaryWindowsOpenOnTheFixture) {
    orvfixture::FixtureWriter::Options options;
    options.apps = 2;
    options.days = 30;
    options.reports = options.oneReport = true;
    const orvfixture::FixtureWriter::Written written = orvfixture::FixtureWriter::write(data.path(), options);
    // Opens a new store on the folder just filled, in place of the one the constructor opened
    // before the fixture data existed. It must come before make(), which passes the store on by
    // reference.
    store = std::make_unique<orv::DataStore>(orv::DataStore::Program::application, data.path(), center);
    std::unique_ptr<orv::SecondaryWindows> windows;
    make({}, {"Orvenna"}, [&](orv::ShellExtensions& extensions) {
        // Built inside the callback because it needs the client and analytics that make() has only
        // just created. It is declared outside so that it lives on after the callback, as the
        // installed hooks are used throughout the test.
        windows = std::make_unique<orv::SecondaryWindows>(
            orv::SecondaryWindows::Services{*store, *client, *analytics, defaults});
        windows->install(extensions);
    });
    // The delegate comes into being at the end of make(), after the hooks were installed, so it is
    // handed over separately and before the launch.
    windows->setDelegate(delegate.get());
    launch();
    delegate->validateMenuItems();

    for (orv::HelpTopic topic : orv::allHelpTopics) {
        QAction* command = delegate->command("helpTopic-" + orv::helpTopicResourceName(topic));
        ASSERT_TRUE(command && command->isEnabled());
        command->trigger();
        ASSERT_TRUE(orv::HelpWindowController::controller(topic));
        EXPECT_TRUE(orv::HelpWindowController::controller(topic)->window()->isVisible());
    }
    ASSERT_TRUE(delegate->command("releaseNotes")->isEnabled());
    delegate->command("releaseNotes")->trigger();
    ASSERT_TRUE(orv::ReleaseNotesWindowController::shared());
    ASSERT_TRUE(delegate->command("sendFeedback")->isEnabled());
    delegate->command("sendFeedback")->trigger();
    ASSERT_TRUE(orv::FeedbackWindowController::current());
    EXPECT_FALSE(delegate->command("checkForUpdates")->isEnabled());

    // The feedback facts come from this machine and the shell's state.
    QStringList labels;
    for (const auto& row : windows->feedbackEnvironment().rows()) labels << row.label + ": " + row.value;
    EXPECT_TRUE(labels.contains("Apps: 2")) << qPrintable(labels.join('\n'));

    // The fixture's report, as the Insights tab opens it.
    const QStringList documents =
        QDir(data.file("reports/" + written.apps.first().id)).entryList({"weeklyReport_*.md"}, QDir::Files);
    ASSERT_EQ(documents.size(), 1);
    orv::Insight report;
    report.rawKind = "weeklyReport";
    // Takes the day from the file name: the ten characters after the 13-character prefix
    // "weeklyReport_". The name is all the test knows of the day, and the report window is found
    // through it.
    report.day = documents.first().mid(QStringLiteral("weeklyReport_").size(), 10);
    orv::ReportWindowController::show(report, written.apps.first());
    // Looked up by app and report ID together, the same pair show() was given in the form of the
    // two objects.
    orv::ReportWindowController* reportWindow =
        orv::ReportWindowController::controller({written.apps.first().id, report.id()});
    ASSERT_TRUE(reportWindow);
    EXPECT_TRUE(reportWindow->window()->windowTitle().startsWith("Fixture App 1 — Weekly Report — "));
    EXPECT_TRUE(reportWindow->textView()->toPlainText().contains("Downloads & Visibility"));

    // Leaves only the main window, then drains the events so that the closed windows' controllers
    // can go. The two checks after it confirm that none stays registered.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != primary().window) window->close();
    drainEvents();
    EXPECT_FALSE(orv::FeedbackWindowController::current());
    EXPECT_EQ(orv::ReportWindowController::openCount(), 0);
}

// The listing's needs-key box asks for an account's settings: the settings window opens at the
// Accounts tab with that account selected.
TEST_F(ShellTest, AccountSettingsOpenAtTheAccount) {
    // Added after the fixture's account A, so finding B selected shows that the request was
    // followed and not merely that the first account was chosen.
    orv::Account other = makeAccount("B");
    store->addAccount(other);
    // Declared outside the callback because the hook refers to it when the window is made, long
    // after make() has returned. It must also outlive that window.
    std::unique_ptr<orv::SettingsContext> settings;
    make({}, {"Orvenna"}, [&](orv::ShellExtensions& extensions) {
        settings = std::make_unique<orv::SettingsContext>(
            orv::SettingsContext::standard(*store, center, defaults, *client, *agentService));
        extensions.makeSettingsWindow = [&]() -> QWidget* {
            return new orv::SettingsWindowController(*settings);
        };
    });
    launch();
    delegate->showAccountSettings(other.id);
    drainEvents();
    auto* window = qobject_cast<orv::SettingsWindowController*>(delegate->settingsWindow());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // The cast is the check on the tab: it gives null unless the current tab is the accounts page.
    auto* accounts = qobject_cast<orv::AccountsViewController*>(window->tab(window->currentTab()));
    ASSERT_TRUE(accounts);
    QTableWidget* table = accounts->tableView();
    ASSERT_FALSE(table->selectedItems().isEmpty());
    EXPECT_EQ(table->item(table->selectedItems().first()->row(), 0)->text(), "B");
    window->close();
    // The hook made the window with plain new. It is deleted here, while the settings it was built
    // on still exist; they go at the end of this test, before the fixture's clean-up would reach
    // the window.
    delete window;
}

// Settings' and onboarding's "Open Notification Settings" start the desktop's own page, GNOME's or
// KDE's, whichever is installed.
TEST_F(ShellTest, NotificationSettingsOpenTheDesktopsOwnPage) {
    make();
    const orv::SettingsContext settings =
        orv::SettingsContext::standard(*store, center, defaults, *client, *agentService);
    const orv::OnboardingViewController::Services services{.store = *store,
                                                           .agentClient = *client,
                                                           .agentService = *agentService,
                                                           .analytics = *analytics,
                                                           .installDemoApp = {},
                                                           .presentAddAccount = {},
                                                           .presentAppPicker = {}};
    const orv::OnboardingViewController::Operations onboarding =
        orv::OnboardingViewController::defaultOperations(services);
    const std::pair<const char*, std::function<void()>> openers[]{
        {"settings", settings.openNotificationSettings}, {"onboarding", onboarding.openNotificationSettings}};
    // Each program with the page it should be started at. Two openers and two programs give four
    // runs.
    const std::pair<const char*, const char*> desktops[]{{"gnome-control-center", "notifications"},
                                                         {"systemsettings", "kcm_notifications"}};
    for (const auto& [who, open] : openers)
        for (const auto& [program, page] : desktops) {
            // The desktop's program alone on PATH; it writes what it was asked for.
            TempDir bin;
            const QString started = bin.file("started");
            // The script writes to a ".part" file and renames it, so the awaited file appears only
            // with its full text and cannot be read half written. mv is called by its full path
            // because PATH will hold nothing but this folder.
            writeFile(bin.file(program), "#!/bin/sh\nprintf '%s' \"$*\" > '" + started.toUtf8() + ".part'\n" +
                                             "/bin/mv '" + started.toUtf8() + ".part' '" + started.toUtf8() +
                                             "'\n");
            // The file has to be executable to be started as a program, and writing it does not
            // make it so.
            QFile(bin.file(program)).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            ScopedEnv path("PATH", bin.path().toUtf8());
            // Calling an empty std::function throws, so a missing opener is reported by name here
            // instead.
            ASSERT_TRUE(open) << who;
            open();
            EXPECT_TRUE(waitUntil([&] { return QFile::exists(started); })) << who << " " << program;
            // The script joins its arguments with spaces, so an exact match means the page was the
            // only argument passed.
            EXPECT_EQ(readFile(started), QByteArray(page)) << who << " " << program;
        }
}

}  // namespace
}  // namespace orvtest
