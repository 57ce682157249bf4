#pragma once
// "appReferralSurge": App Store impressions that came from other apps rose well above their usual
// level, the rise beginning within the last 30 days. When the app-referrer attribution report adds up
// to the app-referrer totals it names the one or two apps that account for the rise. The whole series
// is scanned, so a run keeps its start day from review to review; open and ended runs read
// differently. Referring apps' names are outside text and only ever go into plain texts. Stateless;
// any thread.
#include <map>
#include <optional>

#include "Services/Insights/InsightDetector.h"
#include "Services/Insights/SourceTrafficSpike.h"

namespace orv {

class AppReferralDetector : public InsightDetector {
public:
    // The attribution breakdown's report.
    static const QString attributionReport;
    static const SourceTrafficSpike::Thresholds thresholds;

    QList<BreakdownNeed> breakdownNeeds() const override;
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::appReferralSurge}; }

    // The display names of the one or two apps that account for the run; nothing when the attribution
    // is missing, does not add up, or names no app with enough of the rise.
    static std::optional<QStringList> sourceApps(const SourceTrafficSpike::Run& run,
                                                 const SourceTrafficSpike::Series& series,
                                                 const DailySplits* attribution);
    // One day's attribution keyed by folded name, values of equal keys summed; with `recordingForms`
    // each trimmed written form's value is added to `forms` under its key.
    static std::map<QString, double> normalizedApps(const std::map<QString, double>& day, bool recordingForms,
                                                    std::map<QString, std::map<QString, double>>& forms);
    static Insight insight(const SourceTrafficSpike::Run& run, const std::optional<QStringList>& apps,
                           const InsightReviewInput& input);
};

}  // namespace orv
