/*
 * Turns daily figures per territory into a table with totals and comparisons, and into the colour
 * scale of a map. build() picks the current and previous periods, fetches each column through the
 * Reader callback, sums the days per territory and merges the columns into rows; conversion rates
 * take their own path because they combine several reads. territoryBreakdown() converts a
 * BreakdownTotals answer into the Read form the report works on. For the map, fromValues() chooses
 * the breaks, which bucket(), shade() and legendLabels() then interpret, so these three have to
 * agree on where a bucket begins and ends.
 */
#include "app/Models/Territories/TerritoryReport.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Catalog/DailyMetric.h"
#include "Catalog/MetricDescriptor.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

using Column = TerritoryReport::Column;
using Range = TerritoryReport::Range;
using Figures = std::map<QString, double>;

QString reportOf(DailyMetric metric) {
    return metric.descriptor().sourceReportName().value_or(QString());
}

QString daysBefore(const QString& day, qint64 n) {
    return DayMath::dayString(DayMath::dayNumber(day) - n);
}

// Both ends are included. Days are compared as text, so the day strings must sort in date order;
// the lower_bound loops below rely on the same.
bool within(const QString& day, const TerritoryReport::Period& period) {
    return period.start <= day && day <= period.end;
}

// Per territory, the sum over the days of `read` within `period`.
Figures sumWithin(const TerritoryReport::Read& read, const TerritoryReport::Period& period) {
    // A territory without figures in the period gets no entry at all, which is different from a
    // sum of 0.
    Figures sums;
    for (auto it = read.byDay.lower_bound(period.start); it != read.byDay.end() && it->first <= period.end;
         ++it)
        for (const auto& [code, value] : it->second) sums[code] += value;
    return sums;
}

// Counts days that have an entry, whatever their figures. build() uses it to see whether two
// periods rest on equally many days.
int daysWithin(const TerritoryReport::Read& read, const TerritoryReport::Period& period) {
    int n = 0;
    for (auto it = read.byDay.lower_bound(period.start); it != read.byDay.end() && it->first <= period.end;
         ++it)
        ++n;
    return n;
}

// One column before it is merged into rows. previous stays empty when there is no comparable
// earlier period; uncovered counts days of the current period that lack data.
struct ColumnFigures {
    Figures current;
    std::optional<Figures> previous;
    int uncovered = 0;
};

// The conversion rate per territory over the usable days (those with both impressions and
// downloads) within `period`: (downloads - pre-order downloads + placed - cancelled) / impressions.
Figures conversionRates(const QSet<QString>& usable, const TerritoryReport::Period& period,
                        const TerritoryReport::Read& impressions, const TerritoryReport::Read& downloads,
                        const TerritoryReport::Read& preOrderDownloads, const TerritoryReport::Read& placed,
                        const TerritoryReport::Read& cancelled) {
    // Sums of impressions, downloads, pre-order downloads, pre-orders placed and pre-orders
    // cancelled, in that order. The days are summed before dividing, so busy days weigh more: 10
    // of 100 and 10 of 300 give 20 / 400 = 0.05, not the mean of two daily rates.
    Figures i, d, p, a, c;
    const auto add = [&](const TerritoryReport::Read& read, Figures& into) {
        for (auto it = read.byDay.lower_bound(period.start);
             it != read.byDay.end() && it->first <= period.end; ++it)
            if (usable.contains(it->first))
                for (const auto& [code, value] : it->second) into[code] += value;
    };
    add(impressions, i);
    add(downloads, d);
    add(preOrderDownloads, p);
    add(placed, a);
    add(cancelled, c);
    Figures rates;
    for (const auto& [territory, shown] : i) {
        // Without impressions there is no rate, even if there were downloads. The negated test
        // also skips NaN.
        if (!(shown > 0)) continue;
        // A named reference: clang before 16 cannot take a structured binding into a lambda.
        const auto& code = territory;
        const auto get = [&](const Figures& f) {
            const auto it = f.find(code);
            return it == f.end() ? 0.0 : it->second;
        };
        // With 1000 impressions, 50 downloads, 5 of them pre-order downloads, 8 placed and 3
        // cancelled: (50 - 5 + (8 - 3)) / 1000 = 0.05. A missing figure counts as 0, and many
        // cancellations can make the rate negative.
        rates[code] = (get(d) - get(p) + (get(a) - get(c))) / shown;
    }
    return rates;
}

