#pragma once
// One app's figures from the daily sales, subscription and subscription-event reports for one day,
// as the agent's sales projection stores them in "sales-metrics/<appID>.json". A metric has a key
// exactly when a report of its kind covers the day, so a present 0 means "covered, nothing
// happened" and an absent key means "no report".
//
// JSON: "metrics" {metric key: number} and "breakdowns" {metric key: {"territory"|"device":
// {value: number}}} required; "subscriptionEvents" [SubscriptionEventCount] optional (left out when
// absent). A key that names no metric or no dimension fails the record.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <map>
#include <optional>

#include "Catalog/BreakdownDimension.h"
#include "Catalog/DailyMetric.h"
#include "Model/Sales/SubscriptionEventCount.h"

namespace orv {

namespace json {
class Object;
}

struct SalesReportDay {
    using Values = std::map<QString, double>;

    std::map<DailyMetric, double> metrics;
    std::map<DailyMetric, std::map<BreakdownDimension, Values>> breakdowns;
    // Present (possibly empty) on the days a subscription-event report covers.
    std::optional<QList<SubscriptionEventCount>> subscriptionEvents;

    bool operator==(const SalesReportDay&) const = default;

    // Whether any metric differs from 0 (a NaN differs).
    bool hasSales() const;

    // Adds `value` to the metric's total (from 0), then to its entry under the trimmed territory and
    // the trimmed device, each only when present and not blank. A 0 still creates its entries, so a
    // report row that sold nothing shows where it was reported.
    void add(DailyMetric metric, double value, const std::optional<QString>& territory,
             const std::optional<QString>& device);
    // Sets each metric that has no key yet to 0: the day is covered by a report of that kind.
    void fillMissing(const QList<DailyMetric>& metrics);

    static SalesReportDay fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
