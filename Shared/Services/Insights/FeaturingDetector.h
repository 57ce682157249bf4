#pragma once
// "Your app is being featured!": a spike in App Store browse impressions (the Today tab, editorial
// collections, the charts) that general traffic growth does not explain, begun within the last 30
// days. Once the spike has ended, and two more days have been reported, a "featuringEnded" note sums
// up what it brought. The whole series is scanned, so a spike keeps its start day as the 30-day window
// slides. Stateless; any thread.
#include <optional>

#include "Services/Insights/InsightDetector.h"
#include "Services/Insights/SourceTrafficSpike.h"

namespace orv {

class FeaturingDetector : public InsightDetector {
public:
    using TerritoryImpressions = std::map<QString, std::map<QString, double>>;  // day -> code -> impressions
    static const SourceTrafficSpike::Thresholds thresholds;

    QList<BreakdownNeed> breakdownNeeds() const override;
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override {
        return {Insight::Kind::appFeatured, Insight::Kind::featuringEnded};
    }

    static Insight featuredInsight(const SourceTrafficSpike::Run& run, const InsightReviewInput& input,
                                   const QStringList& territories);
    static Insight endedInsight(const SourceTrafficSpike::Run& run, const InsightReviewInput& input);
    // Zero to three territory codes that carry at least half of the rise.
    static QStringList topTerritories(const SourceTrafficSpike::Run& run,
                                      const TerritoryImpressions& territories);
    // The downloads above their usual level during the run; nothing without 14 usual days or a rise.
    static std::optional<double> extraDownloads(const SourceTrafficSpike::Run& run,
                                                const DailyMetricsByDay& daily);
};

}  // namespace orv
