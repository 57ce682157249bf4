#include "Services/Analytics/BreakdownTotals.h"

#include <algorithm>
#include <vector>

namespace orv {

std::variant<BreakdownTotals::Result, BreakdownTotals::Unavailable> BreakdownTotals::totals(
    const Inputs& inputs, const Metric& metric, BreakdownDimension dimension, const QString& from,
    const QString& through) {
    return totals(inputs, inputs.sales, metric, dimension, from, through);
}

std::variant<BreakdownTotals::Result, BreakdownTotals::Unavailable> BreakdownTotals::totals(
    const Inputs& inputs, const SalesMetricsFile::Days& sales, const Metric& metric,
    BreakdownDimension dimension, const QString& from, const QString& through, Days days) {
    // The cells come summed over the metrics: a year of a territory split is a few hundred thousand
    // cells, and only their per-day sums are wanted here.
    std::optional<SummedBreakdown> stored;
    if (std::optional<BreakdownFile> file = BreakdownSource::summedBreakdown(
            inputs.cacheDir, metric.report, from, through, metric.keys, dimension))
        stored = SummedBreakdown::of(*file, dimension, metric.keys);
    const std::optional<Extent> storeExtent = BreakdownSource::extent(inputs.cacheDir, metric.report);
    return totals(inputs, sales, metric, dimension, from, through, stored ? &*stored : nullptr, storeExtent,
                  days);
}

std::variant<BreakdownTotals::Result, BreakdownTotals::Unavailable> BreakdownTotals::totals(
    const Inputs& inputs, const SalesMetricsFile::Days& sales, const Metric& metric,
    BreakdownDimension dimension, const QString& from, const QString& through, const SummedBreakdown* stored,
    const std::optional<Extent>& storeExtent, Days listing) {
    using Kind = Unavailable::Kind;
    const QStringList salesDays = SalesMetricsFile::salesSourcedDays(metric.report, inputs.daily);
    // The sales-sourced days of the range replace the stored days they fall on.
    std::optional<SummedBreakdown> laid;
    if (std::optional<BreakdownFile> file =
            SalesMetricsFile::mergeBreakdown(std::nullopt, metric.report, inputs.daily, sales, from, through))
        laid = SummedBreakdown::of(*file, dimension, metric.keys);
    if (!stored && !laid) {
        Unavailable none;
        none.kind = Kind::noStore;
        none.availability = BreakdownSource::availability(inputs.cacheDir);
        return none;
    }

    QStringList dimensions = stored ? stored->dimensions : QStringList();
    if (laid)
        for (const QString& name : laid->dimensions)
            if (!dimensions.contains(name)) dimensions.append(name);
    dimensions.sort();
    bool anyDimension = false;
    for (const QString& name : dimensions)
        if (BreakdownDimension::fromRawValue(name)) anyDimension = true;

    std::optional<Extent> extent;
    if (!salesDays.isEmpty()) {
        extent = Extent{salesDays.first(), salesDays.last()};
        if (storeExtent) {
            extent->first = std::min(extent->first, storeExtent->first);
            extent->last = std::max(extent->last, storeExtent->last);
        }
    } else if (storeExtent) {
        extent = storeExtent;
    } else if (!anyDimension) {
        Unavailable none;
        none.kind = Kind::noBreakdown;
        return none;
    }

    if (!dimensions.contains(dimension.rawValue())) {
        Unavailable none;
        none.kind = Kind::noDimension;
        none.available = dimensions;
        none.extent = extent;
        return none;
    }

    // The days of the range, stored and laid over merged in day order (a laid day wins). The stored
    // breakdown's category numbers are the answer's; a laid day's are mapped onto them (`numbering`).
    struct RangeDay {
        const SummedBreakdown::Day* day;
        const std::vector<std::uint32_t>* numbering;
        const SummedBreakdown* source;
        QString date() const { return source->date(*day).toString(); }
    };
    QStringList names = stored ? stored->categories : QStringList();
    std::vector<std::uint32_t> laidNumbering;
    if (laid)
        for (const QString& name : laid->categories) {
            std::optional<std::uint32_t> known;
            if (stored)
                if (const auto found = stored->categoryIndex.constFind(name);
                    found != stored->categoryIndex.cend())
                    known = *found;
            if (!known) {
                known = std::uint32_t(names.size());
                names.append(name);
            }
            laidNumbering.push_back(*known);
        }
    std::vector<RangeDay> range;
    {
        auto a = stored ? stored->lowerBound(from) : std::vector<SummedBreakdown::Day>::const_iterator();
        const auto aEnd = stored ? stored->days.end() : a;
        auto b = laid ? laid->lowerBound(from) : std::vector<SummedBreakdown::Day>::const_iterator();
        const auto bEnd = laid ? laid->days.end() : b;
        while (true) {
            const bool haveA = a != aEnd && stored->date(*a) <= through;
            const bool haveB = b != bEnd && laid->date(*b) <= through;
            if (!haveA && !haveB) break;
            if (haveB && (!haveA || laid->date(*b) <= stored->date(*a))) {
                if (haveA && stored->date(*a) == laid->date(*b)) ++a;
                range.push_back({&*b, &laidNumbering, &*laid});
                ++b;
            } else {
                range.push_back({&*a, nullptr, stored});
                ++a;
            }
        }
    }

    Result result;
    result.extent = extent;
    std::vector<const RangeDay*> counted;
    if (metric.pointInTime) {
        const auto latest =
            std::find_if(range.rbegin(), range.rend(), [](const RangeDay& d) { return d.day->hasEntry; });
        if (latest == range.rend()) {
            Unavailable none;
            none.kind = Kind::noSnapshotReading;
            none.extent = extent;
            return none;
        }
        result.asOf = latest->date();
        // A reading on a day not collected with the dimension splits into nothing.
        result.inRange[*result.asOf];
        if (latest->day->covered) counted.push_back(&*latest);
        listing = Days::listed;
    } else {
        for (const RangeDay& d : range)
            if (d.day->covered) counted.push_back(&d);
    }
    std::vector<double> sums(std::size_t(names.size()), 0.0);
    std::vector<char> seen(sums.size(), 0);
    for (const RangeDay* d : counted) {
        BreakdownFile::Categories* listed =
            listing == Days::listed
                ? &result.inRange.emplace_hint(result.inRange.end(), d->date(), BreakdownFile::Categories{})
                       ->second
                : nullptr;
        for (std::uint32_t i = d->day->first; i < d->day->end; ++i) {
            const SummedBreakdown::Cell& cell = d->source->cells[i];
            const std::uint32_t category = d->numbering ? (*d->numbering)[cell.category] : cell.category;
            sums[category] += cell.value;
            seen[category] = 1;
            if (listed)
                listed->emplace_hint(listed->end(), d->source->categories[qsizetype(cell.category)],
                                     cell.value);
        }
    }
    for (std::size_t i = 0; i < sums.size(); ++i)
        if (seen[i]) result.totals.emplace(names[qsizetype(i)], sums[i]);
    result.daysInRange = metric.pointInTime ? 1 : qsizetype(counted.size());
    for (const RangeDay& d : range)
        if (!d.day->covered) result.uncollected.append(d.date());
    return result;
}

}  // namespace orv