// Gathers the five inputs of the rate and settles which days may be used. Impressions and
// downloads are required; without either, or without a shared day in the period, there is no
// column. Missing pre-order reads count as empty, so their terms become 0 and do not add to the
// uncovered days.
std::optional<ColumnFigures> conversionColumn(const TerritoryReport::Period& period,
                                              const std::optional<TerritoryReport::Period>& previous,
                                              const QString& from, const QString& through,
                                              const TerritoryReport::Reader& read) {
    const QString impressionsReport = reportOf(DailyMetric::uniqueImpressions);
    const QString downloadsReport = reportOf(DailyMetric::firstTimeDownloads);
    const QString preOrdersReport = reportOf(DailyMetric::preOrdersPlaced);
    const auto impressions = read(impressionsReport, {QStringLiteral("uniqueImpressions")}, from, through);
    const auto downloads =
        read(downloadsReport, {QStringLiteral("firstTimeDownloads"), QStringLiteral("redownloads")}, from,
             through);
    if (!impressions || !downloads) return std::nullopt;
    const auto orEmpty = [](std::optional<TerritoryReport::Read> r) {
        return r.value_or(TerritoryReport::Read{});
    };
    const auto preOrderDownloads =
        orEmpty(read(downloadsReport, {QStringLiteral("preOrderDownloads")}, from, through));
    const auto placed = orEmpty(read(preOrdersReport, {QStringLiteral("preOrdersPlaced")}, from, through));
    const auto cancelled =
        orEmpty(read(preOrdersReport, {QStringLiteral("preOrdersCanceled")}, from, through));

    // A day counts when both required reads have it. Using a day with just one of them would
    // distort the quotient.
    QSet<QString> usable;
    for (const auto& entry : impressions->byDay)
        if (downloads->byDay.count(entry.first)) usable.insert(entry.first);
    const auto usableWithin = [&](const TerritoryReport::Period& p) {
        int n = 0;
        for (const QString& day : usable)
            if (within(day, p)) ++n;
        return n;
    };
    const int current = usableWithin(period);
    if (current == 0) return std::nullopt;

    ColumnFigures out;
    // Days known to either read, with data or reported as uncovered. If impressions have days 1 to
    // 5, downloads have 1 to 3 and day 6 is reported uncovered, three days are usable and 4, 5 and
    // 6 count as uncovered. A day neither read mentions is not counted.
    QSet<QString> seen = impressions->uncovered + downloads->uncovered;
    for (const auto& entry : impressions->byDay) seen.insert(entry.first);
    for (const auto& entry : downloads->byDay) seen.insert(entry.first);
    for (const QString& day : seen)
        if (within(day, period) && !usable.contains(day)) ++out.uncovered;

    out.current =
        conversionRates(usable, period, *impressions, *downloads, preOrderDownloads, placed, cancelled);
    // Compared only when both periods have the same number of usable days.
    if (previous && usableWithin(*previous) == current)
        out.previous = conversionRates(usable, *previous, *impressions, *downloads, preOrderDownloads, placed,
                                       cancelled);
    return out;
}

QString roundedWhole(double value) {
    return formatNumber(std::round(value), 0);
}

}  // namespace

namespace {
// Indexed by the enum value, like the tables in length() and graphableColumn(): a new or reordered
// enumerator needs the same change in each table that it indexes.
constexpr std::array<const char16_t*, 6> kColumnTitles = {u"Impressions",     u"Unique page views",
                                                          u"Conversion rate", u"First-time downloads",
                                                          u"Redownloads",     u"Sales"};
}  // namespace

// periods() deals with allTime before it asks for a length.
int TerritoryReport::Range::length() const {
    static constexpr std::array<int, 5> lengths = {7, 30, 90, 365, 0};
    return lengths[size_t(m_value)];
}

QString TerritoryReport::Column::title() const {
    return QString::fromUtf16(kColumnTitles[size_t(m_value)]);
}

GraphableColumn TerritoryReport::Column::graphableColumn() const {
    static constexpr std::array<MetricKey::Value, 6> keys = {
        MetricKey::impressions,        MetricKey::pageViews,   MetricKey::conversionRate,
        MetricKey::firstTimeDownloads, MetricKey::redownloads, MetricKey::revenue};
    return GraphableColumn(keys[size_t(m_value)]);
}

MetricKind TerritoryReport::Column::kind() const {
    return graphableColumn().valueKind();
}

