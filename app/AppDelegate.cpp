// The start-up sequence, the agent start, activation, reopening, quitting and deep links.
#include "app/AppDelegate.h"

#include <QApplication>
#include <QDir>
#include <QSysInfo>
#include <csignal>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Agent/AgentServiceManager.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Shell/DesktopEntry.h"
#include "app/Services/Shell/DesktopSettings.h"
#include "app/Services/Shell/LaunchStatusLog.h"
#include "app/Services/Shell/WebPageOpener.h"
#include "app/ViewControllers/Shell/AppearanceController.h"
#include "platform/AppEnvironment.h"
#include "platform/AppLog.h"
#include "platform/IsolatedRun.h"
#include "platform/KeychainStore.h"
#include "utils/Bundle.h"
#include "utils/Dispatch.h"
#include "utils/Logger.h"
#include "utils/UserDefaults.h"
#include "utils/WorkerCall.h"
#include "utils/ui/Alert.h"
#include "utils/ui/FirstFrame.h"

namespace orv {

// The three structs are stored first, so the hooks filled in below and the commands built at the
// end work on the members. Each hook the caller left empty gets a default here, which is why later
// code calls m_environment.quit or openURL without a check. The entries of m_extensions get no
// defaults and are tested before use.
AppDelegate::AppDelegate(Services services, ShellExtensions extensions, Environment environment,
                         QObject* parent)
    : QObject(parent),
      m_services(services),
      m_extensions(std::move(extensions)),
      m_environment(std::move(environment)) {
    if (!m_environment.applicationIsActive)
        m_environment.applicationIsActive = [] {
            return QGuiApplication::applicationState() == Qt::ApplicationActive;
        };
    if (!m_environment.openURL)
        m_environment.openURL = [](const QUrl& url) {
            // Help and the privacy page: without a browser the user learns why nothing opened.
            WebPageOpener::open(url, nullptr, [](const QString& problem) {
                qsw::showAlert(qsw::Alert::notice(qsw::Alert::Icon::warning,
                                                  QStringLiteral("Couldn’t open the web page."), problem),
                               QApplication::activeWindow());
            });
        };
    if (!m_environment.quit) m_environment.quit = [] { QCoreApplication::quit(); };
    if (!m_environment.registerURLScheme)
        m_environment.registerURLScheme = [] {
            // Comparing the files and drawing the icon are file work: a worker's. Only the program's exit
            // cancels it (the next launch installs them).
            qsw::runOnWorkerWithoutAnswer(qsw::CancelToken(),
                                          [folder = DesktopEntry::defaultDataFolder(),
                                           program = QCoreApplication::applicationFilePath()] {
                                              DesktopEntry::install(folder, program);
                                          });
        };
    // Comes after the defaults because menu actions such as Help call m_environment.openURL
    // directly.
    setUpCommands();
    // Needs an existing QApplication, so the delegate has to be constructed after it.
    qApp->installEventFilter(this);
}

AppDelegate::~AppDelegate() {
    // Goes from the newest window back to the primary one. Each context leaves the list before its
    // window is destroyed, so code that walks m_mainWindowContexts meanwhile does not meet a
    // half-destroyed entry. The window goes before its context because its toolbar connections and
    // m_toolbarItemContexts refer to that context.
    while (!m_mainWindowContexts.isEmpty()) {
        MainWindowContext* context = m_mainWindowContexts.takeLast();
        delete context->window;
        delete context;
    }
}

// ---- start-up ----

bool AppDelegate::isRunningUnderTestHarness() {
    return AppEnvironment::isIsolatedRun();
}

void AppDelegate::configureFileLogging(const QString& dataFolder) {
    QDir().mkpath(dataFolder);  // a failure is ignored: the log location is set all the same
    // Old logs are dealt with before the logger gets its file. The result is kept and reported
    // after the banner, so the note lands in the new log.
    const bool cleared = AppLog::prepareLogFolder(dataFolder);
    qsw::Logger::setLogFileURL(QDir(dataFolder).filePath(QStringLiteral("debugLog.txt")));
    qsw::Logger::log(AppLog::redact(QStringLiteral("===== Orvenna %1 launched — %2 =====")
                                        .arg(qsw::Bundle::versionAndBuild(), QSysInfo::prettyProductName())),
                     QString(), 0, QString(), {qsw::Logger::Options::noFileInfo});
    if (cleared) ORV_LOG(QStringLiteral("Logging: cleared logs written before the privacy-safe format"));
}

void AppDelegate::applicationDidFinishLaunching() {
    m_services.analytics.configure();
    // Runs before the install location question, so a dialog shown there already has the chosen
    // appearance.
    applyAppearance();
    if (!m_extensions.checkInstallLocation) return continueLaunching();
    const QPointer<AppDelegate> self(this);
    // The answer can come much later, hence the QPointer: it turns null if the delegate is
    // destroyed first. With goOn false the sequence ends here, m_didFinishLaunching stays false
    // and deep links stay pending.
    m_extensions.checkInstallLocation([self](bool goOn) {
        if (self && goOn) self->continueLaunching();
    });
}

void AppDelegate::continueLaunching() {
    if (m_extensions.refreshDemoAppName) m_extensions.refreshDemoAppName();

    // Onboarding is due when no app is stored or when -showOnboarding is among the arguments. It
    // is decided before the window is built, since isOnboardingActive() reads this flag when
    // commands and toolbars are validated.
    m_isOnboardingPending = m_services.store.storedApps().isEmpty() ||
                            m_environment.arguments.contains(QStringLiteral("-showOnboarding"));
    // With onboarding pending, the version the hook reports is stored as already seen; a hook that
    // returns nothing leaves the setting alone.
    if (m_isOnboardingPending && m_extensions.releaseNotesVersion)
        if (const auto version = m_extensions.releaseNotesVersion())
            m_services.defaults.setValue(QString::fromLatin1(releaseNotesSeenKey), *version);

    migrateKeychainIfNeeded();
    syncKeychainItems();
    if (m_extensions.recheckAccountKeys) qsw::mainAsync(this, m_extensions.recheckAccountKeys);

    if (m_extensions.migrateSettingsToConfig) m_extensions.migrateSettingsToConfig(m_services.store);
    if (m_extensions.removeScreenshotPreviews) m_extensions.removeScreenshotPreviews();
    m_services.store.removeUnknownIntegrations();
    if (m_extensions.migrateTimelineColumnsAtLaunch)
        m_extensions.migrateTimelineColumnsAtLaunch(m_services.store);
    if (m_extensions.startErrorCards) m_extensions.startErrorCards();

    // The window has to exist before primaryContext() is asked for below and before restoreTabs()
    // runs.
    createPrimaryWindow();
    // The launch's health report reads every app's files: beside the window's build it would take
    // the processor from the first frame on a busy machine, so it waits for that frame, as does the
    // shell's own start-up work and the app icons' refresh (which asks the App Store for them).
    MainWindowContext* primary = primaryContext();
    qsw::afterFirstFrame(primary ? primary->window : nullptr, qsw::firstFrameWaitLimitMs, this, [this] {
        if (m_extensions.afterFirstFrame) m_extensions.afterFirstFrame();
        logLaunchStatus();
        if (m_extensions.refreshAppIcons) m_extensions.refreshAppIcons(m_services.store.storedApps());
    });
    if (m_extensions.startUpdater) m_extensions.startUpdater();
    // Sets the first enabled states and titles. Without it the commands would keep their initial
    // enabled state, shortcuts included, until a menu is opened or a signal arrives.
    validateMenuItems();
    connect(&m_services.agentClient, &AgentClient::availableAppsDidChange, this,
            &AppDelegate::promptForAvailableApps);
    // The toolbars and menus follow the agent's state and the tracked apps.
    const auto validate = [this] {
        validateMenuItems();
        validateAllToolbars();
    };
    connect(&m_services.store.changes(), &DataStoreChanges::syncStateChanged, this, validate);
    connect(&m_services.store.changes(), &DataStoreChanges::appsChanged, this, validate);
    connect(&m_services.agentClient, &AgentClient::availabilityDidChange, this, validate);

    // Queued on the main loop, so a slow registration does not hold up the rest of the sequence.
    if (m_environment.startsAgent) qsw::mainAsync(this, [this] { startAgent(false); });
    qsw::mainAsync(this, m_environment.registerURLScheme);
    // Tabs are restored before a waiting link is handled, so the link's selection comes last and
    // is not replaced by the restored one.
    if (!m_mainWindowContexts.isEmpty()) m_mainWindowContexts.first()->content->restoreTabs();
    if (m_isOnboardingPending) showOnboarding();
    // Has to be set before the next call, which returns at once while it is false.
    m_didFinishLaunching = true;
    handlePendingNotificationLink();
}

void AppDelegate::applyAppearance() {
    // The controller keeps working with the settings object, so that one is made first, and
    // start() waits until the controller exists. The header declares the members in the same
    // order, so the controller is also destroyed first.
    m_desktopSettings = std::make_unique<DesktopSettings>();
    m_appearance = std::make_unique<AppearanceController>(*m_desktopSettings, m_services.defaults);
    m_desktopSettings->start();
}

void AppDelegate::migrateKeychainIfNeeded() {
    const QString key = QString::fromLatin1(keychainMigratedKey);
    // An unset flag counts as not migrated.
    if (m_services.defaults.boolean(key).value_or(false)) return;
    const auto counts = KeychainStore::apiKeys().migrateItemsToAccessGroup();
    // The flag is stored only when nothing failed, so a partial run is repeated at the next
    // launch. With 3 moved and 1 failed the line is logged and the flag stays unset; with 0 and 0
    // nothing is logged and the flag is set.
    if (counts.failed == 0) m_services.defaults.setValue(key, true);
    if (counts.moved >= 1 || counts.failed >= 1)
        ORV_LOG(QStringLiteral("Keychain: migrated %1 item(s) to the shared access group, %2 failed")
                    .arg(counts.moved)
                    .arg(counts.failed));
}

void AppDelegate::syncKeychainItems() {
    // Unlike the migration above, this keeps no flag and runs at every launch that gets this far.
    // It logs only if an item was moved or failed.
    const auto counts = KeychainStore::apiKeys().makeItemsSynchronizable();
    if (counts.moved >= 1 || counts.failed >= 1)
        ORV_LOG(QStringLiteral("Keychain: moved %1 item(s) to the synchronised keyring, %2 failed")
                    .arg(counts.moved)
                    .arg(counts.failed));
}

void AppDelegate::logLaunchStatus() {
    m_services.statusLog.logLaunchStatus();
}

// ---- the agent ----

void AppDelegate::startAgent(bool force) {
    // A forced start overrides the "already started" test but not a pending registration. A second
    // call during registration is dropped, so one request is under way at a time.
    if ((m_didStartAgentClient && !force) || m_isAgentStartupPending) return;
    m_isAgentStartupPending = true;
    // The number travels with the request, and agentRegistrationDidFinish() compares it with the
    // current one to recognise a late answer.
    const int generation = ++m_agentStartupGeneration;
    QPointer<AppDelegate> self(this);
    // A failed registration still leads to the connection attempt.
    m_services.agentService.ensureRegistered([self, generation] {
        if (self) self->agentRegistrationDidFinish(generation);
    });
}

void AppDelegate::agentRegistrationDidFinish(int generation) {
    // An answer from an earlier request changes nothing, not even the pending flag: with the
    // counter at 3, an answer carrying 2 is ignored.
    if (generation != m_agentStartupGeneration) return;
    m_isAgentStartupPending = false;
    // The first completed registration starts the client. Later ones, reached through
    // startAgent(true), restart it, because it is already running.
    if (!m_didStartAgentClient) {
        m_didStartAgentClient = true;
        m_services.agentClient.start();
    } else {
        m_services.agentClient.restart();
    }
}

// ---- activation, reopening and quitting ----

void AppDelegate::applicationDidBecomeActive() {
    // While the onboarding window is open it takes the front and everything below is skipped, the
    // schedule check and prompts included.
    if (QWidget* onboarding = onboardingWindow()) {
        onboarding->raise();
        onboarding->activateWindow();
        return;
    }
    // Covers the time when onboarding is due but its window does not exist yet.
    if (m_isOnboardingPending) return;
    if (mainWindowsAreHidden() && !applicationModalShowing()) showMainWindowAction();
    m_services.agentClient.checkSchedule();
    promptForAvailableApps();
    if (m_extensions.showWhatsNewIfNeeded) m_extensions.showWhatsNewIfNeeded();
}

void AppDelegate::applicationShouldHandleReopen() {
    if (QWidget* onboarding = onboardingWindow()) {
        // Reopening also calls show(), as the onboarding window may be hidden; plain activation
        // just raises it.
        onboarding->show();
        onboarding->raise();
        onboarding->activateWindow();
        return;
    }
    if (m_isOnboardingPending) return;
    if (mainWindowsAreHidden() && !applicationModalShowing()) showMainWindowAction();
}

void AppDelegate::applicationShouldTerminate(std::function<void(bool)> answer) {
    if (!m_extensions.screenshotUploadRunning || !m_extensions.screenshotUploadRunning()) return answer(true);
    qsw::Alert alert = qsw::Alert::notice(
        qsw::Alert::Icon::warning, QStringLiteral("Stop Uploading Screenshots?"),
        QStringLiteral(
            "Screenshots not sent yet will be left out. Upload the folder again to send the rest."));
    // The order fixes the numbers used below: 0 keeps uploading, 1 quits. Return and Escape both
    // choose 0, so quitting takes a deliberate click.
    alert.buttons = {{QStringLiteral("Keep Uploading"), qsw::Alert::Button::Role::reject},
                     {QStringLiteral("Quit"), qsw::Alert::Button::Role::destructive}};
    alert.defaultButton = 0;
    alert.escapeButton = 0;
    qsw::showAlert(alert, QApplication::activeWindow(), this,
                   [answer = std::move(answer)](int button) { answer(button == 1); });
}

void AppDelegate::applicationWillTerminate() {
    // Uploads stop before the preview folder is removed further down. That folder's name carries
    // this process's id, so another running instance keeps its own.
    if (m_extensions.stopScreenshotUploads) m_extensions.stopScreenshotUploads();
    if (MainWindowContext* primary = primaryContext(); primary && primary->window)
        primary->window->saveFrameNow();
    IsolatedRun::removeWithoutFollowingLinks(
        QDir(QDir::tempPath())
            .filePath(
                QStringLiteral("Orvenna-screenshot-previews-%1").arg(QCoreApplication::applicationPid())));
    // Nothing is sent to the agent: it keeps running as a login agent.
}

void AppDelegate::terminate() {
    // With no upload running the answer comes within this call; otherwise it follows the user's
    // choice, and a refusal leaves the application untouched.
    applicationShouldTerminate([this](bool quit) {
        if (!quit) return;
        applicationWillTerminate();
        m_environment.quit();
    });
}

// ---- deep links ----

void AppDelegate::openURLs(const QStringList& urls) {
    // The last valid link wins and unreadable ones are skipped: a valid A, a valid B and an
    // invalid one give B. If none is valid, a link already pending is kept.
    std::optional<NotificationLink> last;
    for (const QString& url : urls)
        if (auto link = NotificationLink::fromUrl(url)) last = std::move(link);
    if (!last) return;
    m_pendingNotificationLink = std::move(last);
    handlePendingNotificationLink();
}

void AppDelegate::handlePendingNotificationLink() {
    if (!m_didFinishLaunching || !m_pendingNotificationLink) return;
    // The link is taken out before the remaining checks. One that meets onboarding or a modal
    // dialog is therefore dropped, not kept for later.
    const NotificationLink link = *std::exchange(m_pendingNotificationLink, std::nullopt);
    if (isOnboardingActive() || applicationModalShowing()) return;
    MainWindowContext* context = activeMainWindowContext();
    if (!context || !context->window) return;
    MainWindow& window = *context->window;
    // Clears just the minimized bit, so a maximized window comes back maximized.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    MainContent& content = *context->content;
    // Only an identifier of a tracked app selects anything; the others leave the window as it is.
    if (!content.selectApp(link.appID)) return;
    if (link.destination == NotificationLink::Destination::reviews) {
        if (!content.currentApp()) return;
        // With the reviews tab already selected there is no tab change to rely on, so the content
        // is told directly to show the app's reviews.
        if (content.isReviewsTabSelected())
            content.showReviewsOfCurrentApp();
        else
            content.selectTab(QStringLiteral("reviews"), true);
        return;
    }
    content.revealInsight(link.insightID);
}

}  // namespace orv
