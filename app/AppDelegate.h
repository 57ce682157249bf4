#pragma once
// The application's delegate: it runs the start-up sequence in its fixed order, starts and connects
// the background agent once the sequence has returned, owns every main window (one
// MainWindowContext each; the first is the primary window and lives for the whole run), builds the
// menus and the toolbars and decides when their commands are enabled, opens deep links, offers the
// App Store Connect apps the agent found, and answers activation, reopening and quitting.
//
// main() builds the process's objects (data store, agent client, login agent manager, usage
// signals) and this delegate over them, then calls applicationDidFinishLaunching(). Windows of other
// parts come through ShellExtensions.
//
// Onboarding counts as active while it is pending or its window is open; window commands, the demo
// and events commands, deep links and the available-apps prompt do nothing then.
//
// Main thread only.
#include <QAction>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/DiscoveredASCApp.h"
#include "Model/Notices/NotificationLink.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/MainWindowContext.h"
#include "app/ShellExtensions.h"

class QMenu;
class QMenuBar;

namespace qsw {
class UserDefaults;
}

namespace orv {

class AgentClient;
class AgentServiceManager;
class AppearanceController;
class DesktopSettings;
class Analytics;
class DataStore;
class LaunchStatusLog;
class SettingsWindowController;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Services {
        DataStore& store;
        NotificationCenter& notifications;
        AgentClient& agentClient;
        AgentServiceManager& agentService;
        Analytics& analytics;
        qsw::UserDefaults& defaults;
        LaunchStatusLog& statusLog;
    };

    struct Environment {
        // The process arguments (the first is the program).
        QStringList arguments;
        // Whether the application is the active one; default: QGuiApplication's state.
        std::function<bool()> applicationIsActive;
        // Opens a web page in the default browser; default: WebPageOpener, with an alert that says why
        // when no browser opened it.
        std::function<void(const QUrl&)> openURL;
        // Ends the event loop; default: QCoreApplication::quit.
        std::function<void()> quit;
        // Makes this application the handler of "orvenna:" links; default: its DesktopEntry.
        std::function<void()> registerURLScheme;
        // Whether the agent is started once the sequence has returned (the first-paint benchmark
        // measures the window alone).
        bool startsAgent = true;
    };

    static constexpr const char* releaseNotesSeenKey = "releaseNotesSeenVersion";
    static constexpr const char* keychainMigratedKey = "didMigrateKeychainToAccessGroup";

    AppDelegate(Services services, ShellExtensions extensions, Environment environment,
                QObject* parent = nullptr);
    ~AppDelegate() override;

    // ---- start-up and shutdown ----
    // The test harness's runs (AppEnvironment::isIsolatedRun) start nothing.
    static bool isRunningUnderTestHarness();
    // Points the log at debugLog.txt in the data folder and writes the launch banner.
    static void configureFileLogging(const QString& dataFolder);
    // The start-up sequence from the usage signals on (main() has set up logging and loaded the
    // data store before). It goes on once the install location is settled (at once, or after the
    // user answered its question).
    void applicationDidFinishLaunching();
    void startAgent(bool force);
    void agentRegistrationDidFinish(int generation);
    void applicationDidBecomeActive();
    void applicationShouldHandleReopen();
    // Asks first while a screenshot upload is sending; `answer` gets true when quitting may go on (at
    // once when nothing is sending, else after the question, while the delegate lives).
    void applicationShouldTerminate(std::function<void(bool)> answer);
    void applicationWillTerminate();
    // The Quit command: applicationShouldTerminate, then applicationWillTerminate and the end.
    void terminate();

    // ---- deep links ----
    void openURLs(const QStringList& urls);
    void handlePendingNotificationLink();

    void logLaunchStatus();

    // ---- main windows ----
    MainWindowContext& makeMainWindow(bool isPrimary);
    MainWindowContext* activeMainWindowContext() const;
    MainWindowContext* mainWindowContext(QObject* sender) const;
    bool mainWindowsAreHidden() const;
    void installResizeGuard(MainWindowContext& context);
    void fitWindowToScreen(MainWindow& window);
    void removeMainWindowContext(int index);
    void newWindowAction();
    void showMainWindowAction();
    void showNextTab();
    void showPreviousTab();
    void showSettings();
    // Shows the settings window at the Accounts tab with the account selected.
    void showAccountSettings(const QUuid& accountID);
    void showOnboarding();
    void onboardingDidFinish();
    // Our own resize of a main window, refused when it would shrink it (see WindowSizeGuard).
    void resizeWindowFromCode(MainWindowContext& context, const QSize& size);

