#pragma once
// "Conversion rate dropped in a country": people in one territory who see the app became much less
// likely to download it, over two weeks against the four before, steadily (both weeks, against both
// earlier halves) and in numbers that matter (35 downloads lost or more). An episode stays open until
// the territory converts normally for two weeks in a row, so one continuing fall is told once; those
// detected within the last 60 days are told. Stateless; any thread.
#include <optional>
#include <vector>

#include "Services/Insights/InsightDetector.h"
#include "Services/Insights/TerritoryConversionData.h"

namespace orv {

class TerritoryConversionDeclineDetector : public InsightDetector {
public:
    using Totals = TerritoryConversionData::Totals;

    struct Period {
        QString start;
        QString end;
        int days = 0;  // the days with a reading
        Totals country;
        Totals all;
        bool operator==(const Period&) const = default;
    };

    struct Episode {
        QString code;
        QString day;  // the last day of the detecting window
        DayMath::DateSpan span;
        Period before;
        Period after;
        bool operator==(const Episode&) const = default;
    };

    QList<BreakdownNeed> breakdownNeeds() const override { return TerritoryConversionData::breakdownNeeds(); }
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::territoryConversionDropped}; }

    // Every episode of every territory, by day then code; the readings of the input unless given.
    static std::vector<Episode> episodes(const InsightReviewInput& input,
                                         const TerritoryConversionData::Readings* readings = nullptr);
    static Insight insight(const Episode& episode, const InsightReviewInput& input);
};

}  // namespace orv
