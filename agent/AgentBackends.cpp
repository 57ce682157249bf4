#include "agent/AgentBackends.h"

#include <QPointer>

#include "agent/AgentASCWork.h"
#include "agent/InsightReviewer.h"
#include "agent/IntegrationsSync.h"
#include "agent/NotificationService.h"
#include "agent/RatingsScheduler.h"
#include "agent/RefreshScheduler.h"
#include "agent/Reports/ReportGenerator.h"
#include "agent/ReviewsScheduler.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"
#include "utils/Error.h"

namespace orv {

AgentBackends::~AgentBackends() = default;

std::exception_ptr AgentBackends::unavailable(const QString& what) {
    return std::make_exception_ptr(
        qsw::Error(QStringLiteral("%1 isn’t available in this version of the agent.").arg(what)));
}

// Takes a non-null error only: null means success to a Completion, and rethrowing a null pointer
// is undefined. Redaction runs over the finished text, because an error message may quote a
// secret.
QString AgentBackends::describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return AppLog::redactSecrets(qsw::describe(e));
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

void AgentBackends::later(QObject* context, std::function<void()> call) {
    qsw::mainAsync(context, std::move(call));
}

void AgentBackends::startRefreshScheduler() {
    if (m_refreshScheduler) m_refreshScheduler->start();
}

QStringList AgentBackends::syncingAppIDs() const {
    return m_refreshScheduler ? m_refreshScheduler->syncingAppIDs() : QStringList();
}

QMap<QString, SyncEngineProgress> AgentBackends::syncProgress() const {
    return m_refreshScheduler ? m_refreshScheduler->syncProgress() : QMap<QString, SyncEngineProgress>();
}

void AgentBackends::refresh(const TrackedApp& app, QObject* context, Completion done) {
    if (m_refreshScheduler) return m_refreshScheduler->refresh(app, true, true, context, std::move(done));
    later(context, [done] { done(unavailable(QStringLiteral("Refreshing"))); });
}

void AgentBackends::refreshAll() {
    if (m_refreshScheduler) m_refreshScheduler->refreshAll();
}

void AgentBackends::refreshAllThen(QObject* context, std::function<void()> done) {
    // Without a scheduler there is no sweep to wait for, but `done` is still posted; dropping it
    // would leave the caller waiting.
    if (!m_refreshScheduler) return later(context, std::move(done));
    // refreshAll() is given no context, so the guard is made here: the QPointer turns null when
    // the context is destroyed, and `done`, which may refer to it, is then skipped.
    m_refreshScheduler->refreshAll([context = QPointer<QObject>(context), done = std::move(done)] {
        if (context) done();
    });
}

void AgentBackends::refreshAppsAdded(const QList<TrackedApp>& apps) {
    if (m_refreshScheduler) m_refreshScheduler->appsAdded(apps);
}

void AgentBackends::sweepBackfillsIfDue() {
    if (m_refreshScheduler) m_refreshScheduler->sweepBackfillsIfDue();
}

void AgentBackends::scheduleRefreshTimer() {
    if (m_refreshScheduler) m_refreshScheduler->scheduleTimer();
}

void AgentBackends::readReviews(const TrackedApp& app, double fullReadEverySeconds, QObject* context,
                                Completion done) {
    // The time is taken at the call, not when a worker gets to it. With fullReadEverySeconds at
    // 3600, a last full read made exactly 3600 seconds earlier already calls for a full one.
    if (m_ascWork)
        return m_ascWork->readReviews(app, QDateTime::currentDateTimeUtc(), fullReadEverySeconds, context,
                                      std::move(done));
    later(context, [done] { done(unavailable(QStringLiteral("Reading reviews"))); });
}

void AgentBackends::requestBackfill(const TrackedApp& app, QObject* context,
                                    std::function<void(BackfillOutcome)> done) {
    if (m_refreshScheduler)
        return m_refreshScheduler->requestBackfillOutcome(app.id, context, std::move(done));
    // The failure travels inside the BackfillOutcome, since this completion has no error
    // parameter.
    later(context, [done] {
        done(BackfillOutcome::failed(
            QStringLiteral("Requesting history isn’t available in this version of the agent.")));
    });
}

void AgentBackends::readListing(const TrackedApp& app, QObject* context, ListingCompletion done) {
    if (m_ascWork)
        return m_ascWork->listings().readListing(app, QDateTime::currentDateTimeUtc(), context,
                                                 std::move(done));
    later(context, [done] { done(std::nullopt, unavailable(QStringLiteral("Reading the listing"))); });
}

void AgentBackends::readListingVersion(const TrackedApp& app, const QString& versionID, QObject* context,
                                       ListingCompletion done) {
    if (m_ascWork)
        return m_ascWork->listings().readVersion(app, versionID, QDateTime::currentDateTimeUtc(), context,
                                                 std::move(done));
    later(context, [done] { done(std::nullopt, unavailable(QStringLiteral("Reading the listing"))); });
}

void AgentBackends::readVersionScreenshots(const Account& account, const QString& versionID,
                                           const std::optional<QString>& locale, QObject* context,
                                           ScreenshotsCompletion done) {
    if (m_ascWork)
        return m_ascWork->listings().readScreenshots(account, versionID, locale, context, std::move(done));
    later(context, [done] { done(std::nullopt, unavailable(QStringLiteral("Reading screenshots"))); });
}

void AgentBackends::startSalesScheduler() {
    if (m_ascWork) m_ascWork->sales().start();
}

void AgentBackends::runSalesImportAfterPause() {
    if (m_ascWork) m_ascWork->sales().runAfterPause(SalesReportsScheduler::configChangeDelay);
}

// Syncs first and reviews the insights second. The reply waits for both, except that a failed sync
// answers without a review.
void AgentBackends::fetchIntegration(const Integration& integration, const TrackedApp& app, QObject* context,
                                     Completion done) {
    if (!m_parts.integrations) {
        later(context, [done] { done(unavailable(QStringLiteral("Fetching integrations"))); });
        return;
    }
    // `app` is copied into the callback because the caller's reference may be gone when the sync
    // ends. `this` is captured too, so this object must outlive the sync.
    m_parts.integrations->syncIntegration(
        app, integration, context, [this, app, context, done](std::optional<QString> error) {
            // The reviewer is looked up when the sync ends, not when it starts. A sync error is
            // passed on as a qsw::Error with that text; no error and no reviewer gives a null
            // pointer, which is success.
            if (error || !m_parts.reviewer)
                return done(error ? std::make_exception_ptr(qsw::Error(*error)) : std::exception_ptr());
            // Insights that read integration metrics see the new file before the reply.
            m_parts.reviewer->review(app, context, [done] { done(nullptr); });
        });
}

void AgentBackends::reviewReviews(const TrackedApp& app) {
    if (m_parts.reviewer) m_parts.reviewer->reviewReviews(app);
}

void AgentBackends::reviewListing(const TrackedApp& app, const ListingSnapshot& listing) {
    if (m_parts.reviewer) m_parts.reviewer->reviewListing(app, listing);
}

void AgentBackends::reviewInitialListings(const QList<TrackedApp>& apps) {
    if (m_parts.reviewer) m_parts.reviewer->reviewInitialListings(apps);
}

void AgentBackends::reviewInitialReviews(const QList<TrackedApp>& apps) {
    if (m_parts.reviewer) m_parts.reviewer->reviewInitialReviews(apps);
}

void AgentBackends::generateReport(const QString& appID, const QString& cadence, QObject* context,
                                   TextCompletion done) {
    const std::optional<ReportCadence> known = ReportCadence::fromRawValue(cadence);
    // An unknown cadence gets the same text as a missing generator. `known` can be dereferenced
    // below only because this test has returned for an empty one.
    if (!m_parts.reports || !known) {
        later(context,
              [done] { done(QStringLiteral("AI reports aren’t available in this version of the agent.")); });
        return;
    }
    m_parts.reports->generateOnRequest(appID, *known, context, std::move(done));
}

void AgentBackends::requestNotificationAuthorization(QObject* context, AuthorizationCompletion done) {
    if (!m_parts.notifications) {
        // Neither granted nor denied: without the service nobody has been asked, so the reply must
        // not read as a refusal.
        later(context, [done] { done(false, false); });
        return;
    }
    m_parts.notifications->requestAuthorization(context, std::move(done));
}

void AgentBackends::startRatingsScheduler() {
    if (m_parts.ratings) m_parts.ratings->start();
}

void AgentBackends::startReviewsScheduler() {
    if (m_parts.reviews) m_parts.reviews->start();
}

std::optional<RatingsFetchState> AgentBackends::ratingsFetch() const {
    return m_parts.ratings ? m_parts.ratings->fetchState() : std::nullopt;
}

double AgentBackends::ratingsFetchFraction() const {
    return m_parts.ratings ? m_parts.ratings->fetchFraction() : 0;
}

void AgentBackends::refreshRatings(const QString& appID) {
    if (m_parts.ratings) m_parts.ratings->refreshRatings(appID);
}

void AgentBackends::fetchRatingsAverageIfMissing(const QString& appID) {
    if (m_parts.ratings) m_parts.ratings->fetchAverageIfMissing(appID);
}

void AgentBackends::queueRatingsForNewApps(const QStringList& appIDs) {
    if (!m_parts.ratings) return;
    // Queue before starting: in the other order an idle scheduler would be asked to fetch new apps
    // before these were in its queue.
    m_parts.ratings->enqueueNewApps(appIDs);
    m_parts.ratings->fetchNewAppsIfIdle();
}

void AgentBackends::ratingsSweepIfDue(const QDateTime& now) {
    if (m_parts.ratings) m_parts.ratings->sweepIfDue(now);
}

void AgentBackends::reportAvailableApps(const QList<DiscoveredASCApp>& apps) {
    // Without the service the apps are not kept for a later notification.
    if (m_parts.notifications) m_parts.notifications->reportAvailableApps(apps);
}

}  // namespace orv