// Cuts the range ending at latest and the equally long stretch right before it. For 7 days with
// latest on day 100, the current period is 94 to 100 and the previous one 87 to 93.
std::pair<TerritoryReport::Period, std::optional<TerritoryReport::Period>> TerritoryReport::periods(
    Range range, const QString& earliest, const QString& latest) {
    if (range == Range::allTime) return {Period{earliest, latest}, std::nullopt};
    const int n = range.length();
    const QString start = daysBefore(latest, n - 1);
    const Period previous{daysBefore(start, n), daysBefore(start, 1)};
    // The current period is shortened to the data there is, while the previous one was worked out
    // from the uncut start and keeps its full length.
    const Period period{start < earliest ? earliest : start, latest};
    // A previous period that begins before the data is dropped whole. With earliest on day 90 in
    // the example above, 94 to 100 remains without a comparison.
    if (previous.start < earliest) return {period, std::nullopt};
    return {period, previous};
}

TerritoryReport TerritoryReport::build(Range range, const QString& earliest, const QString& latest,
                                       const Reader& read) {
    TerritoryReport report;
    std::tie(report.period, report.previousPeriod) = periods(range, earliest, latest);
    // One read per column spans both periods; the sums below split it again.
    const QString from = report.previousPeriod ? report.previousPeriod->start : report.period.start;
    const QString through = report.period.end;

    QMap<Column, ColumnFigures> figures;
    for (Column column : Column::allCases()) {
        if (column == Column::conversionRate) continue;
        const auto sources = column.graphableColumn().sourceReports();
        if (!sources) continue;
        const auto data = read(sources->report, sources->metricKeys, from, through);
        // A failed read leaves the column out and the rest of the report goes on.
        if (!data) continue;
        ColumnFigures f;
        f.current = sumWithin(*data, report.period);
        // Also true for an empty map, so a column without any figure in the current period is
        // dropped, whatever the previous period held.
        if (std::all_of(f.current.begin(), f.current.end(), [](const auto& e) { return e.second == 0; }))
            continue;
        for (const QString& day : data->uncovered)
            if (within(day, report.period)) ++f.uncovered;
        // If one period has 30 days of data and the other 28, the sums are not comparable and the
        // column gets no previous figures.
        if (report.previousPeriod &&
            daysWithin(*data, *report.previousPeriod) == daysWithin(*data, report.period))
            f.previous = sumWithin(*data, *report.previousPeriod);
        figures.insert(column, f);
    }
    if (auto conversion = conversionColumn(report.period, report.previousPeriod, from, through, read);
        conversion && !conversion->current.empty()) {
        if (conversion->previous && conversion->previous->empty()) conversion->previous.reset();
        figures.insert(Column::conversionRate, *conversion);
    }

    // The first pass creates a row for each territory with a current figure in some column. A
    // territory that has figures in the previous period alone gets none.
    std::map<QString, Row> rows;
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        for (const auto& [code, value] : it->current) {
            Row& row = rows[code];
            row.code = code;
            row.current.insert(it.key(), value);
        }
    for (auto& [code, row] : rows) {
        for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
            // A missing rate stays missing, because 0 would claim that impressions led to no
            // downloads. The summed columns below are filled with 0 instead, so a territory new in
            // this period can be compared with 0.
            if (it.key() == Column::conversionRate) {
                if (it->previous) {
                    const auto found = it->previous->find(code);
                    if (found != it->previous->end()) row.previous.insert(it.key(), found->second);
                }
                continue;
            }
            const auto current = it->current.find(code);
            row.current.insert(it.key(), current == it->current.end() ? 0.0 : current->second);
            if (it->previous) {
                const auto previous = it->previous->find(code);
                row.previous.insert(it.key(), previous == it->previous->end() ? 0.0 : previous->second);
            }
        }
        // std::map orders the codes as plain text.
        const bool shown =
            std::any_of(row.current.cbegin(), row.current.cend(), [](double v) { return v != 0; });
        // Rows whose current figures are all 0 are left out; as they are 0, the totals still match
        // the rows shown.
        if (shown) report.rows.append(row);
    }
    for (Column column : Column::allCases()) {
        if (!figures.contains(column)) continue;
        report.columns.append(column);
        const ColumnFigures& f = figures[column];
        // Rates of different territories cannot be added, so this column has no total.
        if (column != Column::conversionRate) {
            double total = 0;
            for (const auto& entry : f.current) total += entry.second;
            report.totals.insert(column, total);
        }
        if (f.uncovered > 0) report.uncoveredDays.insert(column, f.uncovered);
    }
    return report;
}

