#pragma once
// "Your best revenue day in eight months": a streak of days whose proceeds beat every day of the eight
// months before them, the best at least $10 and 10% above the earlier record, begun within the last 30
// days; only with a complete sales history. The streaks come from BestDownloadDayDetector's proceeds
// scan. Stateless; any thread.
#include "Services/Insights/BestDownloadDayDetector.h"

namespace orv {

class BestRevenueDayDetector : public InsightDetector {
public:
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::bestRevenueDayInMonths}; }

    static QList<BestDownloadDayDetector::Run> qualifyingRuns(const DailyMetricsByDay& daily,
                                                              const QString& before);
    static Insight insight(const BestDownloadDayDetector::Run& run, const QDateTime& now,
                           const DailyMetricsByDay& daily);
    // A day's settled, finite proceeds; nothing otherwise.
    static std::optional<double> reportedProceeds(const DailyMetrics* day);
};

}  // namespace orv
