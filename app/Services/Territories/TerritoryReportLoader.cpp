/*
 * Numbers each load, builds its report on a worker and passes it to onReport only if no later load
 * has begun. The build works on the Source moved into it and on none of the loader's members; the
 * counters and the list of futures change in load() and in the completion callback.
 * breakdownReader() makes a reader that such a Source can supply.
 */
#include "app/Services/Territories/TerritoryReportLoader.h"

#include "Services/Insights/ReviewSalesDays.h"
#include "Services/Storage/FileDigests.h"
#include "platform/ProcessMemory.h"
#include "utils/Dispatch.h"
#include "utils/WorkerCall.h"

namespace orv {

TerritoryReportLoader::TerritoryReportLoader(QObject* parent) : QObject(parent) {}

TerritoryReportLoader::~TerritoryReportLoader() {
    m_cancel.cancel();
    for (auto& build : m_builds) build.waitForFinished();
}

TerritoryReport::Reader TerritoryReportLoader::breakdownReader(const DataPaths& paths, const QString& appID,
                                                               DailyMetricsByDay daily,
                                                               std::shared_ptr<FileDigests> digests) {
    // Filled by the first call of a range: one build calls its reader in turn on one worker, every call
    // over the same range.
    struct Read {
        QString from;
        QString through;
        BreakdownTotals::Inputs inputs;
    };
    // Shared, so that copies of the reader use one cache. Nothing locks it, so calls must not
    // overlap.
    auto kept = std::make_shared<std::optional<Read>>();
    return [paths, appID, daily = std::move(daily), digests = std::move(digests), kept](
               const QString& report, const QStringList& metrics, const QString& from,
               const QString& through) {
        if (!*kept || (*kept)->from != from || (*kept)->through != through) {
            // Frees the old range before the new one is read, so the two are not held together.
            kept->reset();
            const auto inRange = [&](const QString& day) { return day >= from && day <= through; };
            kept->emplace(Read{from, through,
                               BreakdownTotals::Inputs{paths.instanceCache().child(appID), daily,
                                                       ReviewSalesDays::readForMerged(
                                                           paths, appID, daily, inRange, digests.get())}});
        }
        return territoryBreakdown(report, metrics, from, through, (*kept)->inputs);
    };
}

void TerritoryReportLoader::load(const QString& appID, TerritoryReport::Range range, Source source) {
    const quint64 generation = ++m_generation;
    ++m_pending;
    m_builds.removeIf([](const auto& f) { return f.isFinished(); });
    m_builds.append(qsw::runOnWorker<std::optional<TerritoryReport>>(
        this, m_cancel,
        [range, source = std::move(source)]() mutable {
            std::optional<TerritoryReport> report;
            qsw::runCallback("territory report build", [&] {
                const DailyMetricsByDay daily = source.daily ? source.daily() : DailyMetricsByDay();
                QString first;
                QString last;
                // Relies on the map's ascending days: with report data on days 2, 3 and 5, `first`
                // becomes day 2 and `last` day 5, whatever day 4 lacks.
                for (const auto& [day, metrics] : daily) {
                    if (!metrics.hasReportData) continue;
                    if (first.isEmpty()) first = day;
                    last = day;
                }
                if (first.isEmpty() || !source.reader) return;
                TerritoryReport::Reader read = source.reader(daily);
                report = TerritoryReport::build(range, first, last, read);
                // The reader holds the sales days it read with their splits: let go here, and given
                // back, or this worker's heap keeps the pages.
                read = nullptr;
            });
            // Must come before the heap is released, so that what the source's functions hold can
            // be given back too.
            source = {};
            ProcessMemory::releaseFreeHeap();
            return report;
        },
        [this, generation, appID, range](qsw::WorkerOutcome<std::optional<TerritoryReport>> outcome) {
            // Counted down before the generation test, or a replaced load would leave isLoading()
            // true for good.
            --m_pending;
            if (generation != m_generation) return;
            // A build that failed and an app without report data both arrive as an empty report.
            const std::optional<TerritoryReport> report = outcome.value.value_or(std::nullopt);
            if (onReport) qsw::runCallback("territory report", [&] { onReport(appID, range, report); });
        }));
}

}  // namespace orv
