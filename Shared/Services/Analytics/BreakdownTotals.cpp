#include "Services/Analytics/BreakdownTotals.h"

#include <algorithm>

namespace orv {

std::variant<BreakdownTotals::Result, BreakdownTotals::Unavailable> BreakdownTotals::totals(
    const Inputs& inputs, const Metric& metric, BreakdownDimension dimension, const QString& from,
    const QString& through) {
    return totals(inputs, inputs.sales, metric, dimension, from, through);
}

std::variant<BreakdownTotals::Result, BreakdownTotals::Unavailable> BreakdownTotals::totals(
    const Inputs& inputs, const SalesMetricsFile::Days& sales, const Metric& metric,
    BreakdownDimension dimension, const QString& from, const QString& through) {
    using Kind = Unavailable::Kind;
    const QStringList salesDays = SalesMetricsFile::salesSourcedDays(metric.report, inputs.daily);
    // The cells come summed over the metrics: a year of a territory split is a few hundred thousand
    // cells, and only their per-day sums are wanted here.
    std::optional<BreakdownFile> file = SalesMetricsFile::mergeBreakdown(
        BreakdownSource::summedBreakdown(inputs.cacheDir, metric.report, from, through, metric.keys,
                                         dimension),
        metric.report, inputs.daily, sales, from, through);
    if (!file) {
        Unavailable none;
        none.kind = Kind::noStore;
        none.availability = BreakdownSource::availability(inputs.cacheDir);
        return none;
    }

    const std::optional<Extent> storeExtent = BreakdownSource::extent(inputs.cacheDir, metric.report);
    std::optional<Extent> extent;
    if (!salesDays.isEmpty()) {
        extent = Extent{salesDays.first(), salesDays.last()};
        if (storeExtent) {
            extent->first = std::min(extent->first, storeExtent->first);
            extent->last = std::max(extent->last, storeExtent->last);
        }
    } else if (storeExtent) {
        extent = storeExtent;
    } else if (file->dimensionSet().isEmpty()) {
        Unavailable none;
        none.kind = Kind::noBreakdown;
        return none;
    }

    if (!file->dimensionSet().contains(dimension)) {
        Unavailable none;
        none.kind = Kind::noDimension;
        none.available = file->dimensions;
        none.available.sort();
        none.extent = extent;
        return none;
    }

    std::map<QString, Categories> perDay = file->dailyTotals(dimension, metric.keys);
    Result result;
    result.extent = extent;
    if (metric.pointInTime) {
        result.asOf = file->latestCoveredDate(dimension, metric.keys, from, through);
        if (!result.asOf) {
            Unavailable none;
            none.kind = Kind::noSnapshotReading;
            none.extent = extent;
            return none;
        }
        auto it = perDay.find(*result.asOf);
        result.inRange[*result.asOf] = it == perDay.end() ? Categories{} : std::move(it->second);
    } else {
        for (auto& [day, categories] : perDay)
            if (day >= from && day <= through)
                result.inRange.emplace_hint(result.inRange.end(), day, std::move(categories));
    }
    for (const auto& [day, categories] : result.inRange)
        for (const auto& [category, value] : categories) result.totals[category] += value;
    result.uncollected = file->uncoveredDates(dimension, metric.keys, from, through);
    return result;
}

}  // namespace orv
