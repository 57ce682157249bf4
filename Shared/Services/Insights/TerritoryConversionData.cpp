/*
 * Turns six one-metric territory tables and the daily metrics of a review into per-day totals by
 * code, then into running sums over the calendar. `buildReadings` checks each table's day against
 * the reported figure through `SplitReader` and keeps a day only when all the splits it uses pass.
 * `SeriesWalk` lays the kept days on a calendar line, so a window's totals come from one
 * subtraction. Position ties the steps together: the order of `requiredReports` feeds
 * `breakdownNeeds`, whose order `buildReadings` relies on for its tables, readers and fields.
 */
#include "Services/Insights/TerritoryConversionData.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <stdexcept>

#include "Catalog/Territories.h"
#include "Services/Insights/DetectorText.h"
#include "Services/Insights/MetricReportNames.h"

namespace orv {

namespace {

// These keys serve twice: as the metric names of the breakdown needs and as the keys whose settled
// state `buildReadings` asks for.
const QString kImpressions = QStringLiteral("uniqueImpressions");
const QString kFirstTime = QStringLiteral("firstTimeDownloads");
const QString kRedownloads = QStringLiteral("redownloads");
const QString kFulfilled = QStringLiteral("preOrderDownloads");
const QString kPlaced = QStringLiteral("preOrdersPlaced");
const QString kCanceled = QStringLiteral("preOrdersCanceled");
const QString kTerritory = QStringLiteral("territory");

}  // namespace

TerritoryConversionData::CodeTotals::const_iterator TerritoryConversionData::CodeTotals::find(
    const QString& code) const {
    // The binary search relies on the entries being ascending by code, which `append` and
    // `operator[]` keep up. It stops at the first entry not below `code`, so the equality test
    // tells a hit from the next larger code.
    const auto it =
        std::lower_bound(m_entries.begin(), m_entries.end(), code,
                         [](const Entry& entry, const QString& key) { return entry.first < key; });
    return it != m_entries.end() && it->first == code ? it : m_entries.end();
}

const TerritoryConversionData::Totals& TerritoryConversionData::CodeTotals::at(const QString& code) const {
    const auto it = find(code);
    if (it == end()) throw std::out_of_range("no totals for the territory");
    return it->second;
}

TerritoryConversionData::Totals& TerritoryConversionData::CodeTotals::operator[](const QString& code) {
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), code,
                               [](const Entry& entry, const QString& key) { return entry.first < key; });
    // Inserting at the lower bound keeps the order. A new code moves later entries and may
    // reallocate the block, so references and iterators obtained earlier must not be used
    // afterwards.
    if (it == m_entries.end() || it->first != code) it = m_entries.insert(it, {code, Totals()});
    return it->second;
}

void TerritoryConversionData::CodeTotals::append(const QString& code, const Totals& totals) {
    // A code that isn't greater than the last one goes through `operator[]`: after "DE" and "US",
    // "FR" lands between them and a second "US" is added to the first. The empty test must come
    // first because `back()` needs an entry.
    if (!m_entries.empty() && !(m_entries.back().first < code)) {
        (*this)[code] += totals;
        return;
    }
    m_entries.emplace_back(code, totals);
}

TerritoryConversionData::Totals& TerritoryConversionData::Totals::operator+=(const Totals& other) {
    impressions += other.impressions;
    firstTime += other.firstTime;
    downloads += other.downloads;
    fulfilled += other.fulfilled;
    placed += other.placed;
    canceled += other.canceled;
    // What this counts depends on what is summed: adding one territory's days counts days, while
    // adding the territories of one day counts territories with downloads.
    downloadDays += other.downloadDays;
    return *this;
}

QList<BreakdownNeed> TerritoryConversionData::breakdownNeeds() {
    const QStringList& reports = requiredReports();
    // `buildReadings` picks its tables by position in this list, so a change of order must be made
    // there too. One metric per need lets each table be checked against its own daily total.
    return {BreakdownNeed(reports[0], BreakdownDimension::territory, {kImpressions}),
            BreakdownNeed(reports[1], BreakdownDimension::territory, {kFirstTime}),
            BreakdownNeed(reports[1], BreakdownDimension::territory, {kRedownloads}),
            BreakdownNeed(reports[1], BreakdownDimension::territory, {kFulfilled}),
            BreakdownNeed(reports[2], BreakdownDimension::territory, {kPlaced}),
            BreakdownNeed(reports[2], BreakdownDimension::territory, {kCanceled})};
}

