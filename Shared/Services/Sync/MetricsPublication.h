#pragma once
// Turns what an app's analytics database holds into its published metrics file,
// "metrics/<appID>.json", which only the agent writes. Every publication re-reads the database
// just before writing, so the file shows the database as it is at that moment even when the
// caller's figures are older, keeps `dataChangedAt` still across publications that change no
// day, and leaves the file as it is when nothing in it would change (years of days run to
// megabytes, and an hourly sweep mostly brings nothing). Also the two small readers of a published file: the
// summary of what a publication brought (for the new-data notification) and the history-completeness tests of
// the insight reviewer.
//
// The daily map is the analytics database's one projection (AnalyticsProjection), the same the
// sync computes.
//
// Main thread only (it writes through the data store). No state between calls.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "Model/Metrics/AppMetricsFile.h"
#include "Services/Storage/DataPath.h"

namespace orv {

class DataStore;

class MetricsPublication {
public:
    using Clock = std::function<QDateTime()>;

    struct MetricsChange {
        QString day;
        bool isNewDay = false;
        bool isFirstData = false;
        bool operator==(const MetricsChange&) const = default;
    };

    static constexpr int busyTimeoutMs = 5000;
    // The marker launch maintenance leaves in the cache folder while a republication is owed.
    static constexpr const char* publicationOwedMarker = ".metrics-publication-owed";
    // How long after the history request a report without any snapshot instance counts as complete.
    static constexpr double historyGraceSeconds = 345600;

    explicit MetricsPublication(DataStore& store, Clock clock = {});

    // The database's projection now; nothing when "analytics.sqlite" is missing in `cacheDir` (no
    // log line) or cannot be read (logged: the caller's figures are published instead). The
    // connection is always closed.
    std::optional<DailyMetricsByDay> currentProjection(const DataPath& cacheDir, const QString& appID) const;

    // `file` with `dataChangedAt` settled against the stored `previous`: kept when the days are
    // equal and previous had one, else `now`.
    static AppMetricsFile updatingDataChangedAt(AppMetricsFile file,
                                                const std::optional<AppMetricsFile>& previous,
                                                const QDateTime& now);

    // Whether two publications of a metrics file hold the same: everything but their time of writing.
    static bool sameContent(const AppMetricsFile& before, const AppMetricsFile& after);

    // The publication after a successful sync: the sync's file with the database's days, written
    // only when it holds something the stored file does not (sameContent): a sync that brought
    // nothing writes and announces nothing, and the stored file keeps its time. The time of the sync
    // itself is the caller's to keep, in the app's sync state. Throws the data store's write error.
    // Answers the stored file as it was before (for the new-data notification).
    std::optional<AppMetricsFile> publishAfterSync(const AppMetricsFile& synced, const QString& appID,
                                                   const DataPath& cacheDir);

    // The republication after launch repair (see the class comment); never throws.
    void publish(const DailyMetricsByDay& repaired, const QString& appID, const DataPath& cacheDir,
                 bool notifyIfUnchanged);

    static std::optional<MetricsChange> newestMetricsChange(const std::optional<AppMetricsFile>& previous,
                                                            const AppMetricsFile& current);

    static bool hasCompleteDownloadHistory(const std::optional<AppMetricsFile>& file,
                                           const std::optional<QDateTime>& requestedAt, const QDateTime& now);
    static bool hasCompleteSalesHistory(const std::optional<AppMetricsFile>& file,
                                        const std::optional<QDateTime>& requestedAt, const QDateTime& now);

private:
    QDateTime now() const;
    static bool hasCompleteHistory(const std::optional<AppMetricsFile>& file, const QString& metricKey,
                                   bool sales, const std::optional<QDateTime>& requestedAt,
                                   const QDateTime& now);

    DataStore& m_store;
    Clock m_clock;
};

}  // namespace orv
