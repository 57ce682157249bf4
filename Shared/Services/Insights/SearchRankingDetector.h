#pragma once
// "App Store search visibility dropped": search impressions fell sharply and stayed down for three
// reported days while browse impressions stayed near normal, the mark of lost search ranking or
// paused search ads. Drops are found over the whole history, so a drop keeps its start day; one is
// told while its start is within the last 30 days. The search and browse series and the drops are
// built once per review and kept in the review's cache, where the impressions-drop detector reads them
// too. Stateless; any thread.
#include "Services/Insights/InsightDetector.h"
#include "Services/Insights/SourceTrafficSpike.h"

namespace orv {

class SearchRankingDetector : public InsightDetector {
public:
    struct Drop {
        QString start;
        double baseline = 0;  // median search impressions of the 28 days before the detection day
        double newLevel = 0;  // median of the three detection days
        bool operator==(const Drop&) const = default;
    };

    struct History {
        SourceTrafficSpike::Series search;
        SourceTrafficSpike::Series browse;
        QList<Drop> drops;  // in day order
    };

    static const QString cacheKey;

    QList<BreakdownNeed> breakdownNeeds() const override;
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::searchImpressionsDropped}; }

    // The input's history: cached under cacheKey, built on the first call of a review.
    static History history(const InsightReviewInput& input);
    static History makeHistory(const InsightReviewInput& input);
    static QList<Drop> drops(const SourceTrafficSpike::Series& search,
                             const SourceTrafficSpike::Series& browse, const QString& from,
                             const QString& through);
    static Insight insight(const Drop& drop, const InsightReviewInput& input);
};

}  // namespace orv
