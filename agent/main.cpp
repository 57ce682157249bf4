// OrvennaAgent: the background program that owns all fetching and every derived file. main() builds
// the process's objects and hands them to the start-up sequence (AgentDelegate).
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QPointer>
#include <csignal>
#include <memory>

#include "Model/Agent/PeerRequirement.h"
#include "Services/AI/MCPServerWiring.h"
#include "Services/ASC/ASCReviewsSource.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Agent/ApplicationInstanceLock.h"
#include "Services/Database/StartupRepairGate.h"
#include "Services/Storage/AIUsageStore.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/ReviewsStore.h"
#include "Services/Sync/SegmentLoader.h"
#include "Services/Sync/SyncEngine.h"
#include "agent/AgentASCWork.h"
#include "agent/AgentBackends.h"
#include "agent/AgentDelegate.h"
#include "agent/AgentInstanceLock.h"
#include "agent/AgentRefreshFollowUps.h"
#include "agent/AgentStopSignals.h"
#include "agent/BackfillClient.h"
#include "agent/DataFolderDefaults.h"
#include "agent/FreedesktopNotifications.h"
#include "agent/IdleMemory.h"
#include "agent/InsightReviewer.h"
#include "agent/IntegrationsSync.h"
#include "agent/MCPLaunchRegistry.h"
#include "agent/MenuExtraController.h"
#include "agent/MenuExtraTray.h"
#include "agent/NotificationService.h"
#include "agent/RatingsScheduler.h"
#include "agent/RefreshScheduler.h"
#include "agent/Reports/ListingAIReviewer.h"
#include "agent/Reports/ReportGenerator.h"
#include "agent/ReviewsScheduler.h"
#include "agent/SchedulerClock.h"
#include "agent/SyncEngineRunner.h"
#include "agent/SystemWatch.h"
#include "agent/VersionEventImporter.h"
#include "platform/AppEnvironment.h"
#include "platform/AppLog.h"
#include "platform/KeychainStore.h"
#include "platform/ProcessMemory.h"
#include "platform/ProgramBundle.h"
#include "platform/ProgramInfo.h"
#include "utils/UserDefaults.h"
#include "utils/WorkerSynchronizer.h"

namespace {

// The process itself: the tray module where a display is (its widgets live in the module beside this
// executable, so a headless agent never maps them) and the application object made from it.
struct AgentProcess {
    bool displayPresent = false;
    const orv::MenuExtraTray* tray = nullptr;
    QString trayProblem;
    std::unique_ptr<QCoreApplication> application;
};

AgentProcess makeProcess(int& argc, char** argv) {
    orv::ProcessMemory::configureForLongIdle();
    // A client that goes away mid-answer must not end the agent.
    std::signal(SIGPIPE, SIG_IGN);
    // A GUI application only where a display is there (for the tray); the agent never needs one.
    AgentProcess process;
    process.displayPresent = orv::MenuExtraController::displayPresent();
    if (process.displayPresent) {
        // No application yet to ask for its path: the kernel's link to our executable, resolved.
        const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        if (executable.isEmpty())
            process.trayProblem = QStringLiteral("the agent's own executable could not be resolved");
        else
            process.tray =
                orv::MenuExtraTray::open(QFileInfo(executable).absolutePath(), &process.trayProblem);
    }
    process.application.reset(process.tray ? process.tray->makeApplication(argc, argv)
                                           : new QCoreApplication(argc, argv));
    orv::ProgramInfo::applyProcessConventions();
    // The AI reports and listing reviews of this program are booked in "ai-usage/agent.json".
    orv::AIUsageStore::setCurrentWriter(orv::AIUsageStore::Writer::agent);
    return process;
}

int printVersion() {
    const QByteArray line = "OrvennaAgent " + orv::AgentDelegate::agentVersionText().toUtf8() + "\n";
    return ::write(1, line.constData(), static_cast<size_t>(line.size())) == line.size() ? 0 : 1;
}

struct Stores {
    // The program's pool work ends here, cancelled where it can be, before anything of the stores goes:
    // the other bags are gone by now, and no work runs once the stores are. Then the schedulers' marks,
    // written behind, reach the disk.
    ~Stores() {
        workers.cancelAndWait();
        qsw::UserDefaults::standard().flush();
    }

    qsw::WorkerSynchronizer& workers;
    orv::NotificationCenter notifications;
    std::shared_ptr<orv::KeychainBackend> keys;
    std::unique_ptr<orv::DataStore> store;
    // The schedulers' marks of this data folder in the agent's defaults.
    std::unique_ptr<orv::DataFolderDefaults> defaults;

