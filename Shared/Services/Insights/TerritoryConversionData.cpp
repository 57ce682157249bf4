#include "Services/Insights/TerritoryConversionData.h"

#include <cmath>
#include <set>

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
    if (!file.dimensionSet().contains(BreakdownDimension::territory)) return std::nullopt;
    const auto row = file.rows.find(day);
    if (row == file.rows.end()) return std::nullopt;
    if (!file.covers(BreakdownDimension::territory, day, {metric})) return std::nullopt;
    const BreakdownFile::Categories* amounts = nullptr;
    if (const auto byMetric = row->second.find(metric); byMetric != row->second.end())
        if (const auto byDimension = byMetric->second.find(kTerritory); byDimension != byMetric->second.end())
            amounts = &byDimension->second;
    if (!file.schema(day)) {
        const auto byMetric = row->second.find(metric);
        if (row->second.empty() || byMetric == row->second.end() || byMetric->second.empty() || !amounts)
            return std::nullopt;
    }
    if (!std::isfinite(total) || total < 0) return std::nullopt;
    std::map<QString, double> merged;
    if (amounts)
        for (const auto& [code, amount] : *amounts) {
            if (!std::isfinite(amount) || amount < 0) return std::nullopt;
            merged[code.toUpper()] += amount;
        }
    double sum = 0;
    for (const auto& [code, amount] : merged) sum += amount;
    const double tolerance = std::max(1e-6 * std::abs(total), 1e-6);
    if (!(std::abs(sum - total) <= tolerance)) return std::nullopt;
    return merged;
}

TerritoryConversionData::Readings TerritoryConversionData::buildReadings(const InsightReviewInput& input) {
    const QStringList& reports = requiredReports();
    const auto impressionsFile = input.breakdowns.find(reports[0]);
    const auto downloadsFile = input.breakdowns.find(reports[1]);
    if (impressionsFile == input.breakdowns.end() || downloadsFile == input.breakdowns.end()) return {};
    const auto preOrdersEntry = input.breakdowns.find(reports[2]);
    const BreakdownFile* preOrdersFile =
        preOrdersEntry == input.breakdowns.end() ? nullptr : &preOrdersEntry->second;

    bool usesPreOrders = preOrdersFile != nullptr;
    for (auto it = input.daily.begin(); !usesPreOrders && it != input.daily.end(); ++it) {
        const DailyMetrics& m = it->second;
        usesPreOrders =
            !(m.preOrderDownloads == 0) || !(m.preOrdersPlaced == 0) || !(m.preOrdersCanceled == 0);
    }
    if (usesPreOrders && !preOrdersFile) return {};

    static const QString settledKeys[] = {kImpressions, kFirstTime, kRedownloads,
                                          kFulfilled,   kPlaced,    kCanceled};
    Readings readings;
    for (auto it = input.daily.begin(); it != input.daily.end() && it->first < input.today; ++it) {
        const QString& day = it->first;
        const DailyMetrics& m = it->second;
        if (!m.hasReportData) continue;
        bool settled = true;
        for (const QString& key : settledKeys) settled = settled && m.isSettled(key);
        if (!settled) continue;
        const auto impressions =
            territorySplit(impressionsFile->second, kImpressions, day, m.uniqueImpressions);
        if (!impressions) continue;
        const auto firstTime = territorySplit(downloadsFile->second, kFirstTime, day, m.firstTimeDownloads);
        if (!firstTime) continue;
        const auto redownloads = territorySplit(downloadsFile->second, kRedownloads, day, m.redownloads);
        if (!redownloads) continue;
        const auto fulfilled = territorySplit(downloadsFile->second, kFulfilled, day, m.preOrderDownloads);
        if (!fulfilled) continue;
        std::map<QString, double> placed;
        std::map<QString, double> canceled;
        if (usesPreOrders) {
            const auto p = territorySplit(*preOrdersFile, kPlaced, day, m.preOrdersPlaced);
            if (!p) continue;
            const auto c = territorySplit(*preOrdersFile, kCanceled, day, m.preOrdersCanceled);
            if (!c) continue;
            placed = *p;
            canceled = *c;
        }
        Reading reading;
        const auto add = [&](const std::map<QString, double>& split, double Totals::*field) {
            for (const auto& [code, amount] : split) reading.territories[code].*field += amount;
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
