#pragma once
// The refresh's follow-ups as the agent runs them: the new-data notification, the integrations
// sync, the version history import, the insight review and, when the network returns, the retry of
// failed ratings readings and of failed AI reports, and the AI reports that fell due.
//
// Main thread. Holds references only; main() keeps every part alive longer than the scheduler.
#include "agent/RefreshFollowUps.h"

namespace orv {

class InsightReviewer;
class IntegrationsSync;
class NotificationService;
class RatingsScheduler;
class ReportGenerator;
class VersionEventImporter;

class AgentRefreshFollowUps : public RefreshFollowUps {
public:
    struct Parts {
        NotificationService* notifications = nullptr;
        IntegrationsSync* integrations = nullptr;
        VersionEventImporter* versionHistory = nullptr;
        RatingsScheduler* ratings = nullptr;
        InsightReviewer* reviewer = nullptr;
        ReportGenerator* reports = nullptr;
    };
    // A missing part is skipped (its step finishes at once).
    explicit AgentRefreshFollowUps(Parts parts) : m_parts(parts) {}

    void reportSync(const TrackedApp& app, const std::optional<AppMetricsFile>& previous,
                    const AppMetricsFile& current, bool userInitiated) override;
    void syncIntegrations(const TrackedApp& app, QObject* context, Done done) override;
    void importVersionHistoryIfDue(const TrackedApp& app, const QDateTime& now, QObject* context,
                                   Done done) override;
    void reviewInsights(const TrackedApp& app, QObject* context, Done done) override;
    bool hasAppsWithRatingsError() const override;
    void retryFailedRatings() override;
    void generateDueReports(const TrackedApp& app, const QDateTime& now) override;
    bool hasRetryableReportFailure() const override;
    void retryFailedReports() override;

private:
    Parts m_parts;
};

}  // namespace orv