const QStringList& TerritoryConversionData::requiredReports() {
    static const QStringList reports = {sourceReportName(kImpressions).value(),
                                        sourceReportName(kFirstTime).value(),
                                        sourceReportName(kPlaced).value()};
    return reports;
}

bool TerritoryConversionData::isTerritoryCode(const QString& text) {
    // Lower-case codes are accepted. The length test comes first, so longer names never reach the
    // lookup.
    return text.size() == 2 && isKnownTerritoryCode(text.toUpper());
}

QString TerritoryConversionData::rateText(double rate) {
    return tenthPercentText(rate);
}

std::optional<std::map<QString, double>> TerritoryConversionData::territorySplit(const BreakdownFile& file,
                                                                                 const QString& metric,
                                                                                 const QString& day,
                                                                                 double total) {
    return territorySplit(DailySplits::of(file, BreakdownDimension::territory, {metric}), day, total);
}

namespace {

// One territory table read day after day: its columns' upper-case codes and each column's place among
// them, worked out once rather than for every day. A day's split is the codes' amounts, each summed
// over its columns in column order, as territorySplit merges them.
class SplitReader {
public:
    explicit SplitReader(const DailySplits& table) : m_table(table) {
        // Columns that differ only in case share a slot. Columns "us", "DE", "US" give the codes
        // DE, US and the slots 1, 0, 1.
        QStringList upper;
        for (const QString& category : table.categories) upper.append(category.toUpper());
        QStringList sorted = upper;
        sorted.sort();
        sorted.removeDuplicates();
        m_codes = sorted;
        for (const QString& code : upper)
            m_slotOf.push_back(
                std::size_t(std::lower_bound(m_codes.begin(), m_codes.end(), code) - m_codes.begin()));
        m_amounts.assign(std::size_t(m_codes.size()), 0.0);
        m_present.assign(std::size_t(m_codes.size()), 0);
    }

    // The codes, ascending; a day's amounts and whether each code is in its split come in this order.
    const QStringList& codes() const { return m_codes; }
    // Amounts and presence flags describe a day only after `read` returned true; a failed read can
    // leave them partly filled, and the next read overwrites them.
    const std::vector<double>& amounts() const { return m_amounts; }
    const std::vector<char>& present() const { return m_present; }

    // Reads the day's split; false (and no split) unless it is covered, finite, non-negative and adds up
    // to `total`.
    bool read(const QString& day, double total) {
        std::fill(m_amounts.begin(), m_amounts.end(), 0.0);
        std::fill(m_present.begin(), m_present.end(), 0);
        if (!m_table.holdsDimension) return false;
        const qsizetype row = m_table.dayIndex(day);
        if (row < 0) return false;
        const qsizetype width = m_table.categories.size();
        bool any = false;
        for (qsizetype c = 0; c < width && !any; ++c) any = m_table.hasEntry(row, c);
        // A day without a schema is covered by its cells alone.
        if (!m_table.stamped[std::size_t(row)] && !any) return false;
        if (!std::isfinite(total) || total < 0) return false;
        // A cell that is absent is skipped rather than taken as a zero entry. A stamped day with
        // no cells at all therefore passes with an empty split, provided its total is practically
        // 0.
        for (qsizetype c = 0; c < width; ++c) {
            if (!m_table.hasEntry(row, c)) continue;
            const double amount = m_table.value(row, c);
            if (!std::isfinite(amount) || amount < 0) return false;
            const std::size_t slot = m_slotOf[std::size_t(c)];
            m_amounts[slot] += amount;
            m_present[slot] = 1;
        }
        double sum = 0;
        for (std::size_t slot = 0; slot < m_amounts.size(); ++slot)
            if (m_present[slot]) sum += m_amounts[slot];
        // The tolerance is a millionth of the total but at least 0.000001. A total of 200 allows a
        // gap of 0.0002, so one missing unit rejects the day, while 5,000,000 allows a gap of 5.
        const double tolerance = std::max(1e-6 * std::abs(total), 1e-6);
        return std::abs(sum - total) <= tolerance;
    }

private:
    const DailySplits& m_table;
    QStringList m_codes;
    std::vector<std::size_t> m_slotOf;
    std::vector<double> m_amounts;
    std::vector<char> m_present;
};

}  // namespace