bool TerritoryReport::rowPrecedes(const Row& a, const Row& b, Column column, bool ascending) {
    // Numbers first, then figures that are no number, then rows without a figure.
    const auto rank = [&](const Row& row) {
        const auto it = row.current.constFind(column);
        // Keeping NaN and missing figures in ranks of their own also keeps them out of the
        // comparison below, where NaN would break the strict order a sort needs.
        if (it == row.current.constEnd()) return 2;
        return std::isnan(*it) ? 1 : 0;
    };
    const int ra = rank(a);
    const int rb = rank(b);
    // The rank ignores ascending, so rows without a figure stay last in both directions.
    if (ra != rb) return ra < rb;
    if (ra == 0) {
        const double x = a.current.value(column);
        const double y = b.current.value(column);
        if (x != y) return ascending ? x < y : x > y;
    }
    // Equal figures fall back to the territory's display name, A to Z in both directions.
    const BreakdownDimension territory = BreakdownDimension::territory;
    return territory.displayValue(a.code) < territory.displayValue(b.code);
}

// Gives no change unless both periods have a figure for the column.
std::optional<MetricsAggregator::Change> TerritoryReport::change(Column column, const QString& currency,
                                                                 const QMap<Column, double>& current,
                                                                 const QMap<Column, double>& previous) {
    const auto now = current.constFind(column);
    const auto before = previous.constFind(column);
    if (now == current.constEnd() || before == previous.constEnd()) return std::nullopt;
    const MetricKind k = column.kind();
    // A change measured from or to a negative amount is refused, except for rates.
    if (k != MetricKind::rate && (*now < 0 || *before < 0)) return std::nullopt;
    return MetricsAggregator::changeText(k, currency, *before, *now);
}

// A fraction, not a percentage: 25 of a total of 200 gives 0.125. There is no share for rates, for
// a column without a positive total, or for a territory whose figure is missing, 0 or negative.
std::optional<double> TerritoryReport::share(const QMap<Column, double>& current, Column column) const {
    if (column.kind() == MetricKind::rate) return std::nullopt;
    const double total = totals.value(column, 0);
    const auto it = current.constFind(column);
    if (!(total > 0) || it == current.constEnd() || !(*it > 0)) return std::nullopt;
    return *it / total;
}

std::optional<TerritoryReport::Read> territoryBreakdown(const QString& report, const QStringList& metrics,
                                                        const QString& from, const QString& through,
                                                        const BreakdownTotals::Inputs& inputs) {
    const auto answer = BreakdownTotals::totals(inputs, BreakdownTotals::Metric{metrics, report, false},
                                                BreakdownDimension::territory, from, through);
    // The answer is a variant; anything but a Result becomes nullopt, which makes build() leave
    // the column out.
    const auto* result = std::get_if<BreakdownTotals::Result>(&answer);
    if (!result) return std::nullopt;
    TerritoryReport::Read read;
    read.byDay = result->inRange;
    for (const QString& day : result->uncollected) read.uncovered.insert(day);
    return read;
}

