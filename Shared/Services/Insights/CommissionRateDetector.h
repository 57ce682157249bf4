#pragma once
// "Revenue share dropped" / "increased": the share of sales the app keeps after Apple's commission
// changed from one day on, by eight points or more, with $200 of sales on each side and two weeks
// after the change, within the last 90 days; the best split of the last 180 days. Stateless; any thread.
#include <optional>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class CommissionRateDetector : public InsightDetector {
public:
    struct Change {
        QString day;  // the first day of the new rate
        double before = 0;
        double after = 0;
        double salesSince = 0;
        bool operator==(const Change&) const = default;
    };

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::commissionRateChanged}; }

    static std::optional<Change> change(const DailyMetricsByDay& daily, const QString& today);
    static Insight insight(const Change& change, const InsightReviewInput& input);
};

}  // namespace orv
