#include "Model/Accounts/IntegrationMetricsFile.h"

#include "Catalog/MetricDescriptor.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

// The daily column that stands for a canonical metric: the catalogue's integration-sourced row.
std::optional<DailyMetric> column(CanonicalMetric canonical) {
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
    for (const auto& [day, metrics] : daily)
        if (metrics.hasReportData) {
            first = day;
            break;
        }
    if (!first) return daily;

    for (const IntegrationDailyRow& row : rows) {
        if (row.date < *first) continue;
        const auto existing = daily.find(row.date);
        DailyMetrics day;
        if (existing != daily.end()) {
            day = existing->second;
        } else {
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
                daily.include(row.date);
                break;
            }
    }
    return daily;
}

IntegrationMetricsFile IntegrationMetricsFile::fromJson(const json::Object& object) {
    IntegrationMetricsFile file;
    file.providerID = object.get<QString>(QStringLiteral("providerID"));
    file.resourceID = object.get<QString>(QStringLiteral("resourceID"));
    file.integrationID = object.getOptional<QUuid>(QStringLiteral("integrationID"));
    file.backfillStart = object.getOptional<QString>(QStringLiteral("backfillStart"));
    file.generatedAt = object.getDate(QStringLiteral("generatedAt"), json::DateForm::referenceSeconds);
    file.rows = object.get<QList<IntegrationDailyRow>>(QStringLiteral("rows"));
    return file;
}

QJsonObject IntegrationMetricsFile::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("providerID"), providerID)
        .set(QStringLiteral("resourceID"), resourceID)
        .set(QStringLiteral("integrationID"), integrationID)
        .set(QStringLiteral("backfillStart"), backfillStart)
        .setDate(QStringLiteral("generatedAt"), generatedAt, json::DateForm::referenceSeconds)
        .set(QStringLiteral("rows"), rows);
}

}  // namespace orv
