/*
 * Chooses the source of a report's text: the caller's function for a demo app, otherwise the
 * store, looked up by insight and app identifiers.
 */
#include "app/Models/Reports/ReportLoader.h"

#include "Services/Storage/ReportStore.h"

namespace orv {

std::optional<QString> ReportLoader::loadReport(const Insight& insight, const TrackedApp& app,
                                                const ReportStore& store, const DemoReport& demoReport) {
    if (!insight.kind().reportCadence()) return std::nullopt;
    if (app.isDemo.value_or(false)) {
        const std::optional<ReportPeriod> period = ReportPeriod::fromReportInsightID(insight.id());
        // Calling an empty std::function would throw, so it is tested first.
        if (!period || !demoReport) return std::nullopt;
        return demoReport(*period);
    }
    return store.read(insight.id(), app.id);
}

}  // namespace orv
