#pragma once
// "Something published about {app} took off": App Store impressions that arrived through links on the
// web spiked, the spike beginning within the last 30 days (press coverage, a social post, a shared
// link). The whole series is scanned, so a spike keeps its start day as the window slides; open and
// ended spikes read alike. Stateless; any thread.
#include "Services/Insights/InsightDetector.h"
#include "Services/Insights/SourceTrafficSpike.h"

namespace orv {

class PressCoverageDetector : public InsightDetector {
public:
    static const SourceTrafficSpike::Thresholds thresholds;

    QList<BreakdownNeed> breakdownNeeds() const override;
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::pressCoverage}; }
    static Insight insight(const SourceTrafficSpike::Run& run, const InsightReviewInput& input);
};

}  // namespace orv