// Rounds to the nearest 1, 2, 5 or 10 times a power of ten, measured by ratio and not by
// difference: 33 becomes 50, since 50 / 33 is smaller than 33 / 20. x must be above 0 for the
// logarithm; on a tie the smaller step stays.
double niceScaleStep(double x) {
    const double p = std::pow(10.0, std::floor(std::log10(x)));
    double best = p;
    double bestDistance = std::abs(std::log(p / x));
    for (double factor : {2.0, 5.0, 10.0}) {
        const double candidate = factor * p;
        const double distance = std::abs(std::log(candidate / x));
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

QString legendValueText(double value, MetricKind kind, const QString& currency) {
    switch (kind) {
        case MetricKind::rate: {
            const double x = value * 100;
            int decimals = 0;
            // Percentages below 1 get just enough decimals to show their first digit: 0.0004 is
            // 0.04 %, -log10 gives about 1.4, rounded up to 2, so the text is 0.04% and not 0%.
            // From 1 % on there are no decimals.
            if (x > 0 && x < 1) decimals = std::clamp(int(std::ceil(-std::log10(x))), 0, 12);
            return qsw::cFormatted("%.*f%%", decimals, x);
        }
        case MetricKind::money: {
            // Formatted without its sign, so that the minus can go before the currency symbol.
            // Whole amounts lose their .00.
            QString amount = formatNumber(std::round(std::abs(value) * 100) / 100, 2);
            if (amount.endsWith(QStringLiteral(".00"))) amount.chop(3);
            return (value < 0 ? QStringLiteral("-") : QString()) + currencySymbol(currency) + amount;
        }
        default:
            return roundedWhole(value);
    }
}

// Places up to five breaks evenly by ratio between the smallest and largest positive value, since
// territories can differ by orders of magnitude. Values from 1 to 100000 give 1, 10, 100, 1000 and
// 10000. Without a positive value the scale stays empty.
TerritoryMapScale TerritoryMapScale::fromValues(const QList<double>& values, MetricKind kind) {
    TerritoryMapScale scale{{}, kind};
    QList<double> positive;
    for (double v : values)
        if (std::isfinite(v) && v > 0) positive.append(v);
    if (positive.isEmpty()) return scale;
    const double smallest = *std::min_element(positive.cbegin(), positive.cend());
    const double largest = *std::max_element(positive.cbegin(), positive.cend());
    // Counts start at 1 or above, as the legend writes them as whole numbers.
    const double first = kind == MetricKind::count ? std::max(smallest, 1.0) : smallest;
    scale.breaks.append(first);
    if (largest > first) {
        for (int i = 1; i <= 4; ++i) {
            const double candidate = niceScaleStep(std::pow(largest / first, i / 5.0) * first);
            // Rounding can produce the same step twice or overshoot. For 4 to 6 the four
            // candidates all round to 5, so the breaks are just 4 and 5. The test keeps breaks
            // strictly ascending, which bucket() needs.
            if (candidate > scale.breaks.last() && candidate <= largest) scale.breaks.append(candidate);
        }
    }
    return scale;
}

// The last break not above the value decides: with breaks 1, 10 and 100, 250 falls in bucket 2 and
// 10 in bucket 1. A positive value below the first break goes to bucket 0. Missing, zero and
// negative values have no bucket.
std::optional<int> TerritoryMapScale::bucket(std::optional<double> value) const {
    if (!value || *value == 0 || breaks.isEmpty() || *value < 0) return std::nullopt;
    int found = 0;
    for (qsizetype i = 0; i < breaks.size(); ++i)
        if (*value >= breaks[i]) found = int(i);
    return found;
}

int TerritoryMapScale::shade(int bucket) const {
    const qsizetype n = breaks.size();
    // A lone bucket takes the middle shade; this also avoids dividing by n - 1 = 0.
    if (n < 2) return 2;
    // Spreads the buckets over shades 0 to 4, so the ends of the range are used however few there
    // are: three buckets give 0, 2 and 4, four give 0, 1, 3 and 4.
    return int(std::round(double(bucket) * 4 / double(n - 1)));
}

// One label per bucket, in the order of the breaks.
QStringList TerritoryMapScale::legendLabels(const QString& currency) const {
    QStringList labels;
    const qsizetype n = breaks.size();
    for (qsizetype i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        if (kind == MetricKind::count) {
            if (last) {
                labels.append(roundedWhole(breaks[i]) + u'+');
                continue;
            }
            // Counts are whole, so a bucket ends one below the next break: 1, 10, 100 become 1–9,
            // 10–99 and 100+. With breaks 4 and 5 the range would be 4–4, so a plain 4 is written.
            const double next = breaks[i + 1] - 1;
            labels.append(breaks[i] >= next ? roundedWhole(breaks[i])
                                            : roundedWhole(breaks[i]) + QChar(0x2013) + roundedWhole(next));
            continue;
        }
        if (last) {
            labels.append(legendValueText(breaks[i], kind, currency) + u'+');
        } else if (i == 0) {
            // Bucket 0 also takes values below the first break, so its label names just the upper
            // edge. breaks[1] exists because this bucket is not the last. Rate breaks of 0.01,
            // 0.02 and 0.05 read Under 2%, 2%–5% and 5%+.
            labels.append(QStringLiteral("Under ") + legendValueText(breaks[1], kind, currency));
        } else {
            // Neighbouring labels share an edge here, and a value exactly on it belongs to the
            // upper bucket, as in bucket().
            labels.append(legendValueText(breaks[i], kind, currency) + QChar(0x2013) +
                          legendValueText(breaks[i + 1], kind, currency));
        }
    }
    return labels;
}

}  // namespace orv
