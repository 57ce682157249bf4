/*
 * Reaches a day's metric fields by enum value or text key, and reads and writes the day as JSON.
 * The metric catalogue is expanded into kColumns, a table of member pointers, so the same
 * accessors serve the always-present and the optional fields. The text overloads look the key up
 * with DailyMetric::fromRawValue and hand over to the enum overloads. The key lists and the JSON
 * functions walk the same columns, so they follow the catalogue too.
 */
#include "Model/Metrics/DailyMetrics.h"

#include <array>
#include <cmath>

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Catalog/MetricDescriptor.h"
#include "Catalog/ReportSpec.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

// One metric column: exactly one of the two member pointers is set.
struct Column {
    double DailyMetrics::*required = nullptr;
    std::optional<double> DailyMetrics::*optional = nullptr;
};

// The field's type picks the overload, so the table needs no separate word on which columns may be
// absent.
constexpr Column column(double DailyMetrics::*member) {
    return {member, nullptr};
}
constexpr Column column(std::optional<double> DailyMetrics::*member) {
    return {nullptr, member};
}

// Indexed by DailyMetric: the catalogue rows give both, so the fields follow the catalogue's order.
#define ORV_METRIC_COLUMN(name, ...) column(&DailyMetrics::name),
constexpr std::array<Column, DailyMetric::count> kColumns = {ORV_METRIC_CATALOGUE(ORV_METRIC_COLUMN)};
#undef ORV_METRIC_COLUMN

const Column& column(DailyMetric metric) {
    return kColumns[size_t(int(metric))];
}

// The catalogue's `offered` column: 0 for a column the product does not offer, else its place.
constexpr int notOffered = 0;
constexpr int offered(int position) {
    return position;
}
#define ORV_METRIC_OFFERED(name, availability, source, dates, categories, place) place,
constexpr std::array<int, DailyMetric::count> kOfferedPlace = {ORV_METRIC_CATALOGUE(ORV_METRIC_OFFERED)};
#undef ORV_METRIC_OFFERED

// The places of the offered columns are 1, 2, 3, ... without a gap or a repeat.
constexpr bool offeredPlacesAreARun() {
    // Each place from 1 up to the number of offered columns must have exactly one holder. Places
    // 0, 2, 1, 3 pass; 0, 1, 1, 3 also count three offered columns but fail at 1, which has two
    // holders.
    int offeredCount = 0;
    for (int place : kOfferedPlace)
        if (place != notOffered) ++offeredCount;
    for (int wanted = 1; wanted <= offeredCount; ++wanted) {
        int holders = 0;
        for (int place : kOfferedPlace)
            if (place == wanted) ++holders;
        if (holders != 1) return false;
    }
    return true;
}
// optionalMetrics() keys a map by place, where a repeated place would silently lose a column; this
// stops the build instead.
static_assert(offeredPlacesAreARun(), "the catalogue's offered places must run 1, 2, 3, ... once each");

QStringList keysOf(const QList<DailyMetric>& metrics) {
    QStringList keys;
    keys.reserve(metrics.size());
    for (DailyMetric m : metrics) keys.append(m.rawValue());
    return keys;
}

const QString kPendingReports = QStringLiteral("pendingReports");
const QString kCoreReportCoverage = QStringLiteral("coreReportCoverage");
const QString kReportCoverage = QStringLiteral("reportCoverage");

}  // namespace

double DailyMetrics::value(DailyMetric metric) const {
    const Column& c = column(metric);
    // Exactly one pointer is set, so when required is null the optional one can be followed.
    return c.required ? this->*c.required : (this->*c.optional).value_or(0);
}

double DailyMetrics::value(const QString& forKey) const {
    const auto metric = DailyMetric::fromRawValue(forKey);
    return metric ? value(*metric) : 0;
}

std::optional<double> DailyMetrics::optionalValue(DailyMetric metric) const {
    const Column& c = column(metric);
    return c.required ? std::optional<double>(this->*c.required) : this->*c.optional;
}

std::optional<double> DailyMetrics::optionalValue(const QString& forKey) const {
    const auto metric = DailyMetric::fromRawValue(forKey);
    return metric ? optionalValue(*metric) : std::optional<double>(0);
}

void DailyMetrics::setValue(double value, DailyMetric metric) {
    const Column& c = column(metric);
    if (c.required)
        this->*c.required = value;
    else
        this->*c.optional = value;
}

void DailyMetrics::setValue(double value, const QString& forKey) {
    if (const auto metric = DailyMetric::fromRawValue(forKey)) setValue(value, *metric);
}

