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
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"
#include "app/AppDelegate.h"
#include "app/Models/AppRefresher.h"
#include "app/Models/ErrorCardRules.h"
#include "app/Models/InsightListHelpers.h"
#include "app/Models/ListingSaves.h"
#include "app/Models/ScreenshotUploadModel.h"
#include "app/Models/ScreenshotUploads.h"
#include "app/Models/ScrollMemory.h"
#include "app/Models/SettingsRules.h"
#include "app/Models/TerritoryShapes.h"
#include "app/Models/TimelineColumnMigrations.h"
#include "app/Models/ToastCenter.h"
#include "app/OrvennaApplication.h"
#include "app/SecondaryWindows.h"
#include "app/Services/AI/AIChatStore.h"
#include "app/Services/AI/AIDataExporter.h"
#include "app/Services/AccountKeyRecheck.h"
#include "app/Services/AccountSetupContext.h"
#include "app/Services/AgentClient.h"
#include "app/Services/AgentServiceManager.h"
#include "app/Services/Analytics.h"
#include "app/Services/AppIconService.h"
#include "app/Services/AppRefreshOperations.h"
#include "app/Services/ApplicationInstance.h"
#include "app/Services/DemoData.h"
#include "app/Services/DemoInsights.h"
#include "app/Services/ErrorInsightsStore.h"
#include "app/Services/KeychainSweep.h"
#include "app/Services/LaunchStatusLog.h"
#include "app/Services/Listing/ListingSheetServices.h"
#include "app/ViewControllers/AddAccountView.h"
#include "app/ViewControllers/AppPickerViewController.h"
#include "app/ViewControllers/AppearanceController.h"
#include "app/ViewControllers/MainSplitViewController.h"
#include "app/ViewControllers/OnboardingWindow.h"
#include "app/ViewControllers/Settings/EditAccountSheet.h"
#include "app/ViewControllers/Settings/SettingsWindowController.h"
#include "app/Views/ComboBoxAccessible.h"
#include "app/Views/SymbolIcons.h"
#include "platform/AppEnvironment.h"
#include "platform/KeychainStore.h"
#include "platform/ProgramBundle.h"
#include "platform/ProgramInfo.h"
#include "utils/Bundle.h"
#include "utils/Dispatch.h"

