/*
 * Writes an app's daily figures to the data store after a sync or a repair, and answers questions
 * about published files. Both publishing paths first re-read the app's analytics database and
 * prefer its figures to the caller's, then stamp dataChangedAt and skip the write when nothing
 * relevant changed. The static helpers at the end work only on the files and times passed in: they
 * find the newest day that changed and judge whether a metric's history has arrived.
 */
#include "Services/Sync/MetricsPublication.h"

#include <QFileInfo>
#include <map>

#include "Catalog/ReportSpec.h"
#include "Services/Database/AnalyticsProjection.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Database/StoreTransaction.h"
#include "Services/Storage/DataStore.h"
#include "platform/AppLog.h"
#include "platform/Error.h"

namespace orv {

namespace {

QString publishedAppReference(const QString& appID) {
    return AppLog::reference(QStringLiteral("app"), appID);
}

// Relies on the map's ascending key order: the last entry is the newest day.
std::optional<QString> latestDay(const DailyMetricsByDay& daily) {
    if (daily.empty()) return std::nullopt;
    return daily.rbegin()->first;
}

}  // namespace

MetricsPublication::MetricsPublication(DataStore& store, Clock clock)
    : m_store(store), m_clock(std::move(clock)) {}

QDateTime MetricsPublication::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

// Returns nothing when the database is missing or cannot be read, and callers then keep the
// figures they hold. An empty projection is still a result and replaces them.
std::optional<DailyMetricsByDay> MetricsPublication::currentProjection(const DataPath& cacheDir,
                                                                       const QString& appID) const {
    const DataPath file = cacheDir.child(QStringLiteral("analytics.sqlite"));
    if (!file.exists()) return std::nullopt;
    try {
        AnalyticsStore store(file, /*readOnly=*/true, busyTimeoutMs);
        // One deferred transaction: one consistent snapshot while the writer goes on in WAL.
        StoreTransaction transaction(store, StoreTransaction::deferred());
        DailyMetricsByDay projection = AnalyticsProjection::daily(store);
        transaction.commit();
        return projection;
        // The store's destructor closes the connection on every path.
    } catch (const std::exception& error) {
        ORV_LOG(
            QStringLiteral("MetricsPublication: could not re-read %1 analytics store before publishing (%2); "
                           "publishing the figures the caller already had")
                .arg(publishedAppReference(appID), qsw::describe(error)));
    }
    return std::nullopt;
}

AppMetricsFile MetricsPublication::updatingDataChangedAt(AppMetricsFile file,
                                                         const std::optional<AppMetricsFile>& previous,
                                                         const QDateTime& now) {
    // Only the daily figures count here: a sync that alters just the status keeps the old time. A
    // previous file that has no dataChangedAt gets the current time even if its figures are equal.
    if (previous && previous->dataChangedAt && previous->daily == file.daily)
        file.dataChangedAt = previous->dataChangedAt;
    else
        file.dataChangedAt = now;
    return file;
}

bool MetricsPublication::sameContent(const AppMetricsFile& before, const AppMetricsFile& after) {
    // generatedAt is levelled first, so a file that differs only in when it was generated compares
    // equal and is not written again. dataChangedAt still takes part, so it must be settled before
    // this call.
    AppMetricsFile aligned = before;
    aligned.generatedAt = after.generatedAt;
    return aligned == after;
}

std::optional<AppMetricsFile> MetricsPublication::publishAfterSync(const AppMetricsFile& synced,
                                                                   const QString& appID,
                                                                   const DataPath& cacheDir) {
    // Read before the write below, because the caller gets back the file as it was before this
    // sync.
    const std::optional<AppMetricsFile> previous = m_store.metricsFile(appID);
    const QDateTime time = now();
    AppMetricsFile file = synced;
    if (auto projection = currentProjection(cacheDir, appID)) file.daily = std::move(*projection);
    file = updatingDataChangedAt(std::move(file), previous, time);
    // A failed save is not caught here and reaches the caller, unlike in publish.
    if (!previous || !sameContent(*previous, file)) m_store.setMetrics(file, appID);
    return previous;
}

void MetricsPublication::publish(const DailyMetricsByDay& repaired, const QString& appID,
                                 const DataPath& cacheDir, bool notifyIfUnchanged) {
    if (!m_store.app(appID)) return;
    const QString reference = publishedAppReference(appID);
    const std::optional<AppMetricsFile> stored = m_store.metricsFile(appID);
    if (!stored) {
        ORV_LOG(
            QStringLiteral("Agent: %1 has repaired analytics but no metrics file to republish into; the next "
                           "sync will write one")
                .arg(reference));
        return;
    }
    // Starts from the stored file, so a repair replaces the daily figures and leaves the status
    // and generatedAt of the last sync alone.
    AppMetricsFile candidate = *stored;
    candidate.daily = repaired;
    if (auto projection = currentProjection(cacheDir, appID)) candidate.daily = std::move(*projection);

    // Runs only once the stored file holds the current figures. The early returns above and a
    // failed save leave the marker in place, so the publication is still owed. Failing to remove
    // it does not undo the publication.
    const auto clearMarker = [&] {
        try {
            cacheDir.child(QString::fromLatin1(publicationOwedMarker)).removeRecursively();
        } catch (const Error&) {
        }
    };
    if (stored->daily == candidate.daily) {
        clearMarker();
        if (notifyIfUnchanged) m_store.postMetricsDidChange(appID);
        return;
    }
    candidate = updatingDataChangedAt(std::move(candidate), stored, now());
    try {
        m_store.setMetrics(candidate, appID);
    } catch (const Error& error) {
        ORV_LOG(QStringLiteral(
                    "Agent: repaired %1 analytics but could not publish them: %2; the store is correct "
                    "and the next launch will retry")
                    .arg(reference, error.description()));
        return;
    }
    clearMarker();
    ORV_LOG(QStringLiteral("Agent: republished %1 metrics after launch repair").arg(reference));
}

// Compares newest days only. If the previous file ends on the 3rd and the current one on the 4th,
// the result is the 4th with flags true, false; without any previous day it is true, true. If both
// end on the 4th with different figures, it is false, false. A correction to an earlier day alone,
// or a newest day that moved back, yields nothing.
std::optional<MetricsPublication::MetricsChange> MetricsPublication::newestMetricsChange(
    const std::optional<AppMetricsFile>& previous, const AppMetricsFile& current) {
    const auto day = latestDay(current.daily);
    if (!day) return std::nullopt;
    const auto previousDay = previous ? latestDay(previous->daily) : std::nullopt;
    if (!previousDay) return MetricsChange{*day, true, true};
    if (*previousDay < *day) return MetricsChange{*day, true, false};
    if (*previousDay > *day) return std::nullopt;
    // Both lookups succeed, since each file's newest day is this one.
    if (previous->daily.at(*day) != current.daily.at(*day)) return MetricsChange{*day, false, false};
    return std::nullopt;
}

bool MetricsPublication::hasCompleteHistory(const std::optional<AppMetricsFile>& file,
                                            const QString& metricKey, bool sales,
                                            const std::optional<QDateTime>& requestedAt,
                                            const QDateTime& now) {
    if (!file || file->daily.empty()) return false;
    const auto& reports = ReportSpec::reportNameByMetricKey();
    if (const auto report = reports.constFind(metricKey); report != reports.constEnd()) {
        const auto& entries = file->status.snapshot.reports;
        if (const auto entry = entries.find(*report); entry != entries.end()) {
            // Sales need parsed days, not just instances: 4 instances with 0 days is false here,
            // however long ago the report was requested, while the same counts pass for downloads.
            if (sales && entry->second.instancesFound > 0 && entry->second.days == 0) return false;
            if (entry->second.instancesFound > 0) return true;
        }
    }
    // Reached when the metric has no report, or its report has no entry or no instances. History
    // then counts as complete only once more than the grace period has passed since the request;
    // exactly the grace period is not enough, and without a request time the answer is false.
    return requestedAt && requestedAt->msecsTo(now) > qint64(historyGraceSeconds * 1000);
}

bool MetricsPublication::hasCompleteDownloadHistory(const std::optional<AppMetricsFile>& file,
                                                    const std::optional<QDateTime>& requestedAt,
                                                    const QDateTime& now) {
    return hasCompleteHistory(file, QStringLiteral("firstTimeDownloads"), false, requestedAt, now);
}

bool MetricsPublication::hasCompleteSalesHistory(const std::optional<AppMetricsFile>& file,
                                                 const std::optional<QDateTime>& requestedAt,
                                                 const QDateTime& now) {
    return hasCompleteHistory(file, QStringLiteral("sales"), true, requestedAt, now);
}

}  // namespace orv
