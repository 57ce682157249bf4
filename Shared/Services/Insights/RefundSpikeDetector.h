#pragma once
// "Refunds increased": over seven days a clearly larger share of purchases was refunded (at least 3
// refunds, 15%, and three times the rate of the four weeks before); a run of elevated days is one
// spike, told when its window began within the last 30 days. Stateless; any thread.
#include <QList>
#include <map>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class RefundSpikeDetector : public InsightDetector {
public:
    struct Totals {
        double refunds = 0;
        double purchases = 0;  // refunded ones included
        double refundedSales = 0;
        bool operator==(const Totals&) const = default;
    };
    struct Spike {
        QString start;
        QString end;
        Totals window;
        double baselineRate = 0;
        bool operator==(const Spike&) const = default;
    };
    using DayMap = std::map<QString, double>;

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::refundsSpiked}; }

    static QList<Spike> spikes(const DayMap& refunds, const DayMap& purchases, const DayMap& refundedSales,
                               const QString& from, const QString& through);
    static Insight insight(const Spike& spike, const QDateTime& now);
};

}  // namespace orv
