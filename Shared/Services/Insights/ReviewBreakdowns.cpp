#include "Services/Insights/ReviewBreakdowns.h"

#include "Services/Analytics/BreakdownSource.h"
#include "Services/Database/AnalyticsStore.h"

namespace orv {

std::optional<ReviewBreakdowns::Tables> ReviewBreakdowns::read(const DataPath& cacheDir,
                                                               const QList<BreakdownNeed>& needs) {
    return BreakdownSource::read<Tables>(cacheDir, [&](AnalyticsStore& store) { return read(store, needs); });
}

ReviewBreakdowns::Tables ReviewBreakdowns::read(AnalyticsStore& store, const QList<BreakdownNeed>& needs) {
    Tables tables;
    QStringList reports;
    for (const BreakdownNeed& need : needs)
        if (!reports.contains(need.report)) reports.append(need.report);
    for (const QString& report : reports) {
        // One read of the report's days and schemas for all its tables, their cells taken by id.
        std::vector<BreakdownNeed> of;
        for (const BreakdownNeed& need : needs)
            if (need.report == report) of.push_back(need);
        std::vector<DailySplits> read(of.size());
        std::vector<AnalyticsStore::BreakdownSelection> selections;
        for (std::size_t i = 0; i < of.size(); ++i)
            selections.push_back({QSet<QString>(of[i].metrics.begin(), of[i].metrics.end()), of[i].dimension,
                                  false, &read[i]});
        if (store.breakdownFiles(report, std::nullopt, std::nullopt, selections).empty()) continue;
        for (std::size_t i = 0; i < of.size(); ++i)
            tables.emplace(of[i], std::make_shared<const DailySplits>(std::move(read[i])));
    }
    return tables;
}

}  // namespace orv