    // ---- menus, toolbar and actions ----
    void buildMenus(MainWindow& window);
    void validateMenuItems();
    void validateToolbarItems(MainWindowContext& context);
    void validateAllToolbars();
    void refreshAction(QObject* sender);
    void eventsAction(QObject* sender);
    void aiChatModeAction(QObject* sender);
    void toggleChatAction();
    void addDemoAppAction();
    std::optional<TrackedApp> demoApp() const;
    void promptForAvailableApps();
    void scheduleAvailableAppsPromptRetry();
    void windowDidEndSheet(QWidget* window);
    // Whether a window-modal dialog (a sheet) of the window is showing.
    bool windowHasSheet(QWidget* window) const;

    // ---- state ----
    bool isOnboardingPending() const { return m_isOnboardingPending; }
    bool isOnboardingActive() const { return m_isOnboardingPending || m_onboardingWindowController; }
    bool didFinishLaunching() const { return m_didFinishLaunching; }
    bool needsInitialWindowFit() const { return m_needsInitialWindowFit; }
    bool isAgentStartupPending() const { return m_isAgentStartupPending; }
    int agentStartupGeneration() const { return m_agentStartupGeneration; }
    bool didStartAgentClient() const { return m_didStartAgentClient; }
    const std::optional<NotificationLink>& pendingNotificationLink() const {
        return m_pendingNotificationLink;
    }
    const QList<MainWindowContext*>& mainWindowContexts() const { return m_mainWindowContexts; }
    MainWindowContext* primaryContext() const;
    QWidget* onboardingWindow() const;
    QWidget* settingsWindow() const { return m_settingsWindow; }
    // Made at start-up (the settings window tells it of a new preference).
    AppearanceController* appearanceController() const { return m_appearance.get(); }
    bool isShowingAvailableAppsPrompt() const { return m_isShowingAvailableAppsPrompt; }
    QMessageBox* availableAppsPrompt() const { return m_availableAppsPrompt; }
    // The shared commands, by name ("newWindow", "showSettings", ...), for tests and the menus.
    QAction* command(const QString& name) const { return m_commands.value(name); }

private:
    struct Command;

    void setUpCommands();
    void addCommand(const QString& name, const QString& title, const QKeySequence& shortcut,
                    std::function<void()> action, std::function<bool(QAction&)> validate = {});
    void applyAppearance();
    void migrateKeychainIfNeeded();
    void syncKeychainItems();
    void createPrimaryWindow();
    // The settings window's reports: the appearance choice and the usage signals of its tabs.
    void observeSettings(SettingsWindowController& settings);
    void makeToolbar(MainWindowContext& context);
    void updateChatControl(MainWindowContext& context, bool animated);
    void updateToolbarIcons(MainWindowContext& context);
    void handleWindowResize(MainWindowContext& context, const QRect& frame, bool interactive);
    void guardWindowSize(MainWindowContext& context, const QSize& shrunken);
    void windowWillClose(MainWindowContext& context);
    void selectAdjacentTab(int step);
    bool applicationModalShowing() const;
    // Hides the demo app, asking first when saved chats about it would go.
    void confirmHideDemoApp(const TrackedApp& app);
    void hideDemoApp(const QString& appID);
    void continueLaunching();
    void answerAvailableAppsPrompt(const DiscoveredASCApp& app, bool add);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Services m_services;
    ShellExtensions m_extensions;
    Environment m_environment;
    std::unique_ptr<DesktopSettings> m_desktopSettings;
    std::unique_ptr<AppearanceController> m_appearance;

    // The start-up state, in the order the sequence sets it.
    QPointer<QWidget> m_settingsWindow;
    std::unique_ptr<OnboardingWindowController> m_onboardingWindowController;
    bool m_isOnboardingPending = false;
    bool m_needsInitialWindowFit = false;
    QList<MainWindowContext*> m_mainWindowContexts;
    QHash<QObject*, MainWindowContext*> m_toolbarItemContexts;
    QPointer<MainWindow> m_lastActiveMainWindow;
    bool m_isShowingAvailableAppsPrompt = false;
    bool m_availableAppsPromptRetryScheduled = false;
    bool m_isAgentStartupPending = false;
    int m_agentStartupGeneration = 0;
    bool m_didStartAgentClient = false;
    std::optional<NotificationLink> m_pendingNotificationLink;
    bool m_didFinishLaunching = false;

    QPointer<QMessageBox> m_availableAppsPrompt;
    QHash<QString, QAction*> m_commands;
    QHash<QAction*, std::function<bool(QAction&)>> m_validators;
};

}  // namespace orv
