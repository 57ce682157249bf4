/*
 * Brings a store's analytics up to the current rules in a fixed order: breakdown summaries, days
 * without a known source, replay of stale days, ledger rows whose raw files are gone, and last the
 * daily projection when a publication is owed. Each step that changes the store commits on its
 * own, so a later failure does not take back the earlier ones. A marker file in the cache folder
 * carries the owed publication from one run to the next; run() sets it, and removing it is left to
 * clearPublicationOwed().
 */
#include "Services/Sync/AnalyticsMaintenance.h"

#include <QFile>
#include <algorithm>

#include "Catalog/ReportSpec.h"
#include "Services/Database/AnalyticsProjection.h"
#include "Services/Database/BreakdownSummaries.h"
#include "Services/Database/StoreTransaction.h"
#include "Services/Sync/BreakdownBuilder.h"
#include "Services/Sync/InstanceCache.h"
#include "platform/AppLog.h"
#include "utils/Error.h"

namespace orv {

namespace {

template <typename Work>
auto inTransaction(AnalyticsStore& store, const QString& begin, Work&& work) {
    // An exception from `work` skips commit(). The result is kept in a local so that the commit
    // comes before the return, which means `work` has to return a value.
    StoreTransaction transaction(store, begin);
    auto result = work();
    transaction.commit();
    return result;
}

}  // namespace

AnalyticsMaintenance::Outcome AnalyticsMaintenance::run(const DataPath& cacheDir, AnalyticsStore& store) {
    Outcome outcome;
    outcome.publicationOwed = cacheDir.child(QLatin1String(markerName)).exists();
    // A marker left by an earlier run makes this one project even when nothing is stale.
    bool project = outcome.publicationOwed;

    AnalyticsStore::RawCache cache;
    cache.files = [&cacheDir](const QString& reportName) {
        QList<AnalyticsStore::CachedFile> files;
        for (const InstanceCache::CachedInstance& file :
             InstanceCache::cachedInstanceFiles(cacheDir.child(InstanceCache::folderName(reportName)).path()))
            files.append({file.procDate, file.instanceID, file.url});
        return files;
    };
    // No value means the file could not be scanned, an empty set that it was scanned and holds no
    // days. The report name must be one ReportSpec::byName() knows, because the entry found is
    // dereferenced.
    cache.days = [](const QString& path, const QString& reportName) -> std::optional<QSet<QString>> {
        const auto scan = BreakdownBuilder::scanCached(path, *ReportSpec::byName().value(reportName));
        if (!scan) return std::nullopt;
        QSet<QString> days;
        for (const auto& entry : scan->metrics) days.insert(entry.first);
        return days;
    };
    // Summaries missing, of an older build's rules, or left behind by a write that did not make them.
    outcome.summaryMonths = inTransaction(store, StoreTransaction::immediate(), [&] {
        BreakdownSummaries::markOutdated(store);
        return BreakdownSummaries::refresh(store);
    });
    // Comes before replayTargets() so that a day whose source is recovered here can be replayed in
    // the same run.
    outcome.attribution =
        inTransaction(store, StoreTransaction::immediate(), [&] { return store.attributeCoverage(cache); });
    const AnalyticsStore::ReplayTargets stale = store.replayTargets();
    outcome.targets = stale.targets;
    outcome.unattributable = stale.withoutSource;
    if (!stale.targets.isEmpty()) {
        // The marker is set before the replay commits. If the process stops between that commit
        // and the publication, the next run may find nothing stale any more, and the marker alone
        // tells it to project again.
        markPublicationOwed(cacheDir);
        outcome.publicationOwed = true;
        outcome.replayed = inTransaction(store, StoreTransaction::immediate(),
                                         [&] { return SyncEngine::replay(stale.targets, cacheDir, store); });
        project = true;
    }
    outcome.orphaned =
        inTransaction(store, StoreTransaction::immediate(), [&] { return store.pruneLedger(cacheDir); });
    // Projecting last lets the daily figures include what the replay changed. Without a marker or
    // stale days the step is skipped and outcome.projection keeps its initial value.
    if (project)
        outcome.projection = inTransaction(store, StoreTransaction::deferred(),
                                           [&] { return AnalyticsProjection::daily(store); });
    return outcome;
}

// Each line depends on a count or a list entry, so a run that found nothing logs nothing. The
// texts start with a space because the prefix ends in the app's reference.
void AnalyticsMaintenance::log(const Outcome& outcome, const QString& appID) {
    const QString prefix = QStringLiteral("Agent: ") + AppLog::reference(QStringLiteral("app"), appID);
    const auto line = [&](const QString& text) { ORV_LOG(prefix + text); };
    const auto& a = outcome.attribution;
    const auto& r = outcome.replayed;
    if (a.filled > 0)
        line(QStringLiteral(" recovered the source of %1 day(s) from the ledger; they can be re-derived now")
                 .arg(a.filled));
    if (a.recovered > 0)
        line(QStringLiteral(" recovered the source of %1 day(s) from the raw cache, where the ledger no "
                            "longer has a row (#168)")
                 .arg(a.recovered));
    if (a.ambiguous > 0)
        line(QStringLiteral(
                 " left %1 day(s) unattributed — two instances share a processing date and nothing on disk "
                 "records which of them Apple listed first")
                 .arg(a.ambiguous));
    if (r.dates > 0)
        line(QStringLiteral(" replayed %1 date(s) from %2 retained instance(s) across %3 scope(s) under the "
                            "current rules")
                 .arg(r.dates)
                 .arg(r.instances)
                 .arg(r.scopes));
    if (outcome.unattributable > 0)
        line(QStringLiteral(
                 " had %1 day(s) needing re-derivation that name no instance, so nothing can re-derive them; "
                 "they keep the figures they have (#142)")
                 .arg(outcome.unattributable));
    int shown = 0;
    for (const auto& [key, reason] : r.declined) {
        // Caps the list at five: `shown` is 0 to 4 for the entries printed and 5 when the sixth is
        // reached.
        if (shown++ == 5) break;
        line(QStringLiteral(" left ") + key.first + QLatin1Char(' ') + key.second +
             QStringLiteral(" as it stands — ") + reason);
    }
    if (r.withdrawn > 0)
        line(QStringLiteral(" re-derivation withdrew %1 metric-day(s); the recovery settled in %2 round(s)")
                 .arg(r.withdrawn)
                 .arg(r.withdrawalRounds));
    // Sorted in a copy, as the outcome is const. The earliest dates come first, so with more than
    // five losses the oldest are named; with three, the bound below is 3.
    QList<SyncEngine::Unreachable> lost = r.unreachable;
    std::stable_sort(lost.begin(), lost.end(), [](const auto& x, const auto& y) { return x.date < y.date; });
    for (qsizetype i = 0; i < std::min<qsizetype>(5, lost.size()); ++i)
        line(QLatin1Char(' ') + lost[i].reportName + QLatin1Char(' ') + lost[i].date +
             QStringLiteral(" lost a value and cannot get it back — ") + lost[i].reason);
    if (r.withdrawalsUnsettled > 0)
        line(QStringLiteral(
                 " left %1 withdrawal(s) unsettled; the recovery ran out of rounds, which means a scope "
                 "stopped ranking strictly below the one it replaced")
                 .arg(r.withdrawalsUnsettled));
    if (outcome.orphaned > 0)
        line(QStringLiteral(" had %1 ledger row(s) for raw files that are gone; the raw-cache check can "
                            "reach those dates now")
                 .arg(outcome.orphaned));
    if (outcome.summaryMonths > 0)
        line(QStringLiteral(" made the breakdown summaries of %1 month(s) from the stored rows")
                 .arg(outcome.summaryMonths));
}

void AnalyticsMaintenance::markPublicationOwed(const DataPath& cacheDir) {
    try {
        const DataPath marker = cacheDir.child(QLatin1String(markerName));
        // Only the marker's presence counts, so it is empty, and one already there is left alone.
        // A failure is logged and not thrown: the replay still goes ahead, without the retry after
        // an interruption.
        if (!marker.exists()) marker.write(QByteArray());
    } catch (const std::exception& error) {
        ORV_LOG(QStringLiteral("AnalyticsMaintenance: could not record that a publication is owed for ") +
                cacheDir.fileName() + QStringLiteral(" (") + qsw::describe(error) +
                QStringLiteral("); an interrupted publication will not be retried"));
    }
}

void AnalyticsMaintenance::clearPublicationOwed(const DataPath& cacheDir) {
    QFile marker(cacheDir.child(QLatin1String(markerName)).path());
    // QFile::remove() also returns false when there is no such file, so call this only while the
    // marker exists. Failure throws here because a marker left behind makes later runs project
    // again.
    if (!marker.remove())
        throw Error(QStringLiteral("The publication marker couldn’t be removed."), 0, marker.errorString());
}

bool AnalyticsMaintenance::hasUncoveredReportDays(const std::optional<AppMetricsFile>& file) {
    if (!file) return false;
    // A day counts when it has report data but no coverage; days without report data are passed
    // over, and a file with no days gives false.
    return std::any_of(file->daily.begin(), file->daily.end(), [](const auto& day) {
        return day.second.hasReportData && !day.second.reportCoverage;
    });
}

}  // namespace orv
