#include "agent/RefreshFollowUps.h"

#include "utils/Dispatch.h"

namespace orv {

void RefreshFollowUps::reportSync(const TrackedApp&, const std::optional<AppMetricsFile>&,
                                  const AppMetricsFile&, bool) {}

void RefreshFollowUps::syncIntegrations(const TrackedApp&, QObject* context, Done done) {
    qsw::mainAsync(context, std::move(done));
}

void RefreshFollowUps::importVersionHistoryIfDue(const TrackedApp&, const QDateTime&, QObject* context,
                                                 Done done) {
    qsw::mainAsync(context, std::move(done));
}

void RefreshFollowUps::reviewInsights(const TrackedApp&, QObject* context, Done done) {
    qsw::mainAsync(context, std::move(done));
}

void RefreshFollowUps::generateDueReports(const TrackedApp&, const QDateTime&) {}

}  // namespace orv