namespace {

void complain(const QString& text) {
    const QByteArray line = "Orvenna: " + text.toUtf8() + "\n";
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

}  // namespace

int main(int argc, char** argv) {
    // A peer that goes away mid-write must not end the application.
    std::signal(SIGPIPE, SIG_IGN);
    orv::OrvennaApplication app(argc, argv);
    orv::ProgramInfo::applyProcessConventions();
    // Chat turns and one-shot runs of this program are booked in "ai-usage/ui.json".
    orv::AIUsageStore::setCurrentWriter(orv::AIUsageStore::Writer::ui);
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quistralworks.Orvenna"));
    orv::SymbolIcons::installThemeFallback();
    orv::ComboBoxAccessible::install();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/Orvenna.svg")));
    // The test harness's runs start nothing (suites build the parts they test themselves).
    if (orv::AppDelegate::isRunningUnderTestHarness()) return 0;

    QStringList links;
    for (const QString& argument : app.arguments().mid(1))
        if (!argument.startsWith(u'-')) links.append(argument);

    orv::ApplicationInstance instance(orv::AppEnvironment::runtimeFolderURL());
    QString problem;
    switch (instance.claim(links, &problem)) {
        case orv::ApplicationInstance::Claim::primary:
            break;
        case orv::ApplicationInstance::Claim::forwarded:
            return 0;
        case orv::ApplicationInstance::Claim::failed:
            complain(QStringLiteral("another Orvenna is running but could not be reached (%1)").arg(problem));
            return 1;
    }

    // Only the primary instance goes on (a forwarding one returns while these would still run). The
    // font database is filled on a worker while the log, the data store and the window's services are
    // set up: filling it (fontconfig's setup and the family list) is a tenth of the work before the
    // first frame, and the window's first text would otherwise do it on the main thread.
    qsw::globalQueueAsync([] { QFontDatabase::families(); });
    // The AI tools are looked for after the first frame (see afterFirstFrame below).
    orv::BinaryResolver::shared().holdSearches();
    const QString dataRoot = orv::AppEnvironment::dataRootURL();
    orv::AppDelegate::configureFileLogging(dataRoot);
    // The list of image format plugins, which the window's first icon would otherwise gather on
    // the main thread by reading every plugin file.
    qsw::globalQueueAsync([] { QImageReader::supportedImageFormats(); });
    orv::NotificationCenter notifications;
    const auto keys = orv::KeychainStore::secretServiceBackend();
    orv::DataStore store(orv::DataStore::Program::application, dataRoot, notifications,
                         orv::DataStore::keychainOf(orv::KeychainStore::apiKeys(keys)));
    qsw::UserDefaults& defaults = orv::AppEnvironment::defaults();

    orv::AgentServiceManager agentService(store, orv::AgentServiceManager::defaultEnvironment(defaults));
    orv::AgentClient::Environment clientEnvironment;
    clientEnvironment.socketPath = orv::AgentSocketPath::socketPath();
    clientEnvironment.agentCheck =
        orv::PeerRequirement::agentService(QString::fromLatin1(orv::PeerRequirement::agentIdentifier))
            .peerCheck();
    clientEnvironment.clientVersion = qsw::Bundle::shortVersion();
    clientEnvironment.embeddedAgentPath =
        orv::ProgramBundle::sibling(QString::fromLatin1(orv::ProgramBundle::agentName));
    clientEnvironment.embeddedBundlePath = orv::ProgramBundle::bundleDirectory();
    clientEnvironment.embeddedAgentVersion = [&agentService] { return agentService.embeddedAgentVersion(); };
    clientEnvironment.serviceStatusReason = [&agentService] { return agentService.statusReason(); };
    clientEnvironment.reregisterLoginAgent = [&agentService] { agentService.reregister(); };
    clientEnvironment.launchAgent = [&agentService] { agentService.launchAgent(); };
    orv::AgentClient agentClient(store, notifications, std::move(clientEnvironment));

    orv::Analytics::Environment analyticsEnvironment;
    analyticsEnvironment.defaults = &defaults;
    orv::Analytics analytics(store, notifications, analyticsEnvironment);
    orv::LaunchStatusLog statusLog(store);

    orv::AppIconService icons(store, notifications);
    orv::ErrorInsightsStore::Environment cardsEnvironment;
    cardsEnvironment.errorShown = [&analytics](const QString& kind) {
        analytics.send(orv::Analytics::Signal::errorShown, {{QStringLiteral("kind"), kind}});
    };
    orv::ErrorInsightsStore errorCards(store, notifications, std::move(cardsEnvironment));
    // A sign-in that worked, in the settings or in onboarding, takes the expired-sign-in cards away.
    const auto clearCredentialsExpiredCards = [&errorCards] {
        errorCards.clear(orv::Insight::Kind::errorAICredentialsExpired, std::nullopt,
                         QDateTime::currentDateTimeUtc());
    };
    orv::ErrorCardRules::Sources ruleSources;
    ruleSources.store = &store;
    ruleSources.agent = [&agentClient] {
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
    ruleSources.syncingAppIDs = [&agentClient] { return agentClient.syncingAppIDs(); };
    ruleSources.databaseAvailability = [&errorCards](const QString& appID) {
        return errorCards.databaseAvailability(appID);
    };
    orv::ErrorCardRules errorRules(std::move(ruleSources));
    errorCards.setRules(
        {[&errorRules](orv::ErrorInsightsStore& cards) { errorRules.evaluateAgent(cards); },
         [&errorRules](orv::ErrorInsightsStore& cards, const orv::TrackedApp& app) {
             errorRules.evaluate(app, cards);
         },
         [&errorRules](orv::ErrorInsightsStore& cards) { errorRules.evaluateReports(cards); }});
    const orv::KeychainStore apiKeys = orv::KeychainStore::apiKeys(keys);
    orv::AccountSetupContext setup(store, apiKeys);
    setup.errorCards = &errorCards;
    setup.agent = &agentClient;
    setup.analytics = &analytics;
    setup.icons = &icons;
    orv::AccountKeyRecheck keyRecheck(
        store, {orv::AccountKeyRecheck::clientMaker(apiKeys), {}, [&agentClient](const QString& appID) {
                    return agentClient.syncingAppIDs().contains(appID);
                }});
    notifications.addObserver(orv::NotificationName::syncStateDidChange, &keyRecheck,
                              [&keyRecheck](const orv::NotificationCenter::Notification& notification) {
                                  keyRecheck.syncStateDidChange(notification.appID());
                              });
    orv::ListingSaves listingSaves;
    const orv::ListingSheetServices listingServices(store, apiKeys, keyRecheck, agentClient, analytics);
    // The account sheets: adding an account hands it to the app picker.
    const auto presentAppPicker = [&setup](QWidget* from, const orv::Account& account,
                                           const std::optional<QList<orv::ASCApp>>& apps,
                                           std::function<void()> onSaved) {
        orv::AppPickerViewController::present(setup, account, apps, from, std::move(onSaved));
    };
    const auto presentAddAccount =
        [&setup](QWidget* from, std::function<void(const orv::Account&, const QList<orv::ASCApp>&)> onAdded) {
            orv::AddAccountView::presentSheet(setup, std::move(onAdded), from);
        };
    orv::ShellExtensions extensions;
    extensions.recheckAccountKeys = [&] {
        orv::KeychainSweep::sweepOrphans(store, apiKeys, &keyRecheck, keyRecheck.cancelToken());
        orv::AccountKeyRecheck::run(store, orv::AccountKeyRecheck::clientMaker(apiKeys), &keyRecheck,
                                    keyRecheck.cancelToken());
    };
    extensions.startErrorCards = [&errorCards] { errorCards.start(); };
    // The AI tools are looked for once on a worker, so that the windows find the answer ready: after
    // the first frame, since a login shell's profile can take as long as the window's whole start.
    // The territory map's outlines likewise, read for the Territories tab before it is first shown.
    extensions.afterFirstFrame = [] {
        orv::BinaryResolver::shared().releaseSearches();
        orv::BinaryResolver::shared().prewarm();
        orv::TerritoryShapes::prewarm();
    };
    extensions.addAccount = [presentAddAccount, presentAppPicker](QWidget* window) {
        QPointer<QWidget> presenter(window);
        presentAddAccount(window, [presenter, presentAppPicker](const orv::Account& account,
                                                                const QList<orv::ASCApp>& apps) {
            if (presenter) presentAppPicker(presenter, account, apps, {});
        });
    };
    extensions.migrateTimelineColumnsAtLaunch = [&defaults](orv::DataStore& dataStore) {
        orv::migrateTimelineColumnsAtLaunch(dataStore, defaults);
    };
    extensions.refreshDemoAppName = [&store] { orv::DemoData::refreshDemoAppName(store); };
    extensions.installDemoApp = [&store, &icons] {
        orv::DemoData::installDemoApp(store, [&icons](const QString& asset, const QString& appID) {
            return icons.installIconAsset(asset, appID);
        });
    };
    extensions.refreshAppIcons = [&icons](const QList<orv::TrackedApp>& apps) { icons.refresh(apps); };
    extensions.makeOnboardingWindow = [&]() -> std::unique_ptr<orv::OnboardingWindowController> {
        return std::make_unique<orv::OnboardingWindow>(
            orv::OnboardingViewController::defaultOperations(
                {store, agentClient, agentService, analytics, extensions.installDemoApp, &notifications,
                 presentAddAccount, presentAppPicker, &defaults, clearCredentialsExpiredCards}),
            defaults);
    };
    // The main windows' panes.
    orv::DemoInsights demoInsights(notifications);
    orv::InsightListHelpers::Sources insightSources;
    insightSources.demoInsights = [&demoInsights](const QString& appID) {
        return demoInsights.insights(appID);
    };
    insightSources.demoSeenThrough = [&demoInsights](const QString& appID) {
        return demoInsights.seenThrough(appID);
    };
    insightSources.markDemoSeen = [&demoInsights](const QString& appID) {
        return demoInsights.markSeen(appID);
    };
    insightSources.demoReport = [](const orv::ReportPeriod& period) -> std::optional<QString> {
        return orv::DemoData::report(period);
    };
    insightSources.errorCards = [&errorCards](const QString& appID) { return errorCards.insights(appID); };
    insightSources.sendSignal = [&analytics](const QString& name, const QMap<QString, QString>& parameters) {
        if (name == QLatin1String("Insight.shown"))
            analytics.send(orv::Analytics::Signal::insightShown, parameters);
    };
    orv::InsightListHelpers insightLists(store, notifications, defaults, std::move(insightSources));
    orv::ScrollPositionTable scrollPositions;
    orv::ToastCenter toasts;
    orv::AppRefresher refresher(orv::appRefreshOperations(&agentClient), &toasts);
    orv::AIChatStore chatStore(store.rootURL());
    orv::AIDataExporter aiExport(store);
    extensions.savedChatCount = [&chatStore](const orv::TrackedApp& app) {
        return int(chatStore.load(app.id).size());
    };
    orv::MainWindowServices windowServices;
    windowServices.chats = &chatStore;
    windowServices.aiExport = &aiExport;
    windowServices.store = &store;
    windowServices.notifications = &notifications;
    windowServices.defaults = &defaults;
    windowServices.agent = &agentClient;
    windowServices.analytics = &analytics;
    windowServices.icons = &icons;
    windowServices.insights = &insightLists;
    windowServices.errorCards = &errorCards;
    windowServices.demoInsights = &demoInsights;
    windowServices.scrollPositions = &scrollPositions;
    windowServices.toasts = &toasts;
    windowServices.refresher = &refresher;
    windowServices.setup = &setup;
    windowServices.listing = &listingServices;
    windowServices.listingSaves = &listingSaves;
    windowServices.keyRecheck = &keyRecheck;
    // Uploads that go on after their sheet closed; quitting stops them first.
    orv::ScreenshotUploads screenshotUploads(notifications);
    windowServices.screenshotUploads = &screenshotUploads;
    const QDateTime launchedAt = QDateTime::currentDateTimeUtc();
    extensions.removeScreenshotPreviews = [launchedAt] {
        qsw::globalQueueAsync([launchedAt] { orv::ScreenshotUploadModel::sweepWorkRoot(launchedAt); });
    };
    extensions.screenshotUploadRunning = [&screenshotUploads] { return screenshotUploads.isUploading(); };
    extensions.stopScreenshotUploads = [&screenshotUploads] { screenshotUploads.stopAll(5); };
    windowServices.presentAddAccount = presentAddAccount;
    windowServices.presentAppPicker = [presentAppPicker](QWidget* from, const orv::Account& account,
                                                         const std::optional<QList<orv::ASCApp>>& apps) {
        presentAppPicker(from, account, apps, {});
    };
    windowServices.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    extensions.makeMainContent = [&windowServices]() -> std::unique_ptr<orv::MainContent> {
        return std::make_unique<orv::MainSplitViewController>(windowServices);
    };
    // The settings window, made on the first Settings command; older settings move into config.json.
    orv::SettingsContext settings =
        orv::SettingsContext::standard(store, notifications, defaults, agentClient, agentService);
    settings.addAccount = extensions.addAccount;
    settings.chooseApps = [presentAppPicker](QWidget* from, const orv::Account& account) {
        presentAppPicker(from, account, std::nullopt, {});
    };
    settings.editAccount = [&setup](QWidget* from, const orv::Account& account) {
        orv::EditAccountSheet::present(setup, account, from);
    };
    settings.clearCredentialsExpiredCards = clearCredentialsExpiredCards;
    extensions.makeSettingsWindow = [&settings]() -> QWidget* {
        return new orv::SettingsWindowController(settings);
    };
    extensions.migrateSettingsToConfig = [&defaults](orv::DataStore& dataStore) {
        orv::SettingsRules::migrateSettingsToConfig(defaults, dataStore);
    };
    orv::SecondaryWindows secondaryWindows({store, agentClient, analytics, defaults, &icons});
    secondaryWindows.install(extensions);

    orv::AppDelegate::Environment environment;
    environment.arguments = app.arguments();
    environment.startsAgent = !app.isProbing();
    orv::AppDelegate delegate(
        {store, notifications, agentClient, agentService, analytics, defaults, statusLog}, extensions,
        std::move(environment));
    secondaryWindows.setDelegate(&delegate);
    windowServices.openAccountSettings = [&delegate](const QUuid& accountID) {
        delegate.showAccountSettings(accountID);
    };
    agentClient.setTerminateApplication([&delegate] {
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

    delegate.openURLs(links);
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
