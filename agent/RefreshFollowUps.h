#pragma once
// What hangs on the refresh of one app and on the network's return, outside the refresh scheduler
// itself: the new-data notification, the integrations sync, the version history import, the insight
// review, the AI reports that fell due, and the ratings and report retries. Each is built elsewhere;
// main() hands the scheduler one object that reaches them (tests a recording fake). The defaults do
// nothing, so the refresh works before every follow-up exists.
//
// Main thread. The asynchronous members take a context and a completion that runs exactly once on
// the main thread, never inside the call, and not at all once the context is gone.
#include <QDateTime>
#include <QObject>
#include <functional>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Metrics/AppMetricsFile.h"

namespace orv {

class RefreshFollowUps {
public:
    using Done = std::function<void()>;

    virtual ~RefreshFollowUps() = default;

    // After a publication: the "new data" notification when the user wants one.
    virtual void reportSync(const TrackedApp& app, const std::optional<AppMetricsFile>& previous,
                            const AppMetricsFile& current, bool userInitiated);
    // After every refresh, success or failure alike, in this order.
    virtual void syncIntegrations(const TrackedApp& app, QObject* context, Done done);
    virtual void importVersionHistoryIfDue(const TrackedApp& app, const QDateTime& now, QObject* context,
                                           Done done);
    // Then, after a refresh whose publication changed the app's data.
    virtual void reviewInsights(const TrackedApp& app, QObject* context, Done done);
    // After a successful refresh; returns at once.
    virtual void generateDueReports(const TrackedApp& app, const QDateTime& now);

    // What the network's return retries besides refreshes and history requests.
    virtual bool hasAppsWithRatingsError() const { return false; }
    virtual void retryFailedRatings() {}
    virtual bool hasRetryableReportFailure() const { return false; }
    virtual void retryFailedReports() {}
};

}  // namespace orv
