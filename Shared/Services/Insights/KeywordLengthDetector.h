#pragma once
// Listing check: keyword fields that leave room ("keywordFieldHasRoom": 1 to 89 of the 100
// characters used) and keyword fields that are empty ("keywordsMissing"). One card of each kind
// covers every such field of the live versions. The detail builder also rewrites a stored card whose
// listings narrowed. Stateless; any thread.
#include "Services/Insights/InsightDetector.h"

namespace orv {

class KeywordLengthDetector : public InsightDetector {
public:
    static constexpr int limit = 100;
    // A field of this many characters or more counts as full.
    static constexpr qint64 fullCharacters = 90;

    // Has-room card first, then the missing card.
    QList<Insight> detect(const InsightReviewInput& input) const override;
    // For keywordFieldHasRoom or keywordsMissing; empty for no measurements.
    static QString detail(Insight::Kind kind, const QList<ListingCheck::Measurement>& measurements);
};

}  // namespace orv
