/*
 * Resolves a metric to the report that supplies it through the catalogue map. Each named helper
 * does this lookup once and then returns a reference to the kept result, so an absent entry stays
 * absent until the process ends.
 */
#include "Services/Insights/MetricReportNames.h"

#include "Catalog/ReportSpec.h"

namespace orv {

std::optional<QString> sourceReportName(const QString& metricKey) {
    const auto& byKey = ReportSpec::reportNameByMetricKey();
    const auto it = byKey.constFind(metricKey);
    if (it == byKey.constEnd()) return std::nullopt;
    return *it;
}

const std::optional<QString>& firstTimeDownloadsReportName() {
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const std::optional<QString> name = sourceReportName(QStringLiteral("firstTimeDownloads"));
    return name;
}

const std::optional<QString>& impressionsReportName() {
    static const std::optional<QString> name = sourceReportName(QStringLiteral("impressions"));
    return name;
}

const std::optional<QString>& uniqueImpressionsReportName() {
    static const std::optional<QString> name = sourceReportName(QStringLiteral("uniqueImpressions"));
    return name;
}

}  // namespace orv
