// Orvenna: the desktop application. main() claims the one running instance (a later launch hands
// its deep links to it and exits), sets up the log, builds the process's objects and hands them to
// the start-up sequence (AppDelegate).
#include <QApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPointer>
#include <csignal>
#include <cstdio>

#include "Model/Agent/PeerRequirement.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Storage/AIUsageStore.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/AppDelegate.h"
#include "app/Models/Common/AppRefresher.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Models/Dashboard/TimelineColumnMigrations.h"
#include "app/Models/Insights/ErrorCardRules.h"
#include "app/Models/Insights/InsightListHelpers.h"
#include "app/Models/Listing/ListingSaves.h"
#include "app/Models/Screenshots/ScreenshotUploadModel.h"
#include "app/Models/Screenshots/ScreenshotUploads.h"
#include "app/Models/Settings/SettingsRules.h"
#include "app/Models/Territories/TerritoryShapes.h"
#include "app/OrvennaApplication.h"
#include "app/SecondaryWindows.h"
#include "app/Services/AI/AIChatStore.h"
#include "app/Services/AI/AIDataExporter.h"
#include "app/Services/Accounts/AccountKeyRecheck.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/Services/Accounts/KeychainSweep.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Agent/AgentServiceManager.h"
#include "app/Services/Agent/AppRefreshOperations.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Common/AppIconService.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoInsights.h"
#include "app/Services/Insights/ErrorInsightsStore.h"
#include "app/Services/Listing/ListingSheetServices.h"
#include "app/Services/Shell/ApplicationInstance.h"
#include "app/Services/Shell/LaunchStatusLog.h"
#include "app/ViewControllers/Accounts/AddAccountView.h"
#include "app/ViewControllers/Accounts/AppPickerViewController.h"
#include "app/ViewControllers/Onboarding/OnboardingWindow.h"
#include "app/ViewControllers/Settings/EditAccountSheet.h"
#include "app/ViewControllers/Settings/SettingsWindowController.h"
#include "app/ViewControllers/Shell/AppearanceController.h"
#include "app/ViewControllers/Shell/MainSplitViewController.h"
#include "app/Views/Common/ComboBoxAccessible.h"
#include "app/Views/Common/SymbolIcons.h"
#include "platform/AppEnvironment.h"
#include "platform/KeychainStore.h"
#include "platform/ProcessMemory.h"
#include "platform/ProgramBundle.h"
#include "platform/ProgramInfo.h"
#include "utils/Bundle.h"
#include "utils/UserDefaults.h"
#include "utils/WorkerCall.h"
#include "utils/WorkerSynchronizer.h"

