#include "app/Services/Territories/TerritoryReportLoader.h"

#include "Services/Insights/ReviewSalesDays.h"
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
                                                               DailyMetricsByDay daily) {
    // Filled by the first call: one build calls its reader in turn on one worker.
    auto inputs = std::make_shared<std::optional<BreakdownTotals::Inputs>>();
    return [paths, appID, daily = std::move(daily), inputs](const QString& report, const QStringList& metrics,
                                                            const QString& from, const QString& through) {
        if (!*inputs)
            inputs->emplace(BreakdownTotals::Inputs{paths.instanceCache().child(appID), daily,
                                                    ReviewSalesDays::readForMerged(paths, appID, daily)});
        return territoryBreakdown(report, metrics, from, through, **inputs);
    };
}

void TerritoryReportLoader::load(const QString& appID, TerritoryReport::Range range, const QString& earliest,
                                 const QString& latest, TerritoryReport::Reader read) {
    const quint64 generation = ++m_generation;
    ++m_pending;
    m_builds.removeIf([](const auto& f) { return f.isFinished(); });
    m_builds.append(qsw::runOnWorker<std::optional<TerritoryReport>>(
        this, m_cancel,
        [range, earliest, latest, read = std::move(read)]() mutable {
            std::optional<TerritoryReport> report;
            qsw::runCallback("territory report build",
                             [&] { report = TerritoryReport::build(range, earliest, latest, read); });
            // The reader holds the sales days it read with their splits, years of which run to a
            // hundred megabytes: let go here, and given back, or this worker's heap keeps the pages.
            read = nullptr;
            ProcessMemory::releaseFreeHeap();
            return report;
        },
        [this, generation, appID, range](qsw::WorkerOutcome<std::optional<TerritoryReport>> outcome) {
            --m_pending;
            const std::optional<TerritoryReport> report = outcome.value.value_or(std::nullopt);
            if (generation != m_generation || !report) return;
            if (onReport) qsw::runCallback("territory report", [&] { onReport(appID, range, *report); });
        }));
}

}  // namespace orv