std::optional<std::map<QString, double>> TerritoryConversionData::territorySplit(const DailySplits& table,
                                                                                 const QString& day,
                                                                                 double total) {
    SplitReader reader(table);
    if (!reader.read(day, total)) return std::nullopt;
    std::map<QString, double> merged;
    // The codes come ascending, so the end is the right hint for each insertion. A code whose
    // amount is 0 is kept as long as it had a cell.
    for (qsizetype slot = 0; slot < reader.codes().size(); ++slot)
        if (reader.present()[std::size_t(slot)])
            merged.emplace_hint(merged.end(), reader.codes()[slot], reader.amounts()[std::size_t(slot)]);
    return merged;
}

TerritoryConversionData::Readings TerritoryConversionData::buildReadings(const InsightReviewInput& input) {
    const QList<BreakdownNeed> needs = breakdownNeeds();
    std::vector<std::shared_ptr<const DailySplits>> tables;
    for (const BreakdownNeed& need : needs) tables.push_back(input.dailySplits(need));
    const auto& [impressionsTable, firstTimeTable, redownloadsTable, fulfilledTable, placedTable,
                 canceledTable] = std::tie(tables[0], tables[1], tables[2], tables[3], tables[4], tables[5]);
    // The first four tables are mandatory; without any one of them the result is empty. The two
    // pre-order tables count only as a pair.
    if (!impressionsTable || !firstTimeTable || !redownloadsTable || !fulfilledTable) return {};
    const bool hasPreOrders = placedTable && canceledTable;

    // Without the pre-order pair, the scan looks for any pre-order figure in the daily metrics.
    // One day with such a figure empties the whole result, since `conversions()` would otherwise
    // lack placed and canceled orders. The form `!(x == 0)` also catches NaN.
    bool usesPreOrders = hasPreOrders;
    for (auto it = input.daily.begin(); !usesPreOrders && it != input.daily.end(); ++it) {
        const DailyMetrics& m = it->second;
        usesPreOrders =
            !(m.preOrderDownloads == 0) || !(m.preOrdersPlaced == 0) || !(m.preOrdersCanceled == 0);
    }
    if (usesPreOrders && !hasPreOrders) return {};

    // The splits in the order of the Totals fields they fill; the pre-order ones only when used.
    enum Split : std::size_t { impressions, firstTime, redownloads, fulfilled, placed, canceled };
    std::vector<SplitReader> readers;
    // Each reader keeps a reference to its table, so `tables` has to stay alive as long as the
    // readers. Reader positions match the `Split` values.
    for (std::size_t t = 0; t < (usesPreOrders ? 6u : 4u); ++t) readers.emplace_back(*tables[t]);
    // Every code of the splits, ascending, and each split's codes' places among them. Every day's codes
    // share these texts.
    QStringList codes;
    for (const SplitReader& reader : readers) codes += reader.codes();
    codes.sort();
    codes.removeDuplicates();
    // Maps each reader's slot to the code's place in the merged list. If one split has DE, US and
    // another FR, US, the merged list is DE, FR, US and the places are 0, 2 and 1, 2.
    std::vector<std::vector<std::size_t>> placeOf(readers.size());
    for (std::size_t t = 0; t < readers.size(); ++t)
        for (const QString& code : readers[t].codes())
            placeOf[t].push_back(
                std::size_t(std::lower_bound(codes.begin(), codes.end(), code) - codes.begin()));
    // Redownloads point at `downloads` only as a temporary target; the value is replaced once both
    // parts of a code are known.
    const std::array<double Totals::*, 6> fields = {&Totals::impressions, &Totals::firstTime,
                                                    &Totals::downloads,   &Totals::fulfilled,
                                                    &Totals::placed,      &Totals::canceled};
    std::vector<Totals> day(std::size_t(codes.size()));
    std::vector<char> held(std::size_t(codes.size()), 0);
    std::vector<double> firstTimeOf(std::size_t(codes.size()), 0),
        redownloadsOf(std::size_t(codes.size()), 0);

    static const QString settledKeys[] = {kImpressions, kFirstTime, kRedownloads,
                                          kFulfilled,   kPlaced,    kCanceled};
    Readings readings;
    // The map is ascending, so the loop can stop at the first date that isn't before today; today
    // itself is left out.
    for (auto it = input.daily.begin(); it != input.daily.end() && it->first < input.today; ++it) {
        const QString& date = it->first;
        const DailyMetrics& m = it->second;
        if (!m.hasReportData) continue;
        bool settled = true;
        // All six metrics must be settled, the pre-order ones too, even when their tables aren't
        // used.
        for (const QString& key : settledKeys) settled = settled && m.isSettled(key);
        if (!settled) continue;
        const double totals[] = {m.uniqueImpressions, m.firstTimeDownloads, m.redownloads,
                                 m.preOrderDownloads, m.preOrdersPlaced,    m.preOrdersCanceled};
        bool read = true;
        // Reading stops at the first split that fails, and the day is dropped before any buffer is
        // used, so amounts of an earlier day can't slip in.
        for (std::size_t t = 0; t < readers.size() && read; ++t) read = readers[t].read(date, totals[t]);
        if (!read) continue;
        std::fill(day.begin(), day.end(), Totals());
        std::fill(held.begin(), held.end(), 0);
        std::fill(firstTimeOf.begin(), firstTimeOf.end(), 0.0);
        std::fill(redownloadsOf.begin(), redownloadsOf.end(), 0.0);
        for (std::size_t t = 0; t < readers.size(); ++t) {
            const std::vector<double>& amounts = readers[t].amounts();
            const std::vector<char>& present = readers[t].present();
            for (std::size_t slot = 0; slot < amounts.size(); ++slot) {
                if (!present[slot]) continue;
                const std::size_t place = placeOf[t][slot];
                // A code found in any one split gets an entry, with zeros for the metrics where it
                // is absent.
                held[place] = 1;
                // Redownloads only make sure a code with them has an entry; downloads are set below.
                day[place].*fields[t] += amounts[slot];
                if (t == std::size_t(firstTime)) firstTimeOf[place] = amounts[slot];
                if (t == std::size_t(redownloads)) redownloadsOf[place] = amounts[slot];
            }
        }
        Reading reading;
        bool consistent = true;
        for (std::size_t place = 0; place < day.size(); ++place) {
            if (!held[place]) continue;
            Totals& totals = day[place];
            // The first-time and redownload amounts are summed per code in that order.
            totals.downloads = firstTimeOf[place] + redownloadsOf[place];
            totals.downloadDays = totals.downloads > 0 ? 1 : 0;
            // Fulfilled pre-orders are a part of downloads, so a single code with more fulfilled
            // than downloaded discards the whole day, not just that code.
            if (!(totals.downloads >= totals.fulfilled)) consistent = false;
            // The day's total is summed from its codes, not taken from the reported metrics, so it
            // equals the sum of the territories exactly. Its `downloadDays` is the number of codes
            // with downloads.
            reading.total += totals;
            // Places are visited in ascending order, so `append` adds at the end without
            // searching.
            reading.territories.append(codes[qsizetype(place)], totals);
        }
        if (!consistent) continue;
        reading.territories.shrink();
        readings.emplace_hint(readings.end(), date, std::move(reading));
    }
    return readings;
}

