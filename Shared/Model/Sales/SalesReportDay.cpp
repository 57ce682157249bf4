/*
 * Collects one day's figures per metric and converts them to and from JSON. Report rows go through
 * `add`, which raises the metric's total and its breakdown entries together, and `fillMissing`
 * marks covered metrics that got no row. Decoding turns the text keys into typed ones and throws
 * on an unknown key instead of dropping it, and encoding writes the same keys back.
 */
#include "Model/Sales/SalesReportDay.h"

#include "platform/JsonCoding.h"

namespace orv {

namespace {

// The error path is the parent path joined with the key itself, so the message points at the exact
// entry that failed.
DailyMetric metricAt(const QString& key, const QString& path) {
    const auto metric = DailyMetric::fromRawValue(key);
    if (!metric)
        throw json::DecodingError(json::DecodingError::dataCorrupted, json::joinPath(path, key),
                                  QStringLiteral("Unknown metric key"));
    return *metric;
}

}  // namespace

bool SalesReportDay::hasSales() const {
    // A negative total counts too, but rows of +1 and -1 for the same metric cancel to 0 and do
    // not.
    for (const auto& [metric, value] : metrics)
        if (!(value == 0)) return true;
    return false;
}

void SalesReportDay::add(DailyMetric metric, double value, const std::optional<QString>& territory,
                         const std::optional<QString>& device) {
    metrics[metric] += value;
    const auto addTo = [&](BreakdownDimension dimension, const std::optional<QString>& text) {
        if (!text) return;
        const QString trimmed = text->trimmed();
        if (trimmed.isEmpty()) return;
        // A row without a territory or device raises only the total, so a dimension's entries can
        // sum to less than it. Two calls with value 2, one with territory " US " and one with
        // none, give a total of 4 and a "US" entry of 2.
        breakdowns[metric][dimension][trimmed] += value;
    };
    addTo(BreakdownDimension::territory, territory);
    addTo(BreakdownDimension::device, device);
}

void SalesReportDay::fillMissing(const QList<DailyMetric>& list) {
    // Leaves an existing figure untouched, so calling this before or after `add` gives the same
    // totals.
    for (DailyMetric metric : list) metrics.try_emplace(metric, 0.0);
}

SalesReportDay SalesReportDay::fromJson(const json::Object& object) {
    SalesReportDay day;
    const QString metricsKey = QStringLiteral("metrics");
    for (const auto& [key, value] : object.get<std::map<QString, double>>(metricsKey))
        day.metrics.emplace(metricAt(key, object.pathOf(metricsKey)), value);

    const QString breakdownsKey = QStringLiteral("breakdowns");
    using Raw = std::map<QString, std::map<QString, Values>>;
    for (const auto& [key, dimensions] : object.get<Raw>(breakdownsKey)) {
        const QString metricPath = json::joinPath(object.pathOf(breakdownsKey), key);
        auto& entry = day.breakdowns[metricAt(key, object.pathOf(breakdownsKey))];
        for (const auto& [dimensionKey, values] : dimensions) {
            const auto dimension = BreakdownDimension::fromRawValue(dimensionKey);
            if (!dimension)
                throw json::DecodingError(json::DecodingError::dataCorrupted,
                                          json::joinPath(metricPath, dimensionKey),
                                          QStringLiteral("Unknown breakdown dimension"));
            entry[*dimension] = values;
        }
    }
    day.subscriptionEvents =
        object.getOptional<QList<SubscriptionEventCount>>(QStringLiteral("subscriptionEvents"));
    return day;
}

QJsonObject SalesReportDay::toJson() const {
    std::map<QString, double> rawMetrics;
    for (const auto& [metric, value] : metrics) rawMetrics[metric.rawValue()] = value;
    std::map<QString, std::map<QString, Values>> rawBreakdowns;
    // The raw entry is created only in the inner loop, so a metric with no dimensions writes no
    // key.
    for (const auto& [metric, dimensions] : breakdowns)
        for (const auto& [dimension, values] : dimensions)
            rawBreakdowns[metric.rawValue()][dimension.rawValue()] = values;
    return json::ObjectBuilder()
        .set(QStringLiteral("metrics"), rawMetrics)
        .set(QStringLiteral("breakdowns"), rawBreakdowns)
        .set(QStringLiteral("subscriptionEvents"), subscriptionEvents);
}

}  // namespace orv
