#pragma once
// "A country converts above average": a territory where few people see the app but a far larger share
// of them download it than everywhere else, in both halves of four weeks. The stretch stays open, its
// figures refreshed, until the territory has looked ordinary for four weeks in a row; those first
// detected within the last 60 days are told. Stateless; any thread.
#include <vector>

#include "Services/Insights/InsightDetector.h"
#include "Services/Insights/TerritoryConversionData.h"

namespace orv {

class TerritoryConversionDetector : public InsightDetector {
public:
    using Totals = TerritoryConversionData::Totals;

    struct Half {
        Totals territory;
        Totals rest;  // everyone else; downloadDays 0
        bool operator==(const Half&) const = default;
    };

    struct Opportunity {
        QString code;
        QString day;  // first detected
        DayMath::DateSpan span;
        QString start;  // the latest qualifying window
        QString end;
        int reportedDays = 0;
        Half before;
        Half after;
        bool operator==(const Opportunity&) const = default;
    };

    QList<BreakdownNeed> breakdownNeeds() const override { return TerritoryConversionData::breakdownNeeds(); }
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::territoryConvertsAboveAverage}; }

    static std::vector<Opportunity> opportunities(const InsightReviewInput& input);
    static Insight insight(const Opportunity& opportunity, const QDateTime& now);
};

}  // namespace orv
