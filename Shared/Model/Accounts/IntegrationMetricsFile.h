#pragma once
// One app's daily numbers from one outside analytics provider, "metrics/<appID>-<providerID>.json",
// which the agent's integration fetch writes, and the fold of its rows into the app's daily
// metrics, where they appear as the integration-sourced columns (active users, sessions, ...).
//
// JSON (unlike the other per-app files: unsorted keys, dates as seconds since 2001-01-01 as a
// number): "providerID", "resourceID", "generatedAt", "rows" required; "integrationID" (upper-case
// UUID text) and "backfillStart" (a day) optional, left out when absent.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <map>
#include <optional>

#include "Catalog/CanonicalMetric.h"
#include "Model/Accounts/IntegrationDailyRow.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Model/Metrics/DayExtent.h"

namespace orv {

namespace json {
class Object;
}

struct IntegrationMetricsFile {
    QString providerID;
    QString resourceID;
    std::optional<QUuid> integrationID;
    std::optional<QString> backfillStart;
    QDateTime generatedAt;
    QList<IntegrationDailyRow> rows;

    bool operator==(const IntegrationMetricsFile&) const = default;

    // The rows' values set on the days from the first day with report data on (earlier rows are
    // skipped: before it the app had no App Store numbers to stand beside), under the daily column of
    // each mapped canonical metric; `mapping` is canonical metric -> the provider's metric name. A
    // row's day missing from `daily` is added without report data when a value was set. Unchanged
    // when there are no rows, no mapping, or no day with report data.
    static DailyMetricsByDay merge(const QList<IntegrationDailyRow>& rows, DailyMetricsByDay daily,
                                   const std::map<CanonicalMetric, QString>& mapping);
    // DayExtent::of(merge(rows, daily, mapping)) from DayExtent::of(daily).
    static DayExtent mergeExtent(const QList<IntegrationDailyRow>& rows, DayExtent daily,
                                 const std::map<CanonicalMetric, QString>& mapping);

    static IntegrationMetricsFile fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