    orv::KeychainStore apiKeys() const { return orv::KeychainStore::apiKeys(keys); }
};

std::unique_ptr<Stores> makeStores(const QString& dataRoot, qsw::WorkerSynchronizer& workers) {
    auto stores = std::make_unique<Stores>(workers);
    stores->keys = orv::KeychainStore::secretServiceBackend();
    stores->store =
        std::make_unique<orv::DataStore>(orv::DataStore::Program::agent, dataRoot, stores->notifications,
                                         orv::DataStore::keychainOf(stores->apiKeys()));
    stores->defaults = std::make_unique<orv::DataFolderDefaults>(qsw::UserDefaults::standard(), dataRoot,
                                                                 orv::AppEnvironment::userDataRootURL());
    return stores;
}

// The App Store Connect work and the backends the socket's operations reach it through.
struct ASCWork {
    // The insight reviewer is made with the services, over this work; the sales scheduler reaches
    // it through this pointer.
    QPointer<orv::InsightReviewer> insightReviewer;
    std::unique_ptr<orv::AgentASCWork> work;
    orv::AgentBackends backends;
    orv::StartupRepairGate gate;
};

std::unique_ptr<ASCWork> makeASCWork(Stores& stores) {
    auto asc = std::make_unique<ASCWork>();
    orv::AgentASCWork::Options options;
    options.sales.review = [reviewer = &asc->insightReviewer](const orv::TrackedApp& app) {
        if (*reviewer) (*reviewer)->reviewInTurn(app);
    };
    asc->work = std::make_unique<orv::AgentASCWork>(*stores.store, stores.notifications, stores.apiKeys(),
                                                    std::move(options));
    asc->backends.connectASCWork(asc->work.get());
    return asc;
}

orv::InsightReviewer::Environment insightReviewerEnvironment(orv::AgentASCWork& ascWork,
                                                             orv::NotificationService& notificationService,
                                                             orv::ListingAIReviewer& listingAIReviewer) {
    orv::InsightReviewer::Environment environment;
    environment.readListing = [&ascWork](const orv::TrackedApp& app, QObject* context,
                                         orv::InsightReviewer::ListingDone done) {
        ascWork.listings().readListing(app, QDateTime::currentDateTimeUtc(), context, std::move(done));
    };
    environment.readVersionTexts = [&ascWork](const orv::TrackedApp& app, const QString& versionID,
                                              QObject* context, orv::InsightReviewer::ListingDone done) {
        ascWork.listings().readVersion(app, versionID, QDateTime::currentDateTimeUtc(), context,
                                       std::move(done));
    };
    environment.refreshVersionList = [&ascWork](const orv::TrackedApp& app, QObject* context,
                                                orv::InsightReviewer::ListingDone done) {
        ascWork.listings().refreshVersionList(app, QDateTime::currentDateTimeUtc(), context, std::move(done));
    };
    environment.readReviews = [&ascWork](const orv::TrackedApp& app, double fullReadEvery, QObject* context,
                                         orv::InsightReviewer::ReadDone done) {
        ascWork.readReviews(app, QDateTime::currentDateTimeUtc(), fullReadEvery, context, std::move(done));
    };
    environment.reportInsights = [&notificationService](const orv::TrackedApp& app,
                                                        const QList<orv::Insight>& added) {
        notificationService.reportInsights(app, added);
    };
    environment.scheduleListingAIReview = [&listingAIReviewer](const orv::TrackedApp& app, bool force) {
        listingAIReviewer.scheduleReview(app, force);
    };
    return environment;
}

orv::ReviewsScheduler::Environment reviewsSchedulerEnvironment(const Stores& stores,
                                                               orv::AgentBackends& backends) {
    orv::ReviewsScheduler::Environment environment;
    environment.defaults = stores.defaults.get();
    environment.read = [apiKeys = stores.apiKeys(), reviewsStore = orv::ReviewsStore(stores.store->paths())](
                           const orv::TrackedApp& app, const orv::Account& account, const QDateTime& at,
                           const qsw::CancelToken& stopping) {
        orv::ASCReviewsSource source(account, apiKeys, app.id, stopping);
        return orv::ReviewsService::read(app, at, orv::ReviewsService::never, source, reviewsStore);
    };
    environment.reviewReviews = [&backends](const orv::TrackedApp& app) { backends.reviewReviews(app); };
    return environment;
}

// What the agent does for the apps besides syncing: notifications, insight and listing reviews,
// ratings, reviews, integrations, version history and reports.
struct Services {
    std::unique_ptr<orv::FreedesktopNotifications> desktopNotifications;
    std::unique_ptr<orv::NotificationService> notificationService;
    std::unique_ptr<orv::ListingAIReviewer> listingAIReviewer;
    std::unique_ptr<orv::InsightReviewer> reviewer;
    std::unique_ptr<orv::RatingsScheduler> ratings;
    std::unique_ptr<orv::ReviewsScheduler> reviews;
    std::unique_ptr<orv::IntegrationsSync> integrations;
    std::unique_ptr<orv::VersionEventImporter::Store> versionEvents;
    std::unique_ptr<orv::VersionEventImporter> versionHistory;
    std::unique_ptr<orv::ReportGenerator> reports;
};

std::unique_ptr<Services> makeServices(Stores& stores, ASCWork& asc) {
    orv::DataStore& store = *stores.store;
    auto services = std::make_unique<Services>();
    // What the notification server cannot keep for us lives beside the socket, for this session.
    services->desktopNotifications = std::make_unique<orv::FreedesktopNotifications>(
        QDBusConnection::sessionBus(),
        orv::AppEnvironment::runtimeFolderURL() + QStringLiteral("/shown-notifications.json"));
    services->notificationService =
        std::make_unique<orv::NotificationService>(store, *services->desktopNotifications);
    orv::NotificationService& notificationService = *services->notificationService;
    notificationService.onOpen = [](const std::optional<orv::NotificationLink>& link) {
        orv::AgentDelegate::openMainApp(link, orv::ProgramBundle::bundleDirectory());
    };
    orv::ListingAIReviewer::Environment listingAIEnvironment;
    listingAIEnvironment.reportInsights = [&notificationService](const orv::TrackedApp& app,
                                                                 const QList<orv::Insight>& added) {
        notificationService.reportInsights(app, added);
    };
    services->listingAIReviewer = std::make_unique<orv::ListingAIReviewer>(
        store, orv::SchedulerClock::system(), std::move(listingAIEnvironment));
    services->reviewer = std::make_unique<orv::InsightReviewer>(
        store, insightReviewerEnvironment(*asc.work, notificationService, *services->listingAIReviewer));
    asc.insightReviewer = services->reviewer.get();
    orv::RatingsScheduler::Environment ratingsEnvironment;
    ratingsEnvironment.defaults = stores.defaults.get();
    services->ratings =
        std::make_unique<orv::RatingsScheduler>(store, stores.notifications, std::move(ratingsEnvironment));
    services->reviews = std::make_unique<orv::ReviewsScheduler>(
        store, notificationService, reviewsSchedulerEnvironment(stores, asc.backends));
    orv::IntegrationsSync::Environment integrationsEnvironment;
    integrationsEnvironment.googleAnalytics = orv::IntegrationsSync::googleAnalyticsFetch(stores.apiKeys());
    services->integrations =
        std::make_unique<orv::IntegrationsSync>(store, std::move(integrationsEnvironment));
    services->versionEvents = orv::VersionEventImporter::storeOf(store.versionEvents());
    services->versionHistory = std::make_unique<orv::VersionEventImporter>(
        store, *services->versionEvents, orv::VersionEventImporter::catalogueRequest());
    orv::ReportGenerator::Environment reportsEnvironment;
    reportsEnvironment.reportReady = [&notificationService](const orv::TrackedApp& app,
                                                            const orv::Insight& insight) {
        notificationService.reportReady(app, insight);
    };
    services->reports = std::make_unique<orv::ReportGenerator>(store, orv::SchedulerClock::system(),
                                                               std::move(reportsEnvironment));
    asc.backends.attach({services->ratings.get(), services->reviews.get(), &notificationService,
                         services->integrations.get(), services->reviewer.get(), services->reports.get()});
    return services;
}

// The AI tools' runs going now: the agent's own register here, and the application's over the
// socket; the MCP server each run's tool starts has its launch confirmed against them.
std::shared_ptr<orv::MCPLaunchRegistry> makeLaunches() {
    auto launches = std::make_shared<orv::MCPLaunchRegistry>();
    orv::MCPServerWiring::setRegistrar([weak = std::weak_ptr(launches)](const QString& token) {
        const auto live = weak.lock();
        return live ? live->hold(token) : orv::MCPServerWiring::Registration{};
    });
    return launches;
}

std::unique_ptr<orv::AgentDelegate> makeDelegate(Stores& stores, ASCWork& asc, const orv::MenuExtraTray* tray,
                                                 std::shared_ptr<orv::MCPLaunchRegistry> launches) {
    orv::AgentDelegate::Options options;
    options.socketPath = orv::AgentSocketPath::socketPath();
    options.peerCheck = orv::AgentSocketServer::admitting(orv::PeerRequirement::agentClients());
    options.applicationRunning = [] {
        return orv::ApplicationInstanceLock::isHeld(orv::AppEnvironment::runtimeFolderURL());
    };
    options.discoveryLister = orv::ASCAppDiscoveryService::ascLister(stores.keys);
    options.maintenanceSteps = orv::LaunchMaintenance::agentSteps(*stores.store);
    options.environment.agentVersion = orv::AgentDelegate::agentVersionText();
    options.environment.bundlePath = orv::ProgramBundle::bundleDirectory();
    options.environment.executablePath = QCoreApplication::applicationFilePath();
    options.environment.terminate = [] { QCoreApplication::quit(); };
    options.environment.launches = std::move(launches);
    options.menuExtraTray = tray;
    return std::make_unique<orv::AgentDelegate>(*stores.store, stores.notifications, asc.backends, asc.gate,
                                                std::move(options));
}

// The sync and what wakes it: the system's sleep and wake, the refresh schedule and its follow-ups.
struct Schedulers {
    orv::SystemWatch systemWatch;
    orv::CurlSegmentLoader segmentLoader;
    std::unique_ptr<orv::SyncEngine> syncEngine;
    std::unique_ptr<orv::SyncEngineRunner> syncRunner;
    std::unique_ptr<orv::AgentRefreshFollowUps> followUps;
    std::unique_ptr<orv::RefreshScheduler> refreshScheduler;
};

std::unique_ptr<Schedulers> makeSchedulers(Stores& stores, ASCWork& asc, Services& services,
                                           orv::AgentDelegate& delegate) {
    auto schedulers = std::make_unique<Schedulers>();
    QObject::connect(&schedulers->systemWatch, &orv::SystemWatch::woke, services.ratings.get(),
                     &orv::RatingsScheduler::wake);
    schedulers->syncEngine = std::make_unique<orv::SyncEngine>(schedulers->segmentLoader);
    schedulers->syncRunner =
        std::make_unique<orv::SyncEngineRunner>(*schedulers->syncEngine, stores.apiKeys(), &asc.gate);
    schedulers->followUps = std::make_unique<orv::AgentRefreshFollowUps>(orv::AgentRefreshFollowUps::Parts{
        services.notificationService.get(), services.integrations.get(), services.versionHistory.get(),
        services.ratings.get(), services.reviewer.get(), services.reports.get()});
    orv::RefreshScheduler::Options options;
    options.sync = schedulers->syncRunner.get();
    options.followUps = schedulers->followUps.get();
    options.backfillClient = orv::BackfillClient::asc(stores.apiKeys());
    options.discoveryScan = orv::RefreshScheduler::scanOf(delegate.discovery());
    options.systemWatch = &schedulers->systemWatch;
    schedulers->refreshScheduler =
        std::make_unique<orv::RefreshScheduler>(*stores.store, stores.notifications, std::move(options));
    asc.backends.setRefreshScheduler(schedulers->refreshScheduler.get());
    return schedulers;
}

}  // namespace

