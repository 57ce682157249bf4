#pragma once
// The catalogue of the App Store Connect analytics reports the product reads, each
// named exactly as App Store Connect names it, with the metrics read from its rows, the daily columns
// it supplies and the breakdown dimensions it carries. The sync, the analytics database, the
// per-day projection, the sales merge, the insight review and the MCP server all look reports and
// metrics up here, so every program agrees on names, keys and rule versions.
//
// Constant: the records and derived tables are built once, on first use (thread-safe), and live
// until the process ends.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

#include "Catalog/AnalyticsReport.h"
#include "Catalog/BreakdownDimension.h"
#include "Catalog/ReportPeriod.h"

namespace orv {

struct ReportSpec {
    AnalyticsReport report;
    // App Store Connect's report name (the text of `report`), unique in the catalogue; the sync finds the
    // report by it and keeps its data under it.
    QString name;
    // Display name for status texts and notices.
    QString shortName;
    // A core report: a report period counts as covered only when every day has data of all of them.
    bool gatesBackfill = false;
    // Version of the rules that read this report's metrics; data recorded under another version is
    // read and derived again. Raise it whenever an extractor of the report changes.
    int calculationVersion = 1;
    // The metrics read from this report's rows: the daily columns whose catalogue row names this
    // report, in catalogue order, then any metric that feeds no daily column (the detailed discovery
    // report's referrer impressions). The rules that read them live with the report readers
    // (ReportMetricExtractors::forReport), which cover exactly these keys.
    QStringList metricKeys;
    // The daily columns the report supplies.
    QSet<QString> dailyMetricKeys;
    // The dimensions whose categories the sync collects from the rows.
    QSet<BreakdownDimension> breakdownDimensions;

    // The reports in catalogue order (the order of AnalyticsReport).
    static const QList<ReportSpec>& all();
    static const ReportSpec& of(AnalyticsReport report);
    // Exact, case-sensitive names; the pointers stay valid for the life of the process.
    static const QHash<QString, const ReportSpec*>& byName();
    // Names of the core reports.
    static const QSet<QString>& backfillGatingNames();
    // Daily metric key -> the report that supplies it.
    static const QHash<QString, QString>& reportNameByMetricKey();
    // Report name -> its `metricKeys`.
    static const QHash<QString, QStringList>& metricKeysByReportName();
    // The reports whose history the sales reports can stand in for: those of the catalogue's
    // sales-coverable metrics.
    static const QSet<QString>& salesCoverableReportNames();

    // One day's report coverage as the covered-period test reads it from the day's metrics.
    struct DayCoverage {
        bool hasReportData = false;
        std::optional<QStringList> coreReportCoverage;
    };
    // Gives the coverage of a day of the app's day map, or nothing when the map has no such day.
    using DayCoverageLookup = std::function<std::optional<DayCoverage>(const QString& day)>;

    // The last complete period of the cadence as of `through` when every one of its days has report
    // data from all core reports; nothing otherwise. Only that one period is tried: an uncovered
    // period never falls back to an earlier one.
    static std::optional<ReportPeriod> latestCoveredPeriod(ReportCadence cadence, const QString& through,
                                                           const DayCoverageLookup& daily);

    // Whether a day's value of a metric is final: the sales reports supplied it, nothing is pending
    // that day, the metric has no report, or its report is not among the day's pending reports.
    static bool isSettled(const QString& metricKey, const std::optional<QStringList>& pendingReports,
                          const std::optional<QSet<QString>>& salesReportMetrics);
};

}  // namespace orv
