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
#include "agent/FreedesktopNotifications.h"
#include "agent/IdleMemory.h"
#include "agent/InsightReviewer.h"
#include "agent/IntegrationsSync.h"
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

int main(int argc, char** argv) {
    orv::ProcessMemory::configureForLongIdle();
    // A client that goes away mid-answer must not end the agent.
    std::signal(SIGPIPE, SIG_IGN);
    // A GUI application only where a display is there (for the tray); the agent never needs one. The
    // widgets live in the tray module beside this executable, so a headless agent never maps them.
    const bool displayPresent = orv::MenuExtraController::displayPresent();
    QString trayProblem;
    const orv::MenuExtraTray* tray = nullptr;
    if (displayPresent) {
        // No application yet to ask for its path: the kernel's link to our executable, resolved.
        const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        if (executable.isEmpty())
            trayProblem = QStringLiteral("the agent's own executable could not be resolved");
        else
            tray = orv::MenuExtraTray::open(QFileInfo(executable).absolutePath(), &trayProblem);
    }
    const std::unique_ptr<QCoreApplication> application(tray ? tray->makeApplication(argc, argv)
                                                             : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
    orv::ProgramInfo::applyProcessConventions();
    // The AI reports and listing reviews of this program are booked in "ai-usage/agent.json".
    orv::AIUsageStore::setCurrentWriter(orv::AIUsageStore::Writer::agent);
    if (app.arguments().mid(1).contains(QStringLiteral("--version"))) {
        const QByteArray line = "OrvennaAgent " + orv::AgentDelegate::agentVersionText().toUtf8() + "\n";
        return ::write(1, line.constData(), static_cast<size_t>(line.size())) == line.size() ? 0 : 1;
    }

    const QString dataRoot = orv::AppEnvironment::dataRootURL();
    // One agent per data folder: a second one leaves before it touches anything.
    const auto instanceLock =
        orv::AgentInstanceLock::acquire(orv::AppEnvironment::runtimeFolderURL(), dataRoot);
    if (!instanceLock) return 0;
    const orv::AgentStopSignals stopSignals;
    orv::AgentDelegate::configureFileLogging(dataRoot);
    if (displayPresent && !tray)
        ORV_LOG(
            QStringLiteral("Agent: no tray module (%1); running without the menu extra").arg(trayProblem));

    orv::NotificationCenter notifications;
    const auto keys = orv::KeychainStore::secretServiceBackend();
    orv::DataStore store(orv::DataStore::Program::agent, dataRoot, notifications,
                         orv::DataStore::keychainOf(orv::KeychainStore::apiKeys(keys)));
    // The insight reviewer is made below, over the App Store Connect work; the sales scheduler reaches
    // it through this pointer.
    QPointer<orv::InsightReviewer> insightReviewer;
    orv::AgentASCWork::Options ascOptions;
    ascOptions.sales.review = [&insightReviewer](const orv::TrackedApp& app) {
        if (insightReviewer) insightReviewer->reviewInTurn(app);
    };
    orv::AgentASCWork ascWork(store, notifications, orv::KeychainStore::apiKeys(keys), std::move(ascOptions));
    orv::AgentBackends backends;
    backends.connectASCWork(&ascWork);
    orv::StartupRepairGate gate;

    // What the notification server cannot keep for us lives beside the socket, for this session.
    orv::FreedesktopNotifications desktopNotifications(
        QDBusConnection::sessionBus(),
        orv::AppEnvironment::runtimeFolderURL() + QStringLiteral("/shown-notifications.json"));
    orv::NotificationService notificationService(store, desktopNotifications);
    notificationService.onOpen = [](const std::optional<orv::NotificationLink>& link) {
        orv::AgentDelegate::openMainApp(link, orv::ProgramBundle::bundleDirectory());
    };
    orv::InsightReviewer::Environment reviewerEnvironment;
    reviewerEnvironment.readListing = [&ascWork](const orv::TrackedApp& app, QObject* context,
                                                 orv::InsightReviewer::ListingDone done) {
        ascWork.listings().readListing(app, QDateTime::currentDateTimeUtc(), context, std::move(done));
    };
    reviewerEnvironment.readVersionTexts = [&ascWork](const orv::TrackedApp& app, const QString& versionID,
                                                      QObject* context,
                                                      orv::InsightReviewer::ListingDone done) {
        ascWork.listings().readVersion(app, versionID, QDateTime::currentDateTimeUtc(), context,
                                       std::move(done));
    };
    reviewerEnvironment.refreshVersionList = [&ascWork](const orv::TrackedApp& app, QObject* context,
                                                        orv::InsightReviewer::ListingDone done) {
        ascWork.listings().refreshVersionList(app, QDateTime::currentDateTimeUtc(), context, std::move(done));
    };
    reviewerEnvironment.readReviews = [&ascWork](const orv::TrackedApp& app, double fullReadEvery,
                                                 QObject* context, orv::InsightReviewer::ReadDone done) {
        ascWork.readReviews(app, QDateTime::currentDateTimeUtc(), fullReadEvery, context, std::move(done));
    };
    reviewerEnvironment.reportInsights = [&notificationService](const orv::TrackedApp& app,
                                                                const QList<orv::Insight>& added) {
        notificationService.reportInsights(app, added);
    };
    orv::ListingAIReviewer::Environment listingAIEnvironment;
    listingAIEnvironment.reportInsights = [&notificationService](const orv::TrackedApp& app,
                                                                 const QList<orv::Insight>& added) {
        notificationService.reportInsights(app, added);
    };
    orv::ListingAIReviewer listingAIReviewer(store, orv::SchedulerClock::system(),
                                             std::move(listingAIEnvironment));
    reviewerEnvironment.scheduleListingAIReview = [&listingAIReviewer](const orv::TrackedApp& app, bool force,
                                                                       const QDateTime& now) {
        listingAIReviewer.scheduleReview(app, force, now);
    };
    orv::InsightReviewer reviewer(store, std::move(reviewerEnvironment));
    insightReviewer = &reviewer;
    orv::RatingsScheduler::Environment ratingsEnvironment;
    ratingsEnvironment.defaults = &qsw::UserDefaults::standard();
    orv::RatingsScheduler ratings(store, notifications, std::move(ratingsEnvironment));
    orv::ReviewsScheduler::Environment reviewsEnvironment;
    reviewsEnvironment.defaults = &qsw::UserDefaults::standard();
    reviewsEnvironment.read = [apiKeys = orv::KeychainStore::apiKeys(keys),
                               reviewsStore = orv::ReviewsStore(store.paths())](
                                  const orv::TrackedApp& app, const orv::Account& account,
                                  const QDateTime& at, const qsw::CancelToken& stopping) {
        orv::ASCReviewsSource source(account, apiKeys, app.id, stopping);
        return orv::ReviewsService::read(app, at, orv::ReviewsService::never, source, reviewsStore);
    };
    reviewsEnvironment.reviewReviews = [&backends](const orv::TrackedApp& app) {
        backends.reviewReviews(app);
    };
    orv::ReviewsScheduler reviews(store, notificationService, std::move(reviewsEnvironment));
    orv::IntegrationsSync::Environment integrationsEnvironment;
    integrationsEnvironment.googleAnalytics =
        orv::IntegrationsSync::googleAnalyticsFetch(orv::KeychainStore::apiKeys(keys));
    orv::IntegrationsSync integrations(store, std::move(integrationsEnvironment));
    const auto versionEvents = orv::VersionEventImporter::storeOf(store.versionEvents());
    orv::VersionEventImporter versionHistory(store, *versionEvents,
                                             orv::VersionEventImporter::catalogueRequest());
    orv::ReportGenerator::Environment reportsEnvironment;
    reportsEnvironment.reportReady = [&notificationService](const orv::TrackedApp& app,
                                                            const orv::Insight& insight) {
        notificationService.reportReady(app, insight);
    };
    orv::ReportGenerator reports(store, orv::SchedulerClock::system(), std::move(reportsEnvironment));
    backends.attach({&ratings, &reviews, &notificationService, &integrations, &reviewer, &reports});

    orv::AgentDelegate::Options options;
    options.socketPath = orv::AgentSocketPath::socketPath();
    options.peerCheck = orv::AgentSocketServer::admitting(orv::PeerRequirement::agentClients());
    options.applicationRunning = [] {
        return orv::ApplicationInstanceLock::isHeld(orv::AppEnvironment::runtimeFolderURL());
    };
    options.discoveryLister = orv::ASCAppDiscoveryService::ascLister(keys);
    options.maintenanceSteps = orv::LaunchMaintenance::agentSteps(store);
    options.environment.agentVersion = orv::AgentDelegate::agentVersionText();
    options.environment.bundlePath = orv::ProgramBundle::bundleDirectory();
    options.environment.executablePath = QCoreApplication::applicationFilePath();
    options.environment.terminate = [] { QCoreApplication::quit(); };
    options.menuExtraTray = tray;

    orv::AgentDelegate delegate(store, notifications, backends, gate, std::move(options));

    orv::SystemWatch systemWatch;
    QObject::connect(&systemWatch, &orv::SystemWatch::woke, &ratings, &orv::RatingsScheduler::wake);
    orv::CurlSegmentLoader segmentLoader;
    orv::SyncEngine syncEngine(segmentLoader);
    orv::SyncEngineRunner syncRunner(syncEngine, orv::KeychainStore::apiKeys(keys), &gate);
    orv::AgentRefreshFollowUps followUps(
        {&notificationService, &integrations, &versionHistory, &ratings, &reviewer, &reports});
    orv::RefreshScheduler::Options refreshOptions;
    refreshOptions.sync = &syncRunner;
    refreshOptions.followUps = &followUps;
    refreshOptions.backfillClient = orv::BackfillClient::asc(orv::KeychainStore::apiKeys(keys));
    refreshOptions.discoveryScan = orv::RefreshScheduler::scanOf(delegate.discovery());
    refreshOptions.systemWatch = &systemWatch;
    orv::RefreshScheduler refreshScheduler(store, notifications, std::move(refreshOptions));
    backends.setRefreshScheduler(&refreshScheduler);
    // Gives back the code pages of each burst of work once the agent has been quiet for a while.
    const orv::IdleMemory idleMemory;
    if (!delegate.start()) return 0;
    return app.exec();
}
