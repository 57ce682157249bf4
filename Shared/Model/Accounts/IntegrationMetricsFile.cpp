/*
 * Folds a provider's daily rows into the app's daily metrics, and works out how the range of days
 * grows without building the merged map. Both functions start at the first day with report data
 * and find a metric's column through the same catalogue lookup, so they must accept and skip the
 * same rows. The JSON form is one table of fields used in both directions.
 */
#include "Model/Accounts/IntegrationMetricsFile.h"

#include "Catalog/MetricDescriptor.h"
#include "platform/JsonRecord.h"

namespace orv {

namespace {

// The daily column that stands for a canonical metric: the catalogue's integration-sourced row.
std::optional<DailyMetric> column(CanonicalMetric canonical) {
    // The first match in catalogue order wins; a metric without a match is skipped by both
    // callers.
    for (const MetricDescriptor& d : MetricDescriptor::all())
        if (d.source.kind() == MetricSource::Kind::integration && d.source.canonicalMetric() == canonical)
            return d.metric;
    return std::nullopt;
}

}  // namespace

DailyMetricsByDay IntegrationMetricsFile::merge(const QList<IntegrationDailyRow>& rows,
                                                DailyMetricsByDay daily,
                                                const std::map<CanonicalMetric, QString>& mapping) {
    if (rows.isEmpty() || mapping.empty()) return daily;
    std::optional<QString> first;
    // Taking the first hit as the earliest day relies on the map being iterated in day order.
    for (const auto& [day, metrics] : daily)
        if (metrics.hasReportData) {
            first = day;
            break;
        }
    if (!first) return daily;

    for (const IntegrationDailyRow& row : rows) {
        // Days compare as text, which for "yyyy-MM-dd" is also date order: with "2024-03-05" as
        // the first day, "2024-02-28" is skipped and "2024-03-05" itself is kept.
        if (row.date < *first) continue;
        const auto existing = daily.find(row.date);
        DailyMetrics day;
        if (existing != daily.end()) {
            day = existing->second;
        } else {
            // A day made from provider values alone must not count as one with App Store numbers,
            // or it could later be taken for the first report day.
            day.hasReportData = false;
        }
        bool set = false;
        for (const auto& [canonical, providerKey] : mapping) {
            const auto value = row.values.constFind(providerKey);
            const auto metric = column(canonical);
            if (value == row.values.cend() || !metric) continue;
            day.setValue(*value, *metric);
            set = true;
        }
        // Storing only after a value was set keeps a row without mapped metrics from adding an
        // empty day. A second row for the same day builds on this result and overrides the metrics
        // it also carries.
        if (set) daily.insert_or_assign(row.date, day);
    }
    return daily;
}

DayExtent IntegrationMetricsFile::mergeExtent(const QList<IntegrationDailyRow>& rows, DayExtent daily,
                                              const std::map<CanonicalMetric, QString>& mapping) {
    if (mapping.empty() || !daily.firstReportDay) return daily;
    const QString first = *daily.firstReportDay;
    for (const IntegrationDailyRow& row : rows) {
        if (row.date < first) continue;
        // A row's day is added, or kept, when it sets a value; the first day with report data stays.
        for (const auto& [canonical, providerKey] : mapping)
            if (row.values.contains(providerKey) && column(canonical)) {
                // One value is enough, since the extent depends on which days exist and not on how
                // many metrics they hold.
                daily.include(row.date);
                break;
            }
    }
    return daily;
}

namespace {

constexpr json::RecordCodec integrationMetricsFileCodec{
    json::field("providerID", &IntegrationMetricsFile::providerID),
    json::field("resourceID", &IntegrationMetricsFile::resourceID),
    json::field("integrationID", &IntegrationMetricsFile::integrationID),
    json::field("backfillStart", &IntegrationMetricsFile::backfillStart),
    json::dateField("generatedAt", &IntegrationMetricsFile::generatedAt, json::DateForm::referenceSeconds),
    json::field("rows", &IntegrationMetricsFile::rows)};

}  // namespace

IntegrationMetricsFile IntegrationMetricsFile::fromJson(const json::Object& object) {
    return integrationMetricsFileCodec.decode(object);
}

QJsonObject IntegrationMetricsFile::toJson() const {
    return integrationMetricsFileCodec.encode(*this);
}

}  // namespace orv
