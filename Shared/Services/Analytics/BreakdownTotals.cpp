/*
 * Adds up a metric's breakdown per category over a date range from two sources: days stored in the
 * database, and days built from sales figures, which replace stored days of the same date. The
 * overloads of totals differ in where the stored side comes from (a database read, a breakdown
 * handed in, or monthly summaries), and laid() builds the sales side. Both sides end in fold(),
 * which merges them by date, chooses the days that count and adds their cells. Where a month's sum
 * stands in for its days, it rides as cells on one of them, so fold() needs no special case; this
 * works only while the answer does not list single days.
 */
#include "Services/Analytics/BreakdownTotals.h"

#include <QSet>
#include <algorithm>
#include <vector>

#include "Catalog/ReportSpec.h"
#include "Model/Metrics/ExactSum.h"

namespace orv {

std::variant<BreakdownTotals::Result, BreakdownTotals::Unavailable> BreakdownTotals::totals(
    const Inputs& inputs, const Metric& metric, BreakdownDimension dimension, const QString& from,
    const QString& through) {
    return totals(inputs, inputs.sales, metric, dimension, from, through);
}

std::variant<BreakdownTotals::Result, BreakdownTotals::Unavailable> BreakdownTotals::totals(
    const Inputs& inputs, const SalesMetricsFile::Days& sales, const Metric& metric,
    BreakdownDimension dimension, const QString& from, const QString& through, Days days,
    const SalesMonthSums* sums) {
    // The cells come summed over the metrics: a year of a territory split is a few hundred thousand
    // cells, and only their per-day sums are wanted here.
    std::optional<SummedBreakdown> stored;
    // When nothing is read, `stored` stays empty and is passed on as null, so an answer can still
    // come from the sales days alone.
    if (std::optional<BreakdownFile> file = BreakdownSource::summedBreakdown(
            inputs.cacheDir, metric.report, from, through, metric.keys, dimension))
        stored = SummedBreakdown::of(*file, dimension, metric.keys);
    // The extent is asked for the whole report and not the range, so it can tell the caller where
    // data lies even when the range has none.
    const std::optional<Extent> storeExtent = BreakdownSource::extent(inputs.cacheDir, metric.report);
    return totals(inputs, sales, metric, dimension, from, through, stored ? &*stored : nullptr, storeExtent,
                  days, sums);
}

namespace {

using Result = BreakdownTotals::Result;
using Unavailable = BreakdownTotals::Unavailable;

// The sales-sourced days of the range, which replace the stored days they fall on.
std::optional<SummedBreakdown> laidOver(const BreakdownTotals::Inputs& inputs,
                                        const SalesMetricsFile::Days& sales,
                                        const BreakdownTotals::Metric& metric, BreakdownDimension dimension,
                                        const QString& from, const QString& through) {
    // With nullopt in place of a stored breakdown there is nothing to merge into, so the result
    // holds the sales days alone. fold() does the merging later.
    if (std::optional<BreakdownFile> file =
            SalesMetricsFile::mergeBreakdown(std::nullopt, metric.report, inputs.daily, sales, from, through))
        return SummedBreakdown::of(*file, dimension, metric.keys);
    return std::nullopt;
}

// A summed breakdown made day by day, in date order: the stand-in for a stored one that the
// summaries give.
class DayList {
public:
    explicit DayList(QStringList dimensions) { m_days.dimensions = std::move(dimensions); }