namespace {

void complain(const QString& text) {
    const QByteArray line = "Orvenna: " + text.toUtf8() + "\n";
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

void applyApplicationConventions() {
    orv::ProgramInfo::applyProcessConventions();
    // Chat turns and one-shot runs of this program are booked in "ai-usage/ui.json".
    orv::AIUsageStore::setCurrentWriter(orv::AIUsageStore::Writer::ui);
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quistralworks.Orvenna"));
    orv::SymbolIcons::installThemeFallback();
    orv::ComboBoxAccessible::install();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/Orvenna.svg")));
}

QStringList linksOf(const QStringList& arguments) {
    QStringList links;
    for (const QString& argument : arguments.mid(1))
        if (!argument.startsWith(u'-')) links.append(argument);
    return links;
}

// The exit code when this launch leaves: its links went to the running instance, or that one could
// not be reached.
std::optional<int> claimInstance(orv::ApplicationInstance& instance, const QStringList& links) {
    QString problem;
    switch (instance.claim(links, &problem)) {
        case orv::ApplicationInstance::Claim::primary:
            return std::nullopt;
        case orv::ApplicationInstance::Claim::forwarded:
            return 0;
        case orv::ApplicationInstance::Claim::failed:
            complain(QStringLiteral("another Orvenna is running but could not be reached (%1)").arg(problem));
            return 1;
    }
    return 1;
}

// Only the primary instance gets here (a forwarding one returns while these would still run). The
// font database is filled on a worker while the log, the data store and the window's services are
// set up: filling it (fontconfig's setup and the family list) is a tenth of the work before the
// first frame, and the window's first text would otherwise do it on the main thread.
void startLaunchWork(const QString& dataRoot) {
    // Work of the launch itself: only the program's exit cancels it.
    qsw::runOnWorkerWithoutAnswer(qsw::CancelToken(), [] { QFontDatabase::families(); });
    // The AI tools are looked for after the first frame (see afterFirstFrame in makeExtensions).
    orv::BinaryResolver::shared().holdSearches();
    orv::AppDelegate::configureFileLogging(dataRoot);
    // The list of image format plugins, which the window's first icon would otherwise gather on
    // the main thread by reading every plugin file.
    qsw::runOnWorkerWithoutAnswer(qsw::CancelToken(), [] { QImageReader::supportedImageFormats(); });
}

struct Stores {
    // The program's pool work ends here, cancelled where it can be, before anything of the stores goes:
    // the other bags are gone by now, and no work runs once the stores are. Then the interface state
    // and settings written behind reach the disk (the windows saved theirs as they closed).
    ~Stores() {
        workers.cancelAndWait();
        defaults.flush();
    }

    qsw::WorkerSynchronizer& workers;
    orv::NotificationCenter notifications;
    std::shared_ptr<orv::KeychainBackend> keys = orv::KeychainStore::secretServiceBackend();
    const orv::KeychainStore apiKeys = orv::KeychainStore::apiKeys(keys);
    std::unique_ptr<orv::DataStore> store;
    qsw::UserDefaults& defaults = orv::AppEnvironment::defaults();
};

std::unique_ptr<Stores> makeStores(const QString& dataRoot, qsw::WorkerSynchronizer& workers) {
    auto stores = std::make_unique<Stores>(workers);
    stores->store = std::make_unique<orv::DataStore>(orv::DataStore::Program::application, dataRoot,
                                                     stores->notifications);
    // Its removals give up this folder's use of a key, which another copy of the folder may share.
    stores->store->setKeychain(
        orv::DataStore::keychainOf(stores->apiKeys.withFolder(stores->store->rootURL())));
    return stores;
}

orv::AgentClient::Environment agentClientEnvironment(orv::AgentServiceManager& agentService) {
    orv::AgentClient::Environment environment;
    environment.socketPath = orv::AgentSocketPath::socketPath();
    environment.agentCheck =
        orv::PeerRequirement::agentService(QString::fromLatin1(orv::PeerRequirement::agentIdentifier))
            .peerCheck();
    environment.clientVersion = qsw::Bundle::shortVersion();
    environment.embeddedAgentPath =
        orv::ProgramBundle::sibling(QString::fromLatin1(orv::ProgramBundle::agentName));
    environment.embeddedBundlePath = orv::ProgramBundle::bundleDirectory();
    environment.embeddedAgentVersion = [&agentService] { return agentService.embeddedAgentVersion(); };
    environment.serviceStatusReason = [&agentService] { return agentService.statusReason(); };
    environment.reregisterLoginAgent = [&agentService] { agentService.reregister(); };
    environment.launchAgent = [&agentService] { agentService.launchAgent(); };
    return environment;
}

orv::ErrorCardRules::Sources errorCardRuleSources(orv::DataStore& store, orv::AgentClient& agentClient,
                                                  orv::ErrorInsightsStore& errorCards) {
    orv::ErrorCardRules::Sources sources;
    sources.store = &store;
    sources.agent = [&agentClient] {
        using Kind = orv::AgentClient::Availability::Kind;
        const orv::AgentClient::Availability& availability = agentClient.availability();
        orv::ErrorCardRules::AgentState state;
        state.kind = availability.kind() == Kind::connected ? orv::ErrorCardRules::AgentState::Kind::connected
                     : availability.kind() == Kind::unavailable
                         ? orv::ErrorCardRules::AgentState::Kind::unavailable
                         : orv::ErrorCardRules::AgentState::Kind::connecting;
        state.reason = availability.text();
        return state;
    };
    sources.syncingAppIDs = [&agentClient] { return agentClient.syncingAppIDs(); };
    sources.databaseAvailability = [&errorCards](const QString& appID) {
        return errorCards.databaseAvailability(appID);
    };
    return sources;
}

// The services every window shares: the agent and its login service, usage signals, the launch's
// status log, app icons, error cards and the accounts' setup, key re-test and listing sheets.
struct Services {
    std::unique_ptr<orv::AgentServiceManager> agentService;
    std::unique_ptr<orv::AgentClient> agentClient;
    std::unique_ptr<orv::Analytics> analytics;
    std::unique_ptr<orv::LaunchStatusLog> statusLog;
    std::unique_ptr<orv::AppIconService> icons;
    std::unique_ptr<orv::ErrorInsightsStore> errorCards;
    // A sign-in that worked, in the settings or in onboarding, takes the expired-sign-in cards away.
    std::function<void()> clearCredentialsExpiredCards;
    std::unique_ptr<orv::ErrorCardRules> errorRules;
    std::unique_ptr<orv::AccountSetupContext> setup;
    std::unique_ptr<orv::AccountKeyRecheck> keyRecheck;
    orv::ListingSaves listingSaves;
    std::unique_ptr<const orv::ListingSheetServices> listingServices;
};

orv::AccountKeyRecheck::Environment keyRecheckEnvironment(const orv::KeychainStore& apiKeys,
                                                          orv::AgentClient& agentClient) {
    orv::AccountKeyRecheck::Environment environment;
    environment.makeInterface = orv::AccountKeyRecheck::clientMaker(apiKeys);
    environment.isSyncing = [&agentClient](const QString& appID) {
        return agentClient.syncingAppIDs().contains(appID);
    };
    return environment;
}

std::unique_ptr<Services> makeServices(Stores& stores) {
    orv::DataStore& store = *stores.store;
    auto services = std::make_unique<Services>();
    services->agentService = std::make_unique<orv::AgentServiceManager>(
        store, orv::AgentServiceManager::defaultEnvironment(stores.defaults));
    services->agentClient = std::make_unique<orv::AgentClient>(
        store, stores.notifications, agentClientEnvironment(*services->agentService));
    orv::AgentClient& agentClient = *services->agentClient;
    orv::Analytics::Environment analyticsEnvironment;
    analyticsEnvironment.defaults = &stores.defaults;
    services->analytics = std::make_unique<orv::Analytics>(store, stores.notifications, analyticsEnvironment);
    orv::Analytics& analytics = *services->analytics;
    services->statusLog = std::make_unique<orv::LaunchStatusLog>(store);

    services->icons = std::make_unique<orv::AppIconService>(store);
    orv::ErrorInsightsStore::Environment cardsEnvironment;
    cardsEnvironment.agent = &agentClient;
    cardsEnvironment.errorShown = [&analytics](const QString& kind) {
        analytics.send(orv::Analytics::Signal::errorShown, {{QStringLiteral("kind"), kind}});
    };
    services->errorCards =
        std::make_unique<orv::ErrorInsightsStore>(store, stores.notifications, std::move(cardsEnvironment));
    orv::ErrorInsightsStore& errorCards = *services->errorCards;
    services->clearCredentialsExpiredCards = [&errorCards] {
        errorCards.clear(orv::Insight::Kind::errorAICredentialsExpired, std::nullopt,
                         QDateTime::currentDateTimeUtc());
    };
    services->errorRules =
        std::make_unique<orv::ErrorCardRules>(errorCardRuleSources(store, agentClient, errorCards));
    orv::ErrorCardRules& errorRules = *services->errorRules;
    errorCards.setRules(
        {[&errorRules](orv::ErrorInsightsStore& cards) { errorRules.evaluateAgent(cards); },
         [&errorRules](orv::ErrorInsightsStore& cards, const orv::TrackedApp& app) {
             errorRules.evaluate(app, cards);
         },
         [&errorRules](orv::ErrorInsightsStore& cards) { errorRules.evaluateReports(cards); }});
    services->setup = std::make_unique<orv::AccountSetupContext>(store, stores.apiKeys);
    services->setup->errorCards = &errorCards;
    services->setup->agent = &agentClient;
    services->setup->analytics = &analytics;
    services->setup->icons = services->icons.get();
    services->keyRecheck =
        std::make_unique<orv::AccountKeyRecheck>(store, keyRecheckEnvironment(stores.apiKeys, agentClient));
    orv::AccountKeyRecheck& keyRecheck = *services->keyRecheck;
    QObject::connect(&store.changes(), &orv::DataStoreChanges::syncStateChanged, &keyRecheck,
                     &orv::AccountKeyRecheck::syncStateDidChange);
    services->listingServices = std::make_unique<const orv::ListingSheetServices>(
        store, stores.apiKeys, keyRecheck, agentClient, analytics);
    return services;
}

// The account sheets: adding an account hands it to the app picker.
struct AccountSheets {
    std::function<void(QWidget* from, const orv::Account& account,
                       const std::optional<QList<orv::ASCApp>>& apps, std::function<void()> onSaved)>
        presentAppPicker;
    std::function<void(QWidget* from,
                       std::function<void(const orv::Account&, const QList<orv::ASCApp>&)> onAdded)>
        presentAddAccount;
    // File › Add Account… and the settings' add button: the add sheet, then the picker for its apps.
    std::function<void(QWidget* window)> addAccount;
};

AccountSheets makeAccountSheets(const orv::AccountSetupContext& setup) {
    AccountSheets sheets;
    sheets.presentAppPicker = [&setup](QWidget* from, const orv::Account& account,
                                       const std::optional<QList<orv::ASCApp>>& apps,
                                       std::function<void()> onSaved) {
        orv::AppPickerViewController::present(setup, account, apps, from, std::move(onSaved));
    };
    sheets.presentAddAccount =
        [&setup](QWidget* from, std::function<void(const orv::Account&, const QList<orv::ASCApp>&)> onAdded) {
            orv::AddAccountView::presentSheet(setup, std::move(onAdded), from);
        };
    sheets.addAccount = [presentAddAccount = sheets.presentAddAccount,
                         presentAppPicker = sheets.presentAppPicker](QWidget* window) {
        QPointer<QWidget> presenter(window);
        presentAddAccount(window, [presenter, presentAppPicker](const orv::Account& account,
                                                                const QList<orv::ASCApp>& apps) {
            if (presenter) presentAppPicker(presenter, account, apps, {});
        });
    };
    return sheets;
}

orv::InsightListHelpers::Sources insightListSources(orv::DemoInsights& demoInsights,
                                                    orv::ErrorInsightsStore& errorCards,
                                                    orv::Analytics& analytics) {
    orv::InsightListHelpers::Sources sources;
    sources.demoInsights = [&demoInsights](const QString& appID) { return demoInsights.insights(appID); };
    sources.demoSeenThrough = [&demoInsights](const QString& appID) {
        return demoInsights.seenThrough(appID);
    };
    sources.markDemoSeen = [&demoInsights](const QString& appID) { return demoInsights.markSeen(appID); };
    sources.demoReport = [](const orv::ReportPeriod& period) -> std::optional<QString> {
        return orv::DemoData::report(period);
    };
    sources.errorCards = [&errorCards](const QString& appID) { return errorCards.insights(appID); };
    sources.sendSignal = [&analytics](const QString& name, const QMap<QString, QString>& parameters) {
        if (name == QLatin1String("Insight.shown"))
            analytics.send(orv::Analytics::Signal::insightShown, parameters);
    };
    return sources;
}

// What the main windows' panes and the settings window are made over.
struct Windows {
    orv::UIStateChanges uiState;
    std::unique_ptr<orv::DemoInsights> demoInsights;
    std::unique_ptr<orv::InsightListHelpers> insightLists;
    orv::ScrollPositionTable scrollPositions;
    orv::ToastCenter toasts;
    std::unique_ptr<orv::AppRefresher> refresher;
    std::unique_ptr<orv::AIChatStore> chatStore;
    std::unique_ptr<orv::AIDataExporter> aiExport;
    // Uploads that go on after their sheet closed; quitting stops them first.
    std::unique_ptr<orv::ScreenshotUploads> screenshotUploads;
    orv::MainWindowServices windowServices;
    // Made into the settings window on the first Settings command.
    std::unique_ptr<orv::SettingsContext> settings;
};

std::unique_ptr<Windows> makeWindows(Stores& stores, Services& services, const AccountSheets& sheets) {
    orv::DataStore& store = *stores.store;
    auto windows = std::make_unique<Windows>();
    windows->demoInsights = std::make_unique<orv::DemoInsights>(windows->uiState);
    windows->insightLists = std::make_unique<orv::InsightListHelpers>(
        store, windows->uiState, stores.defaults,
        insightListSources(*windows->demoInsights, *services.errorCards, *services.analytics));
    windows->refresher = std::make_unique<orv::AppRefresher>(
        orv::appRefreshOperations(services.agentClient.get()), &windows->toasts);
    windows->chatStore = std::make_unique<orv::AIChatStore>(store.rootURL());
    windows->aiExport = std::make_unique<orv::AIDataExporter>(store);
    windows->screenshotUploads = std::make_unique<orv::ScreenshotUploads>();

    orv::MainWindowServices& windowServices = windows->windowServices;
    windowServices.chats = windows->chatStore.get();
    windowServices.aiExport = windows->aiExport.get();
    windowServices.store = &store;
    windowServices.notifications = &stores.notifications;
    windowServices.uiState = &windows->uiState;
    windowServices.defaults = &stores.defaults;
    windowServices.agent = services.agentClient.get();
    windowServices.analytics = services.analytics.get();
    windowServices.icons = services.icons.get();
    windowServices.insights = windows->insightLists.get();
    windowServices.errorCards = services.errorCards.get();
    windowServices.demoInsights = windows->demoInsights.get();
    windowServices.scrollPositions = &windows->scrollPositions;
    windowServices.toasts = &windows->toasts;
    windowServices.refresher = windows->refresher.get();
    windowServices.setup = services.setup.get();
    windowServices.listing = services.listingServices.get();
    windowServices.listingSaves = &services.listingSaves;
    windowServices.keyRecheck = services.keyRecheck.get();
    windowServices.screenshotUploads = windows->screenshotUploads.get();
    windowServices.presentAddAccount = sheets.presentAddAccount;
    windowServices.presentAppPicker = [presentAppPicker = sheets.presentAppPicker](
                                          QWidget* from, const orv::Account& account,
                                          const std::optional<QList<orv::ASCApp>>& apps) {
        presentAppPicker(from, account, apps, {});
    };
    windowServices.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    // Older settings move into config.json (see migrateSettingsToConfig).
    windows->settings = std::make_unique<orv::SettingsContext>(orv::SettingsContext::standard(
        store, stores.notifications, stores.defaults, *services.agentClient, *services.agentService));
    orv::SettingsContext& settings = *windows->settings;
    settings.uiState = &windows->uiState;
    settings.addAccount = sheets.addAccount;
    settings.chooseApps = [presentAppPicker = sheets.presentAppPicker](QWidget* from,
                                                                       const orv::Account& account) {
        presentAppPicker(from, account, std::nullopt, {});
    };
    settings.editAccount = [setup = services.setup.get()](QWidget* from, const orv::Account& account) {
        orv::EditAccountSheet::present(*setup, account, from);
    };
    settings.clearCredentialsExpiredCards = services.clearCredentialsExpiredCards;
    return windows;
}

orv::ShellExtensions makeExtensions(Stores& stores, Services& services, const AccountSheets& sheets,
                                    Windows& windows) {
    orv::DataStore& store = *stores.store;
    qsw::UserDefaults& defaults = stores.defaults;
    orv::ShellExtensions extensions;
    extensions.recheckAccountKeys = [&store, &apiKeys = stores.apiKeys, &keyRecheck = *services.keyRecheck] {
        orv::KeychainSweep::sweepOrphans(store, apiKeys, &keyRecheck, keyRecheck.cancelToken());
        orv::AccountKeyRecheck::run(store, orv::AccountKeyRecheck::clientMaker(apiKeys), &keyRecheck,
                                    keyRecheck.cancelToken());
    };
    extensions.startErrorCards = [&errorCards = *services.errorCards] { errorCards.start(); };
    // The AI tools are looked for once on a worker, so that the windows find the answer ready: after
    // the first frame, since a login shell's profile can take as long as the window's whole start.
    // The territory map's outlines likewise, read for the Territories tab before it is first shown.
    extensions.afterFirstFrame = [] {
        orv::BinaryResolver::shared().releaseSearches();
        orv::BinaryResolver::shared().prewarm();
        orv::TerritoryShapes::prewarm();
    };
    extensions.addAccount = sheets.addAccount;
    extensions.migrateTimelineColumnsAtLaunch = [&defaults](orv::DataStore& dataStore) {
        orv::migrateTimelineColumnsAtLaunch(dataStore, defaults);
    };
    extensions.refreshDemoAppName = [&store] { orv::DemoData::refreshDemoAppName(store); };
    extensions.installDemoApp = [&store, &icons = *services.icons] {
        orv::DemoData::installDemoApp(store, [&icons](const QString& asset, const QString& appID) {
            return icons.installIconAsset(asset, appID);
        });
    };
    extensions.refreshAppIcons = [&icons = *services.icons](const QList<orv::TrackedApp>& apps) {
        icons.refresh(apps);
    };
    extensions.makeOnboardingWindow =
        [&stores, &services, sheets,
         installDemoApp = extensions.installDemoApp]() -> std::unique_ptr<orv::OnboardingWindowController> {
        return std::make_unique<orv::OnboardingWindow>(
            orv::OnboardingViewController::defaultOperations(
                {*stores.store, *services.agentClient, *services.agentService, *services.analytics,
                 installDemoApp, sheets.presentAddAccount, sheets.presentAppPicker, &stores.defaults,
                 services.clearCredentialsExpiredCards}),
            stores.defaults);
    };
    extensions.savedChatCount = [&chatStore = *windows.chatStore](const orv::TrackedApp& app) {
        return int(chatStore.load(app.id).size());
    };
    const QDateTime launchedAt = QDateTime::currentDateTimeUtc();
    extensions.removeScreenshotPreviews = [launchedAt] {
        qsw::runOnWorkerWithoutAnswer(
            qsw::CancelToken(), [launchedAt] { orv::ScreenshotUploadModel::sweepWorkRoot(launchedAt); });
    };
    extensions.screenshotUploadRunning = [&uploads = *windows.screenshotUploads] {
        return uploads.isUploading();
    };
    extensions.stopScreenshotUploads = [&uploads = *windows.screenshotUploads] { uploads.stopAll(5); };
    extensions.makeMainContent = [&windowServices =
                                      windows.windowServices]() -> std::unique_ptr<orv::MainContent> {
        return std::make_unique<orv::MainSplitViewController>(windowServices);
    };
    extensions.makeSettingsWindow = [&settings = *windows.settings]() -> QWidget* {
        return new orv::SettingsWindowController(settings);
    };
    extensions.migrateSettingsToConfig = [&defaults](orv::DataStore& dataStore) {
        orv::SettingsRules::migrateSettingsToConfig(defaults, dataStore);
    };
    return extensions;
}

std::unique_ptr<orv::AppDelegate> makeDelegate(const orv::OrvennaApplication& app, Stores& stores,
                                               Services& services, const orv::ShellExtensions& extensions) {
    orv::AppDelegate::Environment environment;
    environment.arguments = app.arguments();
    environment.startsAgent = !app.isProbing();
    return std::make_unique<orv::AppDelegate>(
        orv::AppDelegate::Services{*stores.store, stores.notifications, *services.agentClient,
                                   *services.agentService, *services.analytics, stores.defaults,
                                   *services.statusLog},
        extensions, std::move(environment));
}

// What reaches the delegate once it exists: the secondary windows, the account settings, the agent's
// request to quit, links and reopens from later launches, and activation.
void connectDelegate(orv::AppDelegate& delegate, orv::OrvennaApplication& app,
                     orv::ApplicationInstance& instance, Services& services, Windows& windows,
                     orv::SecondaryWindows& secondaryWindows) {
    secondaryWindows.setDelegate(&delegate);
    windows.windowServices.openAccountSettings = [&delegate](const QUuid& accountID) {
        delegate.showAccountSettings(accountID);
    };
    services.agentClient->setTerminateApplication([&delegate] {
        delegate.applicationWillTerminate();
        QCoreApplication::quit();
    });
    QObject::connect(&instance, &orv::ApplicationInstance::linksReceived, &delegate,
                     [&delegate](const QStringList& received) {
                         delegate.applicationShouldHandleReopen();
                         delegate.openURLs(received);
                     });
    QObject::connect(&instance, &orv::ApplicationInstance::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(); });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate,
                     [&delegate](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive) delegate.applicationDidBecomeActive();
                     });
}

}  // namespace

