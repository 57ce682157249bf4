#pragma once
// The refresh's follow-ups as the agent runs them: the new-data notification, the integrations
// sync, the version history import, the insight review and, when the network returns, the retry of
// failed ratings readings. The AI reports and the report retries keep the base's do-nothing forms
// until those parts exist.
//
// Main thread. Holds references only; main() keeps every part alive longer than the scheduler.
#include "agent/RefreshFollowUps.h"

namespace orv {

class InsightReviewer;
class IntegrationsSync;
class NotificationService;
class RatingsScheduler;
class VersionEventImporter;

class AgentRefreshFollowUps : public RefreshFollowUps {
public:
    struct Parts {
        NotificationService* notifications = nullptr;
        IntegrationsSync* integrations = nullptr;
        VersionEventImporter* versionHistory = nullptr;
        RatingsScheduler* ratings = nullptr;
        InsightReviewer* reviewer = nullptr;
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

private:
    Parts m_parts;
};

}  // namespace orv