    // Days must be added in ascending date order: lowerBound() and the merge in fold() rely on it
    // and nothing here checks it. The dates lie end to end in one string, so 2024-01-05 followed
    // by 2024-01-06 gives offsets 0 and 10, each of length 10.
    void add(const QString& date, bool covered, bool hasEntry) {
        SummedBreakdown::Day day;
        day.dateAt = std::uint32_t(m_days.dates.size());
        day.dateLength = std::uint16_t(std::min<qsizetype>(date.size(), 0xffff));
        m_days.dates.append(QStringView(date).left(day.dateLength));
        day.covered = covered;
        day.hasEntry = hasEntry;
        // The day starts with an empty cell range, which addCell() extends. Cells can therefore go
        // only to the day added last, and at least one day must exist before the first cell.
        day.first = day.end = std::uint32_t(m_days.cells.size());
        m_days.days.push_back(day);
    }
    // A category is numbered when it first appears and keeps that number. One day may hold several
    // cells of the same category, which is how the partial sums of a month are stored.
    void addCell(const QString& category, double value) {
        auto index = m_days.categoryIndex.constFind(category);
        if (index == m_days.categoryIndex.cend()) {
            index = m_days.categoryIndex.insert(category, std::uint32_t(m_days.categories.size()));
            m_days.categories.append(category);
        }
        m_days.cells.push_back({*index, value});
        m_days.days.back().end = std::uint32_t(m_days.cells.size());
    }
    // One day of another summed breakdown, with its cells.
    void add(const SummedBreakdown& from, const SummedBreakdown::Day& day) {
        // Category numbers mean something only within their own breakdown, so cells are copied by
        // name and numbered again here.
        add(from.date(day).toString(), day.covered, day.hasEntry);
        for (std::uint32_t i = day.first; i < day.end; ++i)
            addCell(from.categories[qsizetype(from.cells[i].category)], from.cells[i].value);
    }
    const SummedBreakdown& days() const { return m_days; }

private:
    SummedBreakdown m_days;
};

// laidOver's answer, with the sales-sourced days of the summed months taken from the month sums: each
// such day collected, with an entry, the month's sums carried on its first day as a cell per partial
// sum (the fold adds them exactly, as it would the days' values). Days of those months in `sales`
// are not read.
std::optional<SummedBreakdown> laid(const BreakdownTotals::Inputs& inputs,
                                    const SalesMetricsFile::Days& sales, const SalesMonthSums* sums,
                                    const BreakdownTotals::Metric& metric, BreakdownDimension dimension,
                                    const QString& from, const QString& through,
                                    BreakdownTotals::Days listing) {
    const QSet<QString> summed =
        BreakdownTotals::summedMonths(inputs, metric, dimension, sums, from, through, listing);
    // summedMonths() answers an empty set when `sums` is null, so beyond this line `sums` can be
    // dereferenced.
    if (summed.isEmpty()) return laidOver(inputs, sales, metric, dimension, from, through);
    const std::optional<SummedBreakdown> rest = laidOver(inputs, sales, metric, dimension, from, through);
    // The split dimensions of the report, as mergeBreakdown names them (summedMonths made sure the
    // report has the asked one).
    QStringList dimensions;
    const ReportSpec* spec = ReportSpec::byName().value(metric.report);
    for (BreakdownDimension d :
         {BreakdownDimension(BreakdownDimension::territory), BreakdownDimension(BreakdownDimension::device)})
        if (spec && spec->breakdownDimensions.contains(d)) dimensions.append(d.rawValue());
    dimensions.sort();
    DayList out(dimensions);
    const auto addMonth = [&](const SalesMonthSums::Month& month) {
        // Each day of the month is added as covered, so the count of days comes out right, but
        // only the first carries cells. Repeating them on every day of a 30-day month would count
        // the sums 30 times.
        for (const QString& day : month.days) {
            out.add(day, true, true);
            if (day != month.days.first()) continue;
            for (const auto& [category, sum] : month.sums)
                for (const double partial : sum.partials()) out.addCell(category, partial);
        }
    };
    // `next` only moves forward across the calls below, so each month is added at most once. This
    // needs sums->months in ascending order.
    auto next = sums->months.begin();
    // Adds the summed months that lie before the month of `date`, or all that remain when there is
    // no date. For 2024-03-05 that is everything up to 2024-02; March itself waits until a later
    // month's day or the final call.
    const auto addMonthsBefore = [&](const std::optional<QString>& date) {
        for (; next != sums->months.end() && (!date || next->month < date->left(7)); ++next)
            if (summed.contains(next->month)) addMonth(*next);
    };
    if (rest)
        for (const SummedBreakdown::Day& day : rest->days) {
            const QString date = rest->date(day).toString();
            // Earlier summed months go in before this day, which keeps the output in date order. A
            // day that itself falls in a summed month is then skipped, as that month's sums
            // already include it.
            addMonthsBefore(date);
            if (!summed.contains(date.left(7))) out.add(*rest, day);
        }
    // Adds the summed months that follow the last remaining day, or all of them when there was
    // none.
    addMonthsBefore(std::nullopt);
    return out.days();
}

// Checks that the days read with their cells match the summary's days [first, end) in date,
// coverage and entry. On a mismatch the callers give no answer rather than mix two differing
// accounts of the same days.
bool sameDays(const SummedBreakdown& read, const std::vector<BreakdownSummaries::Day>& kept,
              std::size_t first, std::size_t end) {
    if (read.days.size() != end - first) return false;
    for (std::size_t i = 0; i < read.days.size(); ++i) {
        const SummedBreakdown::Day& day = read.days[i];
        const BreakdownSummaries::Day& expected = kept[first + i];
        if (read.date(day) != expected.date || day.covered != expected.covered ||
            day.hasEntry != expected.hasEntry)
            return false;
    }
    return true;
}

std::variant<Result, Unavailable> fold(const BreakdownTotals::Inputs& inputs,
                                       const BreakdownTotals::Metric& metric, BreakdownDimension dimension,
                                       const QString& from, const QString& through,
                                       const SummedBreakdown* stored,
                                       const std::optional<SummedBreakdown>& laid,
                                       const std::optional<BreakdownTotals::Extent>& storeExtent,
                                       BreakdownTotals::Days listing) {
    using Kind = Unavailable::Kind;
    using Extent = BreakdownTotals::Extent;
    using Days = BreakdownTotals::Days;
    const QStringList salesDays = SalesMetricsFile::salesSourcedDays(metric.report, inputs.daily);
    // Only a null `stored` counts as no store. A stored breakdown without days passes on to the
    // checks below, which can give a more exact reason.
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
    // The extent spans both sources. Sales days from 2024-02-01 to 2024-03-10 and a store from
    // 2024-01-05 to 2024-02-20 give 2024-01-05 to 2024-03-10. Year-first dates compare correctly
    // as text, and salesSourcedDays() has to be in order for first() and last() to be the ends.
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
        // The pointers refer into `stored` and `laid`, which outlive the list. A null `numbering`
        // means that the cells' category numbers already index `names`.
        const SummedBreakdown::Day* day;
        const std::vector<std::uint32_t>* numbering;
        const SummedBreakdown* source;
        QString date() const { return source->date(*day).toString(); }
    };
    // Stored categories keep their numbers and unknown laid ones are appended. With stored [US,
    // DE] and laid [DE, FR], `laidNumbering` becomes [1, 2] and `names` [US, DE, FR].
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
        // For an absent source both iterators are the same default value, so the end test fails
        // first and the null breakdown is never dereferenced.
        auto a = stored ? stored->lowerBound(from) : std::vector<SummedBreakdown::Day>::const_iterator();
        const auto aEnd = stored ? stored->days.end() : a;
        auto b = laid ? laid->lowerBound(from) : std::vector<SummedBreakdown::Day>::const_iterator();
        const auto bEnd = laid ? laid->days.end() : b;
        while (true) {
            const bool haveA = a != aEnd && stored->date(*a) <= through;
            const bool haveB = b != bEnd && laid->date(*b) <= through;
            if (!haveA && !haveB) break;
            // On equal dates the laid day is taken and the stored one stepped over. Stored days 1,
            // 2, 3 with a laid day 2 give stored 1, laid 2, stored 3.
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
        // Searches backwards for the latest day with an entry, whether or not it was collected
        // with the dimension. Falling back to an older collected day would answer with a reading
        // that is out of date.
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
        // The single reading is listed under its date whatever the caller asked for.
        listing = Days::listed;
    } else {
        for (const RangeDay& d : range)
            if (d.day->covered) counted.push_back(&d);
    }
    // Exact sums: a month's kept sum, carried as cells of one day, adds as its days would.
    std::vector<ExactSum> sums(std::size_t(names.size()));
    // Tells a category whose cells cancel out from one that has no cells in the counted days: +3
    // and -3 give a total of 0 that is kept, while an unseen category is left out.
    std::vector<char> seen(sums.size(), 0);
    for (const RangeDay* d : counted) {
        // The counted days ascend, so the end is the right place to insert. For a point-in-time
        // metric the entry was made above, and emplace_hint then returns the existing one.
        BreakdownFile::Categories* listed =
            listing == Days::listed
                ? &result.inRange.emplace_hint(result.inRange.end(), d->date(), BreakdownFile::Categories{})
                       ->second
                : nullptr;
        for (std::uint32_t i = d->day->first; i < d->day->end; ++i) {
            const SummedBreakdown::Cell& cell = d->source->cells[i];
            const std::uint32_t category = d->numbering ? (*d->numbering)[cell.category] : cell.category;
            sums[category].add(cell.value);
            seen[category] = 1;
            // emplace_hint keeps the first value of a category, so a listed day must have one cell
            // per category. Days that carry a month's partial sums break that rule, which is why
            // month sums are never used for listed ranges.
            if (listed)
                listed->emplace_hint(listed->end(), d->source->categories[qsizetype(cell.category)],
                                     cell.value);
        }
    }
    for (std::size_t i = 0; i < sums.size(); ++i)
        if (seen[i]) result.totals.emplace(names[qsizetype(i)], sums[i].value());
    result.daysInRange = metric.pointInTime ? 1 : qsizetype(counted.size());
    // Uncovered days add nothing to the totals but are reported. A day present in neither source
    // is in neither list.
    for (const RangeDay& d : range)
        if (!d.day->covered) result.uncollected.append(d.date());
    return result;
}

}  // namespace