QString TerritoryConversionData::Series::dayAt(int index) const {
    return DayMath::dayString(firstDay + index);
}

namespace {

TerritoryConversionData::Totals difference(const TerritoryConversionData::Totals& a,
                                           const TerritoryConversionData::Totals& b) {
    return {a.impressions - b.impressions,  a.firstTime - b.firstTime, a.downloads - b.downloads,
            a.fulfilled - b.fulfilled,      a.placed - b.placed,       a.canceled - b.canceled,
            a.downloadDays - b.downloadDays};
}

}  // namespace

// Both ends are inclusive, and entry i of the sums holds everything before index i. Daily
// impressions of 5, 0, 7 give sums 0, 5, 5, 12, so days 1 through 2 yield 12 - 5 = 7. Indexes
// aren't checked: `from` must be at least 0 and `through` below `size`.
TerritoryConversionData::Totals TerritoryConversionData::Series::all(int from, int through) const {
    return difference(totalSums[through + 1], totalSums[from]);
}

// Yields zeros when the series was built with an empty code or one that no reading holds.
TerritoryConversionData::Totals TerritoryConversionData::Series::country(int from, int through) const {
    return difference(countrySums[through + 1], countrySums[from]);
}

TerritoryConversionData::Series TerritoryConversionData::series(const Readings& readings,
                                                                const QString& code) {
    // Builds a walk for one code; for many codes, a shared `SeriesWalk` avoids indexing the days
    // and searching their codes anew.
    return SeriesWalk(readings).series(code);
}

