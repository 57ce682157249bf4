#pragma once
// One breakdown a detector reads, over every stored day: a report's dimension for some of its metrics,
// as BreakdownFile::dailyTotals gives it, read through InsightReviewInput::dailySplits. The full review
// reads just these (InsightReview::breakdownNeeds), each as a table (ReviewBreakdowns), never a
// report's whole file: years of every metric by every dimension run to millions of cells.
//
// A plain value; any thread.
#include <QString>
#include <QStringList>
#include <tuple>

#include "Catalog/BreakdownDimension.h"

namespace orv {

struct BreakdownNeed {
    QString report;
    BreakdownDimension dimension = BreakdownDimension::territory;
    // Distinct, ascending.
    QStringList metrics;

    BreakdownNeed() = default;
    BreakdownNeed(QString reportName, BreakdownDimension of, QStringList metricKeys)
        : report(std::move(reportName)), dimension(of), metrics(std::move(metricKeys)) {
        metrics.sort();
        metrics.removeDuplicates();
    }

    bool operator==(const BreakdownNeed& other) const {
        return report == other.report && dimension == other.dimension && metrics == other.metrics;
    }
    bool operator<(const BreakdownNeed& other) const {
        const auto key = [](const BreakdownNeed& need) {
            return std::make_tuple(need.report, need.dimension.rawValue(),
                                   need.metrics.join(QLatin1Char(',')));
        };
        return key(*this) < key(other);
    }
};

}  // namespace orv
