#pragma once
// The analytics reports that supply the daily metrics the detectors read, looked up in the metric
// catalogue once per process. Nothing when the catalogue names no report for the metric. Any thread.
#include <QString>
#include <optional>

namespace orv {

// The report of a daily metric key (ReportSpec::reportNameByMetricKey); the named helpers below keep
// theirs.
std::optional<QString> sourceReportName(const QString& metricKey);

const std::optional<QString>& firstTimeDownloadsReportName();
const std::optional<QString>& impressionsReportName();
const std::optional<QString>& uniqueImpressionsReportName();

}  // namespace orv
