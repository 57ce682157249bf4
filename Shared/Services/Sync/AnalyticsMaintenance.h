#pragma once
// One app's analytics.sqlite repaired at agent launch, before syncs may touch it (they wait at the
// startup repair gate): breakdown summaries missing or made by other rules are made from the rows,
// covered days without a recorded source get one from the ledger, days
// derived under older rules are re-derived from the retained raw files, ledger rows whose raw files
// are gone are dropped, and when a publication is owed the projection is read back for the agent to
// republish. The ".metrics-publication-owed" marker in the app's cache folder carries an owed
// publication across crashes.
//
// Runs on the agent's launch task with its one writable connection to the app's database.
#include <QDateTime>
#include <optional>

#include "Model/Metrics/AppMetricsFile.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Storage/DataPath.h"
#include "Services/Sync/SyncEngine.h"

namespace orv {

class AnalyticsMaintenance {
public:
    AnalyticsMaintenance() = delete;

    static constexpr const char* markerName = ".metrics-publication-owed";

    struct Outcome {
        AnalyticsStore::Attribution attribution;
        QList<AnalyticsStore::ReplayTarget> targets;
        int unattributable = 0;
        SyncEngine::ReplayOutcome replayed;
        int orphaned = 0;
        // Months whose breakdown summaries were made from the rows.
        int summaryMonths = 0;
        // Present only when a publication is owed.
        std::optional<DailyMetricsByDay> projection;
        bool publicationOwed = false;
    };

    // Throws the database's errors; each write transaction it opens is rolled back on failure.
    static Outcome run(const DataPath& cacheDir, AnalyticsStore& store);
    static void log(const Outcome& outcome, const QString& appID);
    // Never fails; a failed write is logged.
    static void markPublicationOwed(const DataPath& cacheDir);
    // Throws when the marker cannot be deleted (a missing marker included).
    static void clearPublicationOwed(const DataPath& cacheDir);
    static bool hasUncoveredReportDays(const std::optional<AppMetricsFile>& file);
};

}  // namespace orv
