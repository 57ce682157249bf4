#pragma once
// "Fewer people are seeing your app": daily unique impressions fell clearly below the level of the
// weeks before, the fall beginning within the last 60 days. The loss is split over the traffic sources
// and the card names those that carry most of it, with advice for the main one. A fall that a search
// drop (SearchRankingDetector) explains, starting from a week before it through its end, is left to
// that detector. Found by DropScan under this detector's rules (median level, threshold start, a
// median test). Stateless; any thread.
#include <map>

#include "Services/Insights/DropScan.h"
#include "Services/Insights/InsightDetector.h"

namespace orv {

class ImpressionsDropDetector : public InsightDetector, public DropRules {
public:
    // Day -> normalised source -> unique impressions.
    using Readings = std::map<QString, std::map<QString, double>>;

    struct SourceLoss {
        QString source;
        double before = 0;
        double after = 0;
        double loss() const;
        bool operator==(const SourceLoss&) const = default;
    };

    QList<BreakdownNeed> breakdownNeeds() const override;
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::impressionsDropped}; }

    // DropRules
    int requiredReferenceBlocks() const override { return 2; }
    double level(const std::vector<double>& values) const override { return DropScan::median(values); }
    std::optional<DropScan::Start> episodeStart(const DropScan::Slots& series, int windowStart, int end,
                                                int earliest,
                                                const DropScan::Reference& reference) const override;
    bool isSignificant(const std::vector<double>& window,
                       const DropScan::Reference& reference) const override;

    // The settled days whose sources add up to the day's unique impressions.
    static Readings readings(const InsightReviewInput& input);
    // Day -> unique impressions of all sources.
    static std::map<QString, double> totals(const Readings& readings);
    static QList<SourceLoss> sourceLosses(const DropScan::Episode& episode, const Readings& readings);
    static double typicalValue(const QList<const std::map<QString, double>*>& days, const QString& source);
    // At most three, each with at least 15 % of the loss, until 75 % is covered.
    static QList<SourceLoss> mainSources(const QList<SourceLoss>& sorted);
    static QString advice(const QList<SourceLoss>& main);
    static Insight insight(const DropScan::Episode& episode, const Readings& readings,
                           const InsightReviewInput& input);
};

}  // namespace orv
