/*
 * Derives one state per catalogue report and one snapshot state from the stored sync status, all
 * within the constructor. The snapshot keeps its notRequested default unless an error or a present
 * snapshot replaces it.
 */
#include "Model/Metrics/FirstSyncStatus.h"

#include <limits>

#include "Catalog/ReportSpec.h"

namespace orv {

FirstSyncStatus::FirstSyncStatus(const std::optional<AppMetricsFile>& metrics,
                                 const std::optional<QString>& snapshotRequestError) {
    neverSynced = !metrics.has_value();
    const SyncStatus status = metrics ? metrics->status : SyncStatus();

    for (const ReportSpec& report : ReportSpec::all()) {
        ReportState state = ReportState::notListed;
        // Pending is tested first, so a report that is both pending and found does not read as
        // receiving.
        if (status.instancesPending.contains(report.name))
            state = report.gatesBackfill ? ReportState::generating : ReportState::noActivity;
        else if (status.reportsFound.contains(report.name))
            state = ReportState::receiving;
        reportLines.append({report.shortName, state});
    }

    if (snapshotRequestError) {
        snapshot = SnapshotState::failed(*snapshotRequestError);
    } else if (status.snapshot.present) {
        qint64 days = 0;
        // Saturating: the counts come from a file, and a sum past the range must not wrap around.
        for (const auto& [name, report] : status.snapshot.reports)
            if (__builtin_add_overflow(days, report.days, &days))
                days =
                    report.days > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        // A present snapshot with a total of 0 days reads as requested.
        snapshot = days >= 1 ? SnapshotState::merging(days) : SnapshotState::requested();
    }
}

}  // namespace orv
