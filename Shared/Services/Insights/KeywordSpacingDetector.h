#pragma once
// Listing check: keyword fields that put spaces next to their commas, or separate their words with
// spaces and no commas at all. One "keywordSpaces" card covers every such field of the live versions.
// The detail builder also rewrites a stored card whose listings narrowed. Stateless; any thread.
#include "Services/Insights/InsightDetector.h"

namespace orv {

class KeywordSpacingDetector : public InsightDetector {
public:
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::keywordSpaces}; }
    // Empty for no measurements.
    static QString detail(const QList<ListingCheck::Measurement>& measurements);
};

}  // namespace orv
