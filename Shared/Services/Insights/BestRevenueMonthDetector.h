#pragma once
// "Your best revenue month ever!" / "on record": a completed calendar month whose proceeds beat every
// earlier month of the unbroken history by 5% (10% where sales reports supplied the month), ended
// within the last 30 days; only with a complete sales history. Reads the days with the sales reports
// merged in; the months come from BestDownloadMonthDetector's scan. Stateless; any thread.
#include "Services/Insights/BestDownloadMonthDetector.h"

namespace orv {

class BestRevenueMonthDetector : public InsightDetector {
public:
    bool usesSalesReports() const override { return true; }
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::bestRevenueMonth}; }

    static std::optional<double> reportedProceeds(const DailyMetrics* day);
    static Insight insight(const BestDownloadMonthDetector::Record& record, const QDateTime& now);
};

}  // namespace orv
