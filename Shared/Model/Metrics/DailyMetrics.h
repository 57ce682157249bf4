#pragma once
// One day of one app's metrics: the metric columns of the catalogue (DailyMetric), in catalogue
// order, plus the bookkeeping of which analytics reports cover the day. The value of each day of
// the per-app metrics file. The agent fills and writes it; all three programs read it, and code that
// picks a column at run time (a table column, a chart, a detector input) reaches it by key.
//
// The reportedDays columns (the first fifteen) are always present (0 when nothing was reported); the
// readings are absent when nothing was read for them, which is not the same as a reported 0.
//
// JSON form: each column under its catalogue key, plus "pendingReports", "coreReportCoverage" and
// "reportCoverage". Reading starts from the defaults; a missing key or a null keeps the default, a
// value of the wrong kind fails the record, unknown keys are ignored. Writing puts out the
// always-present columns always and every optional field only when present. `hasReportData` and
// `salesReportMetrics` live in memory only. JSON holds no NaN or infinity: a non-finite required
// column makes writing fail with EncodingError, a non-finite optional column is written as absent.
//
// A plain value; the key lists built once are built thread-safely on first use.
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <type_traits>

#include "Catalog/DailyMetric.h"
#include "Catalog/ReportCadence.h"
#include "Catalog/ReportPeriod.h"

namespace orv {

namespace json {
class Object;
}

// The type of a column's field: a plain number, or a reading that may be absent.
template <MetricAvailability availability>
using MetricColumn =
    std::conditional_t<availability == MetricAvailability::reportedDays, double, std::optional<double>>;

struct DailyMetrics {
    // One field per row of the metric catalogue, in catalogue order: `double impressions = 0;` for
    // the always-present columns, `std::optional<double> activeSubscriptions;` for the readings.
#define ORV_METRIC_FIELD(name, availability, ...) MetricColumn<MetricAvailability::availability> name{};
    ORV_METRIC_CATALOGUE(ORV_METRIC_FIELD)
#undef ORV_METRIC_FIELD

    // Whether the period aggregation adds this day's additive report columns. Not in JSON.
    bool hasReportData = true;
    // Analytics report names as the agent's projection records them for the day: still pending,
    // core reports covering the day, all reports covering the day. A day without `reportCoverage`
    // was written before coverage was recorded.
    std::optional<QStringList> pendingReports;
    std::optional<QStringList> coreReportCoverage;
    std::optional<QStringList> reportCoverage;
    // Keys of the columns the sales-report merge filled in for this day. Not in JSON.
    std::optional<QSet<QString>> salesReportMetrics;

    // Numeric equality over every field, the in-memory ones included (a NaN is never equal).
    bool operator==(const DailyMetrics&) const = default;

    // The column's number; 0 for an absent optional column and for any text that is no column key.
    // Keys match exactly, case included.
    double value(const QString& forKey) const;
    double value(DailyMetric metric) const;
    // An optional column's reading (absent stays absent); for any other key, value() as a present
    // number, so an unknown key gives a present 0.
    std::optional<double> optionalValue(const QString& forKey) const;
    std::optional<double> optionalValue(DailyMetric metric) const;
    // Sets the column (an optional one becomes present); an unknown key changes nothing. Never
    // touches the bookkeeping fields.
    void setValue(double value, const QString& forKey);
    void setValue(double value, DailyMetric metric);

    // Whether any report of the report catalogue has a non-zero value this day (absent counts 0,
    // a NaN counts as not zero).
    bool hasAnyActivity() const;
    // Whether this day's value of the metric is final (ReportSpec::isSettled over the day's pending
    // reports and sales-filled columns). The agent's detectors use it to skip days whose numbers may
    // still change.
    bool isSettled(const QString& metricKey) const;

    // ReportSpec::latestCoveredPeriod over an app's day map (day text -> that day's metrics).
    static std::optional<ReportPeriod> latestCoveredPeriod(ReportCadence cadence, const QString& through,
                                                           const std::map<QString, DailyMetrics>& daily);

    // The keys of the always-present columns. Built once.
    static const QStringList& requiredKeys();
    // The optional columns the product offers, in the display order of the catalogue's `offered`
    // column; the integration columns only while an integration provider is available. A column
    // the catalogue does not offer (installationsExcludingUpdates) is in no list. Worked out anew on
    // every call.
    static QList<DailyMetric> optionalMetrics();
    static QList<DailyMetric> optionalMetrics(bool includeIntegrationMetrics);
    static QStringList optionalKeys();
    // The report columns the period aggregation sums day by day (the catalogue's summed report
    // metrics). Built once.
    static const QStringList& additiveReportKeys();

    static DailyMetrics fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

// Daily metrics keyed by day text, in day order: the one map every producer (metrics file, ratings,
// sales and integration merges, the data store) and consumer (aggregation, report checks, notices)
// of daily metrics hands over, so no hand-over copies.
using DailyMetricsByDay = std::map<QString, DailyMetrics>;

}  // namespace orv
