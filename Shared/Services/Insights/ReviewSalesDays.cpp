#include "Services/Insights/ReviewSalesDays.h"

#include <QFile>
#include <exception>
#include <optional>

#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "Services/Storage/AppFileCopies.h"
#include "Services/Storage/CompactCopy.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/FileDigests.h"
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
                                            const DailyMetricsByDay& daily, FileDigests* digests) {
    return read(paths, appID, daily, nullptr, {}, digests);
}

ReviewSalesDays::Days ReviewSalesDays::readForMerged(const DataPaths& paths, const QString& appID,
                                                     const DailyMetricsByDay& merged, const DayFilter& only,
                                                     FileDigests* digests) {
    return read(paths, appID, {}, &merged, only, digests);
}

ReviewSalesDays::Days ReviewSalesDays::read(const DataPaths& paths, const QString& appID,
                                            const DailyMetricsByDay& daily, const DailyMetricsByDay* merged,
                                            const DayFilter& only, FileDigests* digests) {
    QFile file;
    try {
        file.setFileName(SalesMetricsStore(paths).fileURL(appID).path());
    } catch (const std::exception&) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) return {};
    const std::optional<CompactCopy::Identity> identity = CompactCopy::Identity::of(file.handle());
    if (!identity) return {};
    const auto wantedOf = [&](const Days& figures) {
        std::map<QString, QSet<QString>> wanted =
            splitMetrics(merged ? *merged : SalesMetricsFile::mergeDaily(daily, figures));
        if (only) std::erase_if(wanted, [&](const auto& day) { return !only(day.first); });
        return wanted;
    };
    const auto daysOf = [](const std::map<QString, QSet<QString>>& wanted) {
        QSet<QString> days;
        for (const auto& [date, metrics] : wanted) days.insert(date);
        return days;
    };

    // The copy is taken on the file's identity alone while the file has it and is settled; otherwise
    // on the digest of the file's bytes, read in pieces from the descriptor opened above (the file as
    // it was when its identity was taken, whatever replaces it meanwhile).
    std::optional<QByteArray> digest;
    std::optional<Days> days;
    if (identity->settled())
        if (auto figures = AppFileCopies::salesFigures(paths, appID, *identity, std::nullopt, only))
            days = std::move(figures->days);
    if (!days) {
        digest = identity->settled() ? FileDigests::of(digests, file.fileName(), file.handle(), *identity)
                                     : CompactCopy::digestOf(file.handle());
        if (digest)
            if (auto figures = AppFileCopies::salesFigures(paths, appID, *identity, digest, only))
                days = std::move(figures->days);
    }
    if (days) {
        const std::map<QString, QSet<QString>> wanted = wantedOf(*days);
        if (wanted.empty()) return std::move(*days);
        if (auto splits = AppFileCopies::salesSplits(paths, appID, daysOf(wanted), *identity, digest)) {
            laySplits(*days, wanted, splits->days);
            return std::move(*days);
        }
        // A copy whose splits do not read: the file's own, below.
    }

    // No copy stands for the file: its bytes, decoded without the splits nobody reads (once when the
    // days wanted are known without the figures, else once for the figures and once for the splits).
    const QByteArray bytes = file.readAll();
    const auto decoded = [&](const SalesMetricsFileDecoder::KeepSplits& keepSplits) -> std::optional<Days> {
        try {
            Days read =
                SalesMetricsFileDecoder::decode(bytes, keepSplits, SalesMetricsFileDecoder::Events::drop)
                    .days;
            if (only) std::erase_if(read, [&](const auto& day) { return !only(day.first); });
            return read;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    if (merged) {
        const auto wanted = wantedOf({});
        const QSet<QString> splitDays = daysOf(wanted);
        std::optional<Days> read = decoded([&](const QString& date) { return splitDays.contains(date); });
        if (!read) return {};
        // The splits of other metrics of those days are not the merges': as the copy gives them.
        Days figures;
        for (auto& [date, day] : *read) {
            SalesReportDay kept;
            kept.metrics = std::move(day.metrics);
            figures.emplace_hint(figures.end(), date, std::move(kept));
        }
        laySplits(figures, wanted, *read);
        return figures;
    }
    days = decoded([](const QString&) { return false; });
    if (!days) return {};
    const std::map<QString, QSet<QString>> wanted = wantedOf(*days);
    if (wanted.empty()) return std::move(*days);
    const QSet<QString> splitDays = daysOf(wanted);
    if (const auto splits = decoded([&](const QString& date) { return splitDays.contains(date); }))
        laySplits(*days, wanted, *splits);
    return std::move(*days);
}

}  // namespace orv