int main(int argc, char** argv) {
    const AgentProcess process = makeProcess(argc, argv);
    if (process.application->arguments().mid(1).contains(QStringLiteral("--version"))) return printVersion();

    const QString dataRoot = orv::AppEnvironment::dataRootURL();
    // One agent per data folder: a second one leaves before it touches anything.
    const auto instanceLock =
        orv::AgentInstanceLock::acquire(orv::AppEnvironment::runtimeFolderURL(), dataRoot);
    if (!instanceLock) return 0;
    const orv::AgentStopSignals stopSignals;
    orv::AgentDelegate::configureFileLogging(dataRoot);
    if (process.displayPresent && !process.tray)
        ORV_LOG(QStringLiteral("Agent: no tray module (%1); running without the menu extra")
                    .arg(process.trayProblem));

    // Every call of the worker helper from here on registers with it; the stores wait for them all.
    qsw::WorkerSynchronizer workers;
    const auto stores = makeStores(dataRoot, workers);
    const auto launches = makeLaunches();
    const auto asc = makeASCWork(*stores);
    const auto services = makeServices(*stores, *asc);
    const auto delegate = makeDelegate(*stores, *asc, process.tray, launches);
    const auto schedulers = makeSchedulers(*stores, *asc, *services, *delegate);
    // Gives back the code pages of each burst of work once the agent has been quiet for a while.
    const orv::IdleMemory idleMemory;
    if (!delegate->start()) return 0;
    return process.application->exec();
}
