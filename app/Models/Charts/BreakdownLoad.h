#pragma once
// A graph tab's breakdown: the metric split by one dimension over the shown range. A load is named
// by its key (dimension, first and last day, and the tab data's revision); its result is kept only
// while the key still equals the tab's current one, so a result for an earlier range, dimension or
// metrics revision is dropped whatever order results arrive in. The read itself
// (loadDimensionalDaily) runs off the main thread on values captured beforehand.
//
// Also the dimensions' titles in the tab's menu, its table and the exported page.
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "Catalog/BreakdownDimension.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Model/Sales/SalesMetricsFile.h"
#include "Services/Storage/DataPath.h"

namespace orv {

// Day -> dimension value -> figure.
using DimensionalDaily = std::map<QString, std::map<QString, double>>;

struct BreakdownLoadKey {
    BreakdownDimension dimension;
    QString start;
    QString end;
    int revision = 0;
    bool operator==(const BreakdownLoadKey&) const = default;
};

struct LoadedBreakdown {
    BreakdownLoadKey key;
    DimensionalDaily byDate;
    bool operator==(const LoadedBreakdown&) const = default;
};

// The report's breakdown for the key's dimension and days from the app's analytics database
// (`cacheDir` is the app's folder under cache/instances), completed from the sales days where the
// report's figures come from the sales reports, summed over `metrics` per day. Without a cache folder
// only the sales days count. Empty when nothing can be read. Blocking; any thread.
DimensionalDaily loadDimensionalDaily(const std::optional<DataPath>& cacheDir, const QString& report,
                                      const QStringList& metrics, const BreakdownLoadKey& key,
                                      const DailyMetricsByDay& daily,
                                      const SalesMetricsFile::Days& salesDays);

// "By source", "By page type", "By territory", "By device", "By product", "By app referrer",
// "By app version".
QString breakdownMenuTitle(BreakdownDimension dimension);
// "Source", "Page type", "Territory", "Device", "Product", "App Referrer", "App version".
QString breakdownTableTitle(BreakdownDimension dimension);

}  // namespace orv