TerritoryConversionData::SeriesWalk::SeriesWalk(const Readings& readings) {
    if (readings.empty()) return;
    m_firstDay = DayMath::dayNumber(readings.begin()->first);
    // The size spans calendar days, not readings: readings on day numbers 100 and 103 give size 4
    // and the indexes 0 and 3.
    m_size = static_cast<int>(DayMath::dayNumber(readings.rbegin()->first) - m_firstDay + 1);
    for (const auto& [day, reading] : readings) {
        // Days come ascending; one that does not read as a later calendar day has no place.
        const qint64 index = DayMath::dayNumber(day) - m_firstDay;
        if ((!m_days.empty() && index <= m_days.back().first) || index < 0 || index >= m_size) continue;
        // Only the address of the reading is kept, so the map passed in must outlive the walk.
        m_days.emplace_back(index, &reading);
    }
    m_cursor.assign(m_days.size(), 0);
}

TerritoryConversionData::Series TerritoryConversionData::SeriesWalk::series(const QString& code) {
    Series line;
    // The leading zero entry gives each sum one element more than there are days, so a window
    // starting at index 0 needs no special case.
    line.reportedSums.push_back(0);
    line.totalSums.push_back({});
    line.countrySums.push_back({});
    if (m_size <= 0) return line;
    line.firstDay = m_firstDay;
    line.size = m_size;
    // Cursors only move forward, so a code smaller than the last one has to start again from the
    // front. Repeating the same code needs no reset, because a cursor stops at its code and not
    // after it.
    if (code < m_last) std::fill(m_cursor.begin(), m_cursor.end(), 0);
    m_last = code;
    line.reportedSums.reserve(std::size_t(line.size) + 1);
    line.totalSums.reserve(std::size_t(line.size) + 1);
    line.countrySums.reserve(std::size_t(line.size) + 1);
    // Calendar days without a reading carry the sums on.
    const auto carryTo = [&line](qint64 index) {
        // Fills up to, but not including, the entry that the reading at `index` will add. With
        // readings at 0 and 3, two entries exist after the first; two copies follow, and the
        // second reading adds the fifth, which is size + 1.
        while (qint64(line.reportedSums.size()) - 1 < index) {
            line.reportedSums.push_back(line.reportedSums.back());
            line.totalSums.push_back(line.totalSums.back());
            line.countrySums.push_back(line.countrySums.back());
        }
    };
    for (std::size_t k = 0; k < m_days.size(); ++k) {
        const auto& [index, reading] = m_days[k];
        carryTo(index);
        Totals all = line.totalSums.back();
        Totals country = line.countrySums.back();
        all += reading->total;
        if (!code.isEmpty()) {
            const CodeTotals& codes = reading->territories;
            // The cursor is a reference, so its advance is kept for the next call. Over an
            // ascending run of codes, each day's entries are passed once in total instead of once
            // per code.
            std::size_t& at = m_cursor[k];
            while (at < codes.size() && (codes.begin() + qsizetype(at))->first < code) ++at;
            if (at < codes.size() && (codes.begin() + qsizetype(at))->first == code)
                country += (codes.begin() + qsizetype(at))->second;
        }
        line.reportedSums.push_back(line.reportedSums.back() + 1);
        line.totalSums.push_back(all);
        line.countrySums.push_back(country);
    }
    carryTo(line.size - 1);
    return line;
}

QStringList TerritoryConversionData::territoryCodes(const Readings& readings) {
    // Each distinct code is looked up once; the days repeat the same few hundred.
    QSet<QString> seen;
    // The ordered set gives the ascending list that lets `SeriesWalk` go on without resets.
    std::set<QString> codes;
    for (const auto& [day, reading] : readings)
        for (const auto& [code, totals] : reading.territories)
            if (!seen.contains(code)) {
                // Marked as seen before the check, so rejected codes aren't looked up again
                // either. They are missing from this list only; their amounts stay in the
                // readings' totals.
                seen.insert(code);
                if (isTerritoryCode(code)) codes.insert(code);
            }
    return QStringList(codes.begin(), codes.end());
}

std::shared_ptr<const TerritoryConversionData::Readings> TerritoryConversionData::readings(
    const InsightReviewInput& input) {
    // Callers share ownership of one immutable map, and holding the returned pointer keeps the
    // readings alive for a `SeriesWalk` over them.
    return input.shared->value<std::shared_ptr<const Readings>>(
        QStringLiteral("TerritoryConversionData.readings"),
        [&] { return std::make_shared<const Readings>(buildReadings(input)); });
}

}  // namespace orv
