/*
 * Forwards each follow-up of a refresh to the agent part that carries it out, and copes with parts
 * that are null. Where a step has a completion callback, a null part sends the call to the base
 * class with that callback, so the step still finishes. The other steps do nothing then, or answer
 * false. No result is kept here.
 */
#include "agent/AgentRefreshFollowUps.h"

#include "agent/InsightReviewer.h"
#include "agent/IntegrationsSync.h"
#include "agent/NotificationService.h"
#include "agent/RatingsScheduler.h"
#include "agent/Reports/ReportGenerator.h"
#include "agent/VersionEventImporter.h"

namespace orv {

void AgentRefreshFollowUps::reportSync(const TrackedApp& app, const std::optional<AppMetricsFile>& previous,
                                       const AppMetricsFile& current, bool userInitiated) {
    if (m_parts.notifications) m_parts.notifications->reportSync(app, previous, current, userInitiated);
}

void AgentRefreshFollowUps::syncIntegrations(const TrackedApp& app, QObject* context, Done done) {
    // A bare return would drop `done`, and whoever waits for this step would not hear that it is
    // over; the base class is given it instead.
    if (!m_parts.integrations) return RefreshFollowUps::syncIntegrations(app, context, std::move(done));
    m_parts.integrations->syncIntegrations(app, context, std::move(done));
}

void AgentRefreshFollowUps::importVersionHistoryIfDue(const TrackedApp& app, const QDateTime& now,
                                                      QObject* context, Done done) {
    if (!m_parts.versionHistory)
        return RefreshFollowUps::importVersionHistoryIfDue(app, now, context, std::move(done));
    m_parts.versionHistory->refreshIfDue(app, now, context, std::move(done));
}

void AgentRefreshFollowUps::reviewInsights(const TrackedApp& app, QObject* context, Done done) {
    if (!m_parts.reviewer) return RefreshFollowUps::reviewInsights(app, context, std::move(done));
    m_parts.reviewer->review(app, context, std::move(done));
}

bool AgentRefreshFollowUps::hasAppsWithRatingsError() const {
    // A null part reads as no failure, which agrees with retryFailedRatings() doing nothing in
    // that case. The two report methods below pair up in the same way.
    return m_parts.ratings && m_parts.ratings->hasAppsWithRatingsError();
}

void AgentRefreshFollowUps::retryFailedRatings() {
    if (m_parts.ratings) m_parts.ratings->retryFailedApps();
}

void AgentRefreshFollowUps::generateDueReports(const TrackedApp& app, const QDateTime& now) {
    if (m_parts.reports) m_parts.reports->generateDueReports(app, now);
}

bool AgentRefreshFollowUps::hasRetryableReportFailure() const {
    return m_parts.reports && m_parts.reports->hasRetryableFailure();
}

void AgentRefreshFollowUps::retryFailedReports() {
    if (m_parts.reports) m_parts.reports->retryFailedReports();
}

}  // namespace orv
