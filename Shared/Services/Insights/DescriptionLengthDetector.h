#pragma once
// Listing check: descriptions shorter than 300 characters. One "descriptionShort" card covers every
// short description of the live versions and lists them in its detail. The detail builder also
// rewrites a stored card whose listings narrowed. Stateless; any thread.
#include "Services/Insights/InsightDetector.h"

namespace orv {

class DescriptionLengthDetector : public InsightDetector {
public:
    // A description of this many characters or more is long enough.
    static constexpr qint64 enoughCharacters = 300;

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::descriptionShort}; }
    // Empty for no measurements.
    static QString detail(const QList<ListingCheck::Measurement>& measurements);
};

}  // namespace orv
