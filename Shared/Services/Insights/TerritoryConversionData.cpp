#include "Services/Insights/TerritoryConversionData.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "Catalog/Territories.h"
#include "Services/Insights/DetectorText.h"
#include "Services/Insights/MetricReportNames.h"

namespace orv {

namespace {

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
    if (it == m_entries.end() || it->first != code) it = m_entries.insert(it, {code, Totals()});
    return it->second;
}

TerritoryConversionData::Totals& TerritoryConversionData::Totals::operator+=(const Totals& other) {
    impressions += other.impressions;
    firstTime += other.firstTime;
    downloads += other.downloads;
    fulfilled += other.fulfilled;
    placed += other.placed;
    canceled += other.canceled;
    downloadDays += other.downloadDays;
    return *this;
}

QList<BreakdownNeed> TerritoryConversionData::breakdownNeeds() {
    const QStringList& reports = requiredReports();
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

std::optional<std::map<QString, double>> TerritoryConversionData::territorySplit(const DailySplits& table,
                                                                                 const QString& day,
                                                                                 double total) {
    if (!table.holdsDimension) return std::nullopt;
    const qsizetype row = table.dayIndex(day);
    if (row < 0) return std::nullopt;
    bool any = false;
    for (qsizetype c = 0; c < table.categories.size() && !any; ++c) any = table.hasEntry(row, c);
    // A day without a schema is covered by its cells alone.
    if (!table.stamped[std::size_t(row)] && !any) return std::nullopt;
    if (!std::isfinite(total) || total < 0) return std::nullopt;
    std::map<QString, double> merged;
    for (qsizetype c = 0; c < table.categories.size(); ++c) {
        if (!table.hasEntry(row, c)) continue;
        const double amount = table.value(row, c);
        if (!std::isfinite(amount) || amount < 0) return std::nullopt;
        merged[table.categories[c].toUpper()] += amount;
    }
    double sum = 0;
    for (const auto& [code, amount] : merged) sum += amount;
    const double tolerance = std::max(1e-6 * std::abs(total), 1e-6);
    if (!(std::abs(sum - total) <= tolerance)) return std::nullopt;
    return merged;
}

TerritoryConversionData::Readings TerritoryConversionData::buildReadings(const InsightReviewInput& input) {
    const QList<BreakdownNeed> needs = breakdownNeeds();
    std::vector<std::shared_ptr<const DailySplits>> tables;
    for (const BreakdownNeed& need : needs) tables.push_back(input.dailySplits(need));
    const auto& [impressionsTable, firstTimeTable, redownloadsTable, fulfilledTable, placedTable,
                 canceledTable] = std::tie(tables[0], tables[1], tables[2], tables[3], tables[4], tables[5]);
    if (!impressionsTable || !firstTimeTable || !redownloadsTable || !fulfilledTable) return {};
    const bool hasPreOrders = placedTable && canceledTable;

    bool usesPreOrders = hasPreOrders;
    for (auto it = input.daily.begin(); !usesPreOrders && it != input.daily.end(); ++it) {
        const DailyMetrics& m = it->second;
        usesPreOrders =
            !(m.preOrderDownloads == 0) || !(m.preOrdersPlaced == 0) || !(m.preOrdersCanceled == 0);
    }
    if (usesPreOrders && !hasPreOrders) return {};

    static const QString settledKeys[] = {kImpressions, kFirstTime, kRedownloads,
                                          kFulfilled,   kPlaced,    kCanceled};
    Readings readings;
    QHash<QString, QString> codes;
    for (auto it = input.daily.begin(); it != input.daily.end() && it->first < input.today; ++it) {
        const QString& day = it->first;
        const DailyMetrics& m = it->second;
        if (!m.hasReportData) continue;
        bool settled = true;
        for (const QString& key : settledKeys) settled = settled && m.isSettled(key);
        if (!settled) continue;
        const auto impressions = territorySplit(*impressionsTable, day, m.uniqueImpressions);
        if (!impressions) continue;
        const auto firstTime = territorySplit(*firstTimeTable, day, m.firstTimeDownloads);
        if (!firstTime) continue;
        const auto redownloads = territorySplit(*redownloadsTable, day, m.redownloads);
        if (!redownloads) continue;
        const auto fulfilled = territorySplit(*fulfilledTable, day, m.preOrderDownloads);
        if (!fulfilled) continue;
        std::map<QString, double> placed;
        std::map<QString, double> canceled;
        if (usesPreOrders) {
            const auto p = territorySplit(*placedTable, day, m.preOrdersPlaced);
            if (!p) continue;
            const auto c = territorySplit(*canceledTable, day, m.preOrdersCanceled);
            if (!c) continue;
            placed = *p;
            canceled = *c;
        }
        Reading reading;
        // Every day's codes share one copy of their texts.
        const auto add = [&](const std::map<QString, double>& split, double Totals::*field) {
            for (const auto& [code, amount] : split) {
                auto known = codes.constFind(code);
                if (known == codes.constEnd()) known = codes.insert(code, code);
                reading.territories[*known].*field += amount;
            }
        };
        add(*impressions, &Totals::impressions);
        add(*firstTime, &Totals::firstTime);
        add(*redownloads, &Totals::downloads);  // makes sure a code with redownloads only has an entry
        add(*fulfilled, &Totals::fulfilled);
        add(placed, &Totals::placed);
        add(canceled, &Totals::canceled);
        bool consistent = true;
        for (auto& [code, totals] : reading.territories) {
            // The first-time and redownload amounts are summed per code in that order.
            totals.downloads = (firstTime->count(code) ? firstTime->at(code) : 0) +
                               (redownloads->count(code) ? redownloads->at(code) : 0);
            totals.downloadDays = totals.downloads > 0 ? 1 : 0;
            if (!(totals.downloads >= totals.fulfilled)) consistent = false;
            reading.total += totals;
        }
        if (!consistent) continue;
        reading.territories.shrink();
        readings.emplace_hint(readings.end(), day, std::move(reading));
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

TerritoryConversionData::Totals TerritoryConversionData::Series::all(int from, int through) const {
    return difference(totalSums[through + 1], totalSums[from]);
}

TerritoryConversionData::Totals TerritoryConversionData::Series::country(int from, int through) const {
    return difference(countrySums[through + 1], countrySums[from]);
}

TerritoryConversionData::Series TerritoryConversionData::series(const Readings& readings,
                                                                const QString& code) {
    Series line;
    line.reportedSums.push_back(0);
    line.totalSums.push_back({});
    line.countrySums.push_back({});
    if (readings.empty()) return line;
    line.firstDay = DayMath::dayNumber(readings.begin()->first);
    line.size = static_cast<int>(DayMath::dayNumber(readings.rbegin()->first) - line.firstDay + 1);
    auto next = readings.begin();
    for (int i = 0; i < line.size; ++i) {
        const QString day = line.dayAt(i);
        const Reading* reading = next != readings.end() && next->first == day ? &(next++)->second : nullptr;
        Totals all = line.totalSums.back();
        Totals country = line.countrySums.back();
        if (reading) {
            all += reading->total;
            if (!code.isEmpty())
                if (const auto it = reading->territories.find(code); it != reading->territories.end())
                    country += it->second;
        }
        line.reportedSums.push_back(line.reportedSums.back() + (reading ? 1 : 0));
        line.totalSums.push_back(all);
        line.countrySums.push_back(country);
    }
    return line;
}

QStringList TerritoryConversionData::territoryCodes(const Readings& readings) {
    std::set<QString> codes;
    for (const auto& [day, reading] : readings)
        for (const auto& [code, totals] : reading.territories)
            if (isTerritoryCode(code)) codes.insert(code);
    return QStringList(codes.begin(), codes.end());
}

std::shared_ptr<const TerritoryConversionData::Readings> TerritoryConversionData::readings(
    const InsightReviewInput& input) {
    return input.shared->value<std::shared_ptr<const Readings>>(
        QStringLiteral("TerritoryConversionData.readings"),
        [&] { return std::make_shared<const Readings>(buildReadings(input)); });
}

}  // namespace orv
