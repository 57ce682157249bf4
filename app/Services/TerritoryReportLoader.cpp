/*
 * Builds a report on Qt's global thread pool from the bounds and reader the caller gives, then
 * queues it back to the loader's thread. There onReport gets it only if the load is still the
 * latest and the build produced a report.
 */
#include "app/Services/TerritoryReportLoader.h"

#include <QtConcurrent/QtConcurrent>

#include "utils/Dispatch.h"

namespace orv {

TerritoryReportLoader::TerritoryReportLoader(QObject* parent) : QObject(parent) {}

TerritoryReportLoader::~TerritoryReportLoader() {
    // The builds use `this`, so they must end first. Answers still queued by then are discarded by
    // Qt along with their receiver.
    for (auto& build : m_builds) build.waitForFinished();
}

TerritoryReport::Reader TerritoryReportLoader::breakdownReader(BreakdownTotals::Inputs inputs) {
    return [inputs = std::move(inputs)](const QString& report, const QStringList& metrics,
                                        const QString& from, const QString& through) {
        return territoryBreakdown(report, metrics, from, through, inputs);
    };
}

void TerritoryReportLoader::load(const QString& appID, TerritoryReport::Range range, const QString& earliest,
                                 const QString& latest, TerritoryReport::Reader read) {
    const quint64 generation = ++m_generation;
    ++m_pending;
    m_builds.removeIf([](const auto& f) { return f.isFinished(); });
    m_builds.append(
        QtConcurrent::run([this, generation, appID, range, earliest, latest, read = std::move(read)] {
            std::optional<TerritoryReport> report;
            qsw::runCallback("territory report build",
                             [&] { report = TerritoryReport::build(range, earliest, latest, read); });
            QMetaObject::invokeMethod(
                this,
                [this, generation, appID, range, report] {
                    // Comes before the return below, so that replaced and failed builds are
                    // counted down as well.
                    --m_pending;
                    if (generation != m_generation || !report) return;
                    if (onReport)
                        qsw::runCallback("territory report", [&] { onReport(appID, range, *report); });
                },
                Qt::QueuedConnection);
        }));
}

}  // namespace orv
