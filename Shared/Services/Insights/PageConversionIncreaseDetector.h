#pragma once
// "Page conversion rate increased": downloads per product-page view rose by a quarter or more and
// stayed higher, the change first seen within the last 60 days, and downloads per day did not fall by
// more than 15% meanwhile (PageConversionScan). Stateless; any thread.
#include "Services/Insights/InsightDetector.h"
#include "Services/Insights/PageConversionScan.h"

namespace orv {

class PageConversionIncreaseDetector : public InsightDetector {
public:
    static constexpr PageConversionScan::Rules rules{true, 0.25, 0.03, 1.15};

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::conversionRateRose}; }
    static Insight insight(const PageConversionScan::Episode& episode, const InsightReviewInput& input);
};

}  // namespace orv