int main(int argc, char** argv) {
    // Views read years of an app's data on workers and let it go: at most two heap arenas, whose
    // large blocks go back to the system when freed.
    orv::ProcessMemory::configureForLongIdle();
    // A peer that goes away mid-write must not end the application.
    std::signal(SIGPIPE, SIG_IGN);
    orv::OrvennaApplication app(argc, argv);
    applyApplicationConventions();
    // The test harness's runs start nothing (suites build the parts they test themselves).
    if (orv::AppDelegate::isRunningUnderTestHarness()) return 0;

    const QStringList links = linksOf(app.arguments());
    orv::ApplicationInstance instance(orv::AppEnvironment::runtimeFolderURL());
    if (const std::optional<int> leaving = claimInstance(instance, links)) return *leaving;

    const QString dataRoot = orv::AppEnvironment::dataRootURL();
    // Every call of the worker helper from here on registers with it; the stores wait for them all.
    qsw::WorkerSynchronizer workers;
    app.setWorkers(&workers);
    startLaunchWork(dataRoot);
    const auto stores = makeStores(dataRoot, workers);
    const auto services = makeServices(*stores);
    const AccountSheets sheets = makeAccountSheets(*services->setup);
    const auto windows = makeWindows(*stores, *services, sheets);
    orv::ShellExtensions extensions = makeExtensions(*stores, *services, sheets, *windows);
    orv::SecondaryWindows secondaryWindows({*stores->store, *services->agentClient, *services->analytics,
                                            stores->defaults, services->icons.get()});
    secondaryWindows.install(extensions);
    const auto delegate = makeDelegate(app, *stores, *services, extensions);
    connectDelegate(*delegate, app, instance, *services, *windows, secondaryWindows);

    delegate->openURLs(links);
    delegate->applicationDidFinishLaunching();
    return app.exec();
}