// `stored` may be null or reach beyond the range: fold() seeks to `from` and stops after
// `through`.
std::variant<BreakdownTotals::Result, BreakdownTotals::Unavailable> BreakdownTotals::totals(
    const Inputs& inputs, const SalesMetricsFile::Days& sales, const Metric& metric,
    BreakdownDimension dimension, const QString& from, const QString& through, const SummedBreakdown* stored,
    const std::optional<Extent>& storeExtent, Days listing, const SalesMonthSums* sums) {
    return fold(inputs, metric, dimension, from, through, stored,
                orv::laid(inputs, sales, sums, metric, dimension, from, through, listing), storeExtent,
                listing);
}

QSet<QString> BreakdownTotals::summedMonths(const Inputs& inputs, const Metric& metric,
                                            BreakdownDimension dimension, const SalesMonthSums* sums,
                                            const QString& from, const QString& through, Days listing) {
    QSet<QString> months;
    // Repeats are removed first, so a key given twice still counts as one.
    const QStringList keys = BreakdownFile::distinctSorted(metric.keys);
    if (!sums || metric.pointInTime || listing == Days::listed || keys.size() != 1) return months;
    // Sales days lay their territory and device splits over the report's.
    const ReportSpec* spec = ReportSpec::byName().value(metric.report);
    if (!spec || !spec->metricKeys.contains(keys.first()) || !spec->breakdownDimensions.contains(dimension) ||
        (dimension != BreakdownDimension::territory && dimension != BreakdownDimension::device))
        return months;
    for (const SalesMonthSums::Month& month : sums->months) {
        // A month's sum cannot be divided, so all of its days must lie in the range. From
        // 2024-01-15 on, a January that starts on 2024-01-01 is refused, but one whose first day
        // is 2024-01-20 qualifies.
        if (month.days.isEmpty() || month.days.first() < from || month.days.last() > through) continue;
        // Every day of the month must have the key in its sales metrics now. Otherwise the sum
        // would include a day on which the stored values should stand.
        const bool allLaid = std::all_of(month.days.begin(), month.days.end(), [&](const QString& day) {
            const auto found = inputs.daily.find(day);
            return found != inputs.daily.end() && found->second.salesReportMetrics &&
                   found->second.salesReportMetrics->contains(keys.first());
        });
        if (allLaid) months.insert(month.month);
    }
    return months;
}

