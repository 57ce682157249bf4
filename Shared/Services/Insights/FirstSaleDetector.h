#pragma once
// "You made your first sale!": the first day with settled sales (refunded ones included) above zero,
// within the last 30 days; only with a complete sales history. Reads the days with the sales reports
// merged in. Stateless; any thread.
#include <optional>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class FirstSaleDetector : public InsightDetector {
public:
    bool usesSalesReports() const override { return true; }
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::firstSale}; }

    // The first day with sales and the amount; a day whose sales and refunded sales are both no number
    // is no sale, one of them counts alone.
    static std::optional<std::pair<QString, double>> firstSale(const DailyMetricsByDay& daily);
};

}  // namespace orv
