#pragma once
// "Page conversion rate dropped": downloads per product-page view fell by a quarter or more and stayed
// lower, the change first seen within the last 60 days (PageConversionScan). Stateless; any thread.
#include "Services/Insights/InsightDetector.h"
#include "Services/Insights/PageConversionScan.h"

namespace orv {

class PageConversionDeclineDetector : public InsightDetector {
public:
    static constexpr PageConversionScan::Rules rules{false, 0.25, 0.03, 0.85};

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::conversionRateDropped}; }
    static Insight insight(const PageConversionScan::Episode& episode, const InsightReviewInput& input);
};

}  // namespace orv
