#include "Services/Insights/ReviewSalesDays.h"

#include <QFile>
#include <exception>
#include <optional>

#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "Services/Storage/AppFileCopies.h"
#include "Services/Storage/CompactCopy.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/SalesMetricsStore.h"

namespace orv {

namespace {

// Each day's figures, with the splits of `wanted` laid into the days they name (from `splits`).
void laySplits(ReviewSalesDays::Days& days, const std::map<QString, QSet<QString>>& wanted,
               const ReviewSalesDays::Days& splits) {
    for (const auto& [date, metrics] : wanted) {
        const auto split = splits.find(date);
        const auto day = days.find(date);
        if (split == splits.end() || day == days.end()) continue;
        for (const auto& [metric, byDimension] : split->second.breakdowns)
            if (metrics.contains(metric.rawValue())) day->second.breakdowns.emplace(metric, byDimension);
    }
}

}  // namespace

std::map<QString, QSet<QString>> ReviewSalesDays::splitMetrics(const DailyMetricsByDay& merged) {
    std::map<QString, QSet<QString>> wanted;
    for (const auto& [date, metrics] : merged)
        if (metrics.salesReportMetrics && !metrics.salesReportMetrics->isEmpty())
            wanted.emplace_hint(wanted.end(), date, *metrics.salesReportMetrics);
    return wanted;
}

ReviewSalesDays::Days ReviewSalesDays::fromWhole(const Days& whole, const DailyMetricsByDay& daily) {
    Days days;
    for (const auto& [date, day] : whole) {
        SalesReportDay figures;
        figures.metrics = day.metrics;
        days.emplace_hint(days.end(), date, std::move(figures));
    }
    laySplits(days, splitMetrics(SalesMetricsFile::mergeDaily(daily, days)), whole);
    return days;
}

ReviewSalesDays::Days ReviewSalesDays::read(const DataPaths& paths, const QString& appID,
                                            const DailyMetricsByDay& daily) {
    return read(paths, appID,
                [&](const Days& figures) { return SalesMetricsFile::mergeDaily(daily, figures); });
}

ReviewSalesDays::Days ReviewSalesDays::readForMerged(const DataPaths& paths, const QString& appID,
                                                     const DailyMetricsByDay& merged) {
    return read(paths, appID, [&](const Days&) { return merged; });
}

ReviewSalesDays::Days ReviewSalesDays::read(const DataPaths& paths, const QString& appID,
                                            const std::function<DailyMetricsByDay(const Days&)>& merged) {
    QFile file;
    try {
        file.setFileName(SalesMetricsStore(paths).fileURL(appID).path());
    } catch (const std::exception&) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) return {};
    const std::optional<CompactCopy::Identity> identity = CompactCopy::Identity::of(file.handle());
    if (!identity) return {};
    // The bytes come from the descriptor opened above: the file as it was when its identity was taken,
    // whatever replaces it meanwhile. A file changed within the last second is only taken from a copy
    // made for these very bytes.
    std::optional<QByteArray> bytes;
    const auto fileBytes = [&]() -> const QByteArray& {
        if (!bytes) bytes = file.readAll();
        return *bytes;
    };
    std::optional<QByteArray> digest;
    if (!identity->settled()) digest = CompactCopy::digest(fileBytes());

    const auto decoded = [&](const SalesMetricsFileDecoder::KeepSplits& keepSplits) -> std::optional<Days> {
        try {
            return SalesMetricsFileDecoder::decode(fileBytes(), keepSplits,
                                                   SalesMetricsFileDecoder::Events::drop)
                .days;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    const auto keepNone = [](const QString&) { return false; };
    std::optional<Days> days;
    bool fromCopy = false;
    if (auto figures = AppFileCopies::salesFigures(paths, appID, *identity, digest)) {
        days = std::move(figures->days);
        fromCopy = true;
    } else {
        days = decoded(keepNone);
    }
    if (!days) return {};

    const std::map<QString, QSet<QString>> wanted = splitMetrics(merged(*days));
    if (wanted.empty()) return std::move(*days);
    QSet<QString> splitDays;
    for (const auto& [date, metrics] : wanted) splitDays.insert(date);
    std::optional<Days> splits;
    if (fromCopy)
        if (auto copied = AppFileCopies::salesSplits(paths, appID, splitDays, *identity, digest))
            splits = std::move(copied->days);
    if (!splits) splits = decoded([&](const QString& date) { return splitDays.contains(date); });
    if (splits) laySplits(*days, wanted, *splits);
    return std::move(*days);
}

}  // namespace orv
