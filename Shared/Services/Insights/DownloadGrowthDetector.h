#pragma once
// "Downloads grew for 4 straight weeks": at least four week-over-week increases of downloads in a row
// over complete Monday-to-Sunday weeks, the latest growing week ending within the last 30 days. Total
// downloads from the analytics days; first-time downloads from the days with the sales reports merged
// in, kept only where sales-report days take part. A card names its streak's first growing week and is
// dated on the streak's newest week. Stateless; any thread.
#include "Services/Insights/DownloadBasis.h"
#include "Services/Insights/InsightDetector.h"

namespace orv {

class DownloadGrowthDetector : public InsightDetector {
public:
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::weeklyDownloadGrowth}; }

    // The week's total from its Monday; nothing when a day is missing, unsettled, negative or not finite.
    static std::optional<double> weekTotal(const QString& monday, const DailyMetricsByDay& daily,
                                           DownloadBasis basis);
    static QList<Insight> growthInsights(const InsightReviewInput& input, DownloadBasis basis);
};

}  // namespace orv