bool DailyMetrics::hasAnyActivity() const {
    // Only columns whose descriptor has a source report count; a day with values in other columns
    // alone shows no activity.
    static const QList<DailyMetric> keyMetrics = [] {
        QList<DailyMetric> out;
        for (const MetricDescriptor& d : MetricDescriptor::all())
            if (d.sourceReport) out.append(d.metric);
        return out;
    }();
    for (DailyMetric metric : keyMetrics)
        if (value(metric) != 0) return true;  // NaN != 0 holds
    return false;
}

const QStringList& DailyMetrics::requiredKeys() {
    // Taken from the column table, so a column that changes between always-present and optional in
    // the catalogue moves in or out by itself.
    static const QStringList keys = [] {
        QStringList out;
        for (DailyMetric m : DailyMetric::allCases())
            if (column(m).required) out.append(m.rawValue());
        return out;
    }();
    return keys;
}

bool DailyMetrics::isSettled(const QString& metricKey) const {
    return ReportSpec::isSettled(metricKey, pendingReports, salesReportMetrics);
}

std::optional<ReportPeriod> DailyMetrics::latestCoveredPeriod(ReportCadence cadence, const QString& through,
                                                              const DailyMetricsByDay& daily) {
    // The lookup keeps a day missing from the map (nothing) apart from a day that is there but has
    // no recorded core coverage, which is passed on as it stands.
    return ReportSpec::latestCoveredPeriod(
        cadence, through, [&daily](const QString& day) -> std::optional<ReportSpec::DayCoverage> {
            const auto it = daily.find(day);
            if (it == daily.end()) return std::nullopt;
            return ReportSpec::DayCoverage{it->second.hasReportData, it->second.coreReportCoverage};
        });
}

QList<DailyMetric> DailyMetrics::optionalMetrics(bool includeIntegrationMetrics) {
    // The map turns enum order into display order: if enum value 20 has place 1 and enum value 15
    // has place 2, the result starts with 20.
    std::map<int, DailyMetric> byPlace;
    for (DailyMetric metric : DailyMetric::allCases()) {
        const int place = kOfferedPlace[size_t(int(metric))];
        if (place == notOffered) continue;
        // Leaving columns out makes gaps in the places, which does no harm because only their
        // order is used from here on.
        if (!includeIntegrationMetrics &&
            metric.descriptor().source.kind() == MetricSource::Kind::integration)
            continue;
        byPlace.emplace(place, metric);
    }
    QList<DailyMetric> metrics;
    metrics.reserve(qsizetype(byPlace.size()));
    for (const auto& [place, metric] : byPlace) metrics.append(metric);
    return metrics;
}

QList<DailyMetric> DailyMetrics::optionalMetrics() {
    return optionalMetrics(!IntegrationProviderDescriptor::available().isEmpty());
}

QStringList DailyMetrics::optionalKeys() {
    return keysOf(optionalMetrics());
}

const QStringList& DailyMetrics::additiveReportKeys() {
    static const QStringList keys = keysOf(DailyMetric::summedReportMetrics());
    return keys;
}

// hasReportData and salesReportMetrics are not read, so a day from JSON starts with hasReportData
// true and no sales-filled columns, whatever it held when it was written.
DailyMetrics DailyMetrics::fromJson(const json::Object& object) {
    DailyMetrics day;
    for (DailyMetric metric : DailyMetric::allCases()) {
        // setValue runs only when a number is there, because it would make an optional column
        // present. A stored activeSubscriptions of 0 becomes a present 0, a missing one stays
        // absent.
        if (const auto number = object.getOptional<double>(metric.rawValue())) day.setValue(*number, metric);
    }
    day.pendingReports = object.getOptional<QStringList>(kPendingReports);
    day.coreReportCoverage = object.getOptional<QStringList>(kCoreReportCoverage);
    day.reportCoverage = object.getOptional<QStringList>(kReportCoverage);
    return day;
}

QJsonObject DailyMetrics::toJson() const {
    json::ObjectBuilder builder;
    for (DailyMetric metric : DailyMetric::allCases()) {
        const Column& c = column(metric);
        // An optional reading is tested for presence before its number is looked at, and a present
        // 0 is written, so that reading the record back does not turn it into an absent one.
        if (c.required) {
            builder.set(metric.rawValue(), this->*c.required);  // refuses NaN and infinity
        } else if (const auto& reading = this->*c.optional; reading && std::isfinite(*reading)) {
            builder.set(metric.rawValue(), *reading);
        }
    }
    builder.set(kPendingReports, pendingReports);
    builder.set(kCoreReportCoverage, coreReportCoverage);
    builder.set(kReportCoverage, reportCoverage);
    return builder;
}

}  // namespace orv