// Answers the sales days that laid() must find in `sales`, being those outside the summed months.
// For 2024-01-15 to 2024-02-29 with February summed, only sales days from January 15 to 31 remain.
// The arguments must match those later given to totals(), or the two would disagree on which
// months are summed.
QSet<QString> BreakdownTotals::splitDays(const Inputs& inputs, const Metric& metric,
                                         BreakdownDimension dimension, const SalesMonthSums* sums,
                                         const QString& from, const QString& through, Days listing) {
    const QSet<QString> summed = summedMonths(inputs, metric, dimension, sums, from, through, listing);
    QSet<QString> days;
    for (const QString& day : SalesMetricsFile::salesSourcedDays(metric.report, inputs.daily))
        if (day >= from && day <= through && !summed.contains(day.left(7))) days.insert(day);
    return days;
}

// Nullopt means that the summaries cannot give the answer and another way must be tried; an
// Unavailable is itself an answer. Since a stored list is always passed to fold(), even an empty
// one, noStore cannot come from here.
std::optional<std::variant<BreakdownTotals::Result, BreakdownTotals::Unavailable>> BreakdownTotals::totals(
    const Inputs& inputs, const SalesMetricsFile::Days& sales, const Metric& metric,
    BreakdownDimension dimension, const QString& from, const QString& through, const Summary& summary,
    Days listing, const SalesMonthSums* sums) {
    // Every day of a listed range is wanted, with its own values.
    if (!metric.pointInTime && listing == Days::listed) return std::nullopt;
    const std::optional<SummedBreakdown> laid =
        orv::laid(inputs, sales, sums, metric, dimension, from, through, listing);
    QSet<QString> laidDates;
    if (laid)
        for (const SummedBreakdown::Day& day : laid->days) laidDates.insert(laid->date(day).toString());
    const auto inRange = [&](const QString& date) { return date >= from && date <= through; };
    // The dimensions are set before any day is added, so fold() can judge the asked dimension even
    // when no stored day falls in the range.
    DayList stored(summary.dimensions);

    if (metric.pointInTime) {
        // The fold reads the one latest day with an entry: only that day's cells are needed, and only
        // when it is a stored day collected with the dimension.
        const BreakdownSummaries::Day* latest = nullptr;
        // Finds the latest stored day in the range that has an entry and is not replaced by a laid
        // one, walking months and days backwards.
        for (auto month = summary.months.rbegin(); month != summary.months.rend() && !latest; ++month)
            for (auto day = month->days.rbegin(); day != month->days.rend(); ++day)
                if (inRange(day->date) && day->hasEntry && !laidDates.contains(day->date)) {
                    latest = &*day;
                    break;
                }
        std::optional<QString> latestLaid;
        if (laid)
            for (auto day = laid->days.rbegin(); day != laid->days.rend(); ++day)
                if (day->hasEntry) {
                    latestLaid = laid->date(*day).toString();
                    break;
                }
        std::optional<SummedBreakdown> cells;
        // Cells are read only when this stored day is the one fold() will pick and it is covered.
        // A later laid day wins without them, and an uncovered day contributes none.
        if (latest && latest->covered && (!latestLaid || latest->date > *latestLaid)) {
            cells = summary.readDays(latest->date, latest->date);
            if (!cells || !sameDays(*cells, {*latest}, 0, 1)) return std::nullopt;
        }
        for (const BreakdownSummaries::Month& month : summary.months)
            for (const BreakdownSummaries::Day& day : month.days) {
                if (!inRange(day.date)) continue;
                // `latest` points into summary.months, so comparing addresses identifies the day.
                // The others go in without cells, because fold() still needs their flags to pick
                // the reading and report uncollected days.
                if (cells && &day == latest)
                    stored.add(*cells, cells->days.front());
                else
                    stored.add(day.date, day.covered, day.hasEntry);
            }
        return fold(inputs, metric, dimension, from, through, &stored.days(), laid, summary.extent, listing);
    }

    for (const BreakdownSummaries::Month& month : summary.months) {
        // [first, end) are the month's days inside the range. With days 1 to 31 and a range from
        // the 10th to the 20th, first is 9 and end is 20.
        std::size_t first = 0;
        while (first < month.days.size() && month.days[first].date < from) ++first;
        std::size_t end = first;
        while (end < month.days.size() && month.days[end].date <= through) ++end;
        if (first == end) continue;
        // The kept sums fit only if all of the month's days count. A laid day would replace a
        // stored one whose value is already inside the sum, or even the very day that carries it.
        const bool whole =
            first == 0 && end == month.days.size() &&
            std::none_of(month.days.begin(), month.days.end(),
                         [&](const BreakdownSummaries::Day& day) { return laidDates.contains(day.date); });
        if (whole) {
            // The month's sums ride on its first collected day, a cell per partial sum: the fold adds
            // them exactly, as it would have added each day's values.
            bool carried = false;
            // The sums go on a covered day because fold() ignores the cells of uncovered ones.
            for (const BreakdownSummaries::Day& day : month.days) {
                stored.add(day.date, day.covered, day.hasEntry);
                if (!day.covered || carried) continue;
                carried = true;
                for (const BreakdownSummaries::Sum& sum : month.sums)
                    for (const double partial : sum.sum.partials()) stored.addCell(sum.category, partial);
            }
            // There are sums but no covered day to carry them. Going on would silently lose them
            // from the totals.
            if (!carried && !month.sums.empty()) return std::nullopt;
            continue;
        }
        // A month cut by the range or touched by a laid day is read day by day, so fold() can
        // replace single days.
        const std::optional<SummedBreakdown> part =
            summary.readDays(month.days[first].date, month.days[end - 1].date);
        if (!part || !sameDays(*part, month.days, first, end)) return std::nullopt;
        for (const SummedBreakdown::Day& day : part->days) stored.add(*part, day);
    }
    return fold(inputs, metric, dimension, from, through, &stored.days(), laid, summary.extent, listing);
}

}  // namespace orv
