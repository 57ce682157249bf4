#pragma once
// One app's analytics database, analytics.sqlite: which raw report instances were read (the
// ledger), which request and report each figure came from (scopes on a precedence ladder), which
// days each scope covered and how, the winning total of every (report, day, metric) with its
// category cells, and the legacy baseline. Every program reaches the file through this class.
//
// Ownership: one store owns one SQLiteDatabase connection; each program and each reader opens its
// own. The agent opens it read-write and is the only writer; the application and the MCP server
// open it read-only (query_only), so their stores refuse every write in SQLite itself.
//
// Transactions are the caller's: writers run "BEGIN IMMEDIATE" ... "COMMIT" on `database()`,
// readers "BEGIN DEFERRED" ... "COMMIT"; apart from the open-time migration no member begins or
// ends one. A writer that rolls back calls `clearInterned()` so no id of a rolled-back row is
// handed out again.
//
// Threads: a store is used by one thread at a time and never shared; SQLite's WAL journal and the
// busy timeout arbitrate between processes.
//
// SQL: table and column names come only from AnalyticsSchema's constants; every value is bound.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "Catalog/BreakdownDimension.h"
#include "Catalog/ReportSpec.h"
#include "Model/Metrics/BreakdownFile.h"
#include "Model/Metrics/BreakdownSchema.h"
#include "Model/Metrics/DailySplits.h"
#include "Services/Database/AnalyticsSchema.h"
#include "Services/Database/AnalyticsSelection.h"
#include "Services/Database/AnalyticsStoreError.h"
#include "Services/Database/SQLiteDatabase.h"
#include "Services/Storage/DataPath.h"

namespace orv {

class AnalyticsStore {
public:
    using Error = AnalyticsStoreError;
    using Lookup = AnalyticsSchema::Lookup;
    // day -> metric key -> value
    using DayTotals = std::map<QString, std::map<QString, double>>;

    static constexpr int currentVersion = AnalyticsSchema::currentVersion;
    static constexpr int defaultBusyTimeout = 5000;
    static constexpr const char* ongoing = "ONGOING";
    static constexpr const char* oneTimeSnapshot = "ONE_TIME_SNAPSHOT";

    // A source of report data: one report of one analytics report request.
    struct Scope {
        QString requestID;
        QString accessType;
        QString reportID;
        QString reportName;
        bool operator==(const Scope&) const = default;
    };

    // One ledger row: a raw report instance a sync read.
    struct LedgerEntry {
        QString instanceID;
        QString procDate;
        QString digest;
        QSet<QString> columns;
        QSet<QString> dates;
        bool isValidForPruning = false;
        qint64 calculationVersion = 0;
        qint64 scannerVersion = 0;
        std::optional<BreakdownSchema> vocabulary;
        bool operator==(const LedgerEntry&) const = default;
    };

    // How an instance's figures were read: see apply().
    struct InstanceFacts {
        std::map<QString, BreakdownSchema> vocabularies;
        QSet<QString> unstamped;
        // (calculation version, scanner version); none for imported history.
        std::optional<std::pair<qint64, qint64>> versions;
    };

    // A metric-day a scope used to win and no longer reports.
    struct Withdrawal {
        QString date;
        QString metric;
        bool operator==(const Withdrawal&) const = default;
    };

    // One lower-ranked source for a withdrawn date.
    struct Fallback {
        Scope scope;
        QString date;
        QString procDate;
        std::optional<QString> winner;
        bool operator==(const Fallback&) const = default;
    };
    struct Fallbacks {
        QList<Fallback> fallbacks;
        // date -> why no fallback can be named
        std::map<QString, QString> reasons;
    };

    // A covered day whose derivation is stale: the same shape as a fallback (scope, day, the
    // processing date and winner that supplied it).
    using ReplayTarget = Fallback;
    struct ReplayTargets {
        // In ladder order, then day order; every one has a processing date.
        QList<ReplayTarget> targets;
        // Stale days left out because no processing date names their source.
        int withoutSource = 0;
    };

    struct CoveringInstance {
        Scope scope;
        QString instanceID;
        QString procDate;
        QSet<QString> dates;
        bool operator==(const CoveringInstance&) const = default;
    };

    // The stored total of one (date, metric).
    struct Winner {
        double value = 0;
        std::optional<QString> instanceID;
        QString procDate;
        // A NaN equals nothing.
        bool operator==(const Winner& other) const {
            return value == other.value && instanceID == other.instanceID && procDate == other.procDate;
        }
    };

    struct StoredState {
        std::map<QString, std::map<QString, Winner>> totals;
        BreakdownFile::Rows cells;
        QSet<QString> covered;
        QSet<QString> baselineOnly;
    };

    // The legacy baseline of one report.
    struct Baseline {
        DayTotals metrics;
        BreakdownFile::Rows rows;
        QSet<BreakdownDimension> dimensions;
        std::map<QString, BreakdownSchema> schemas;
    };

    struct DailyTotals {
        DayTotals days;
        std::optional<QString> latestDay;
    };

    struct BreakdownResult {
        // A covered day with an empty map is a real zero.
        DayTotals totals;
        BreakdownFile::Rows rows;
        QSet<BreakdownDimension> dimensions;
        std::map<QString, BreakdownSchema> schemas;
        QSet<QString> unstamped;
    };

    struct Extent {
        QString first;
        QString last;
        bool operator==(const Extent&) const = default;
    };

    // ---- opening (schema and versions) ----

    // Opens the connection and brings a writable file to the current version. A writer first makes
    // the folders on the way (0700, each inside the data folder) and the file itself with mode 0600
    // whatever the umask, so its -wal and -shm, which SQLite makes with the file's mode, are private
    // too; a link at the file's name or at a side file's is refused with a log line, and so is a
    // folder that resolves out of the data folder. Readers never create anything. SQLite is handed
    // the resolved path and never follows a link itself. Throws AnalyticsStoreError (newer file;
    // older file opened read-only), SQLiteError, DataFileError (a refused link, a folder or file
    // that cannot be made) or Error. A failed open leaves no connection.
    AnalyticsStore(const DataPath& file, bool readOnly, int busyTimeout = defaultBusyTimeout);

    // SQLite's result codes for a file that is no database or a damaged one: a writer that meets
    // them sets the file aside (setAside) and starts afresh.
    static bool isDamage(const std::exception& error);
    // Moves the file and its -wal and -shm aside as "<name>.unreadable-<UTC time>" (side files
    // keep their endings after it), never deleting anything. Answers the new name of the file, or
    // nothing when it could not be moved (then nothing moved).
    static std::optional<QString> setAside(const DataPath& file);

    SQLiteDatabase& database() { return m_database; }
    // Drops every cached id; call after a ROLLBACK.
    void clearInterned() {
        for (auto& ids : m_interned) ids.clear();
    }

    // Brings the schema from `storedVersion` to the current one inside the caller's transaction.
    void migrate(int storedVersion);

    // The "-wal" and "-shm" files that belong to a database file.
    static QStringList sidecarFiles(const QString& url);
    // Deletes the file and its side files, each failure ignored.
    static void removeStoreFiles(const QString& url);

    // ---- interning, scopes and the ledger ----

    std::int64_t intern(const QString& value, Lookup lookup);
    std::int64_t vocabularyID(const QStringList& metrics, const QStringList& dimensions);
    std::optional<BreakdownSchema> vocabulary(std::int64_t id);
    static BreakdownSchema vocabularyKey(const QSet<QString>& metrics, const QSet<QString>& dimensions);
    static BreakdownSchema vocabularyKey(const QStringList& metricList, const QStringList& dimensionList);
    // The vocabulary a report reads under the catalogue's current rules: its metric keys and
    // breakdown dimensions.
    static BreakdownSchema vocabularyKey(const ReportSpec& spec);
    // The version of the scanning rules: ledger rows and coverage stamped with another are stale.
    static constexpr int currentScannerVersion = 3;
    static QString encodeList(const QSet<QString>& values);
    static QSet<QString> decodeList(const std::optional<QString>& text);

    // The scope's row id; a new scope goes to the bottom of the ladder.
    std::int64_t scopeID(const Scope& scope);
    std::optional<LedgerEntry> ledgerEntry(const Scope& scope, const QString& instanceID,
                                           const QString& procDate);
    // Refuses (AnalyticsStoreError) an entry whose processing date is not a canonical day or whose
    // instance id is not App Store Connect's alphabet: those later become raw cache file names.
    void recordLedgerEntry(const LedgerEntry& entry, const Scope& scope);
    // Deletes the ledger rows of catalogue reports whose raw file left the cache folder.
    int pruneLedger(const DataPath& cacheDir);
    // Whether an instance id can name a raw cache file: [A-Za-z0-9-]+.
    static bool isInstanceID(const QString& text);

    // ---- the precedence ladder ----

    QList<Scope> ladder();
    // True when the arrangement moved a scope (adding new ones alone is no move).
    bool arrangeLadder(const QList<Scope>& seen, const QString& ongoingRequestID,
                       const QStringList& snapshotOrder);

    // ---- writing ----

    QList<Withdrawal> apply(const AnalyticsSelection& selection, const Scope& scope,
                            const InstanceFacts& instance);
    void storeBaselineDays(const QSet<QString>& days);
    void storeBaseline(const Baseline& baseline, const QString& report);

    // ---- withdrawals, fallbacks and the stored state ----

    Fallbacks withdrawalFallbacks(const Scope& scope, const QList<Withdrawal>& withdrawals);
    QStringList claimedDates(const QString& report);
    // The totals and the coverage of the dates; their cells come from storedCells, for the dates
    // a caller needs them of.
    StoredState storedState(const QString& report, const QSet<QString>& dates);
    BreakdownFile::Rows storedCells(const QString& report, const QSet<QString>& dates);
    QList<CoveringInstance> coveringInstances(const QString& report, const QSet<QString>& dates);
    // "<proc date>__<instance id>" of every ledger row of the report.
    QSet<QString> instanceKeys(const QString& report);
    bool hasRecords(const QString& report);

    // ---- replay ----

    // The covered days derived under other rules than the catalogue's current ones (vocabulary,
    // calculation version, scanner version 3). With `reports`, every covered day of those reports
    // counts as stale (an empty set gives none); reports outside the catalogue are never returned.
    ReplayTargets replayTargets(const std::optional<QSet<QString>>& reports = std::nullopt);

    struct Attribution {
        int filled = 0;
        int recovered = 0;
        int ambiguous = 0;
        int unresolved = 0;
    };
    // What the cache pass reads from one app's raw report cache. The cache's layout and scanner
    // belong to the sync layer, which supplies them: the instance files of one report, and the days
    // one file's metrics cover (none when it cannot be read).
    struct CachedFile {
        QString procDate;
        QString instanceID;
        QString path;
    };
    struct RawCache {
        std::function<QList<CachedFile>(const QString& reportName)> files;
        std::function<std::optional<QSet<QString>>(const QString& path, const QString& reportName)> days;
    };
    // A covered day that names no source: ids of its report, day and scope, its date, report name.
    struct UnattributedDay {
        std::int64_t report = 0, day = 0, scope = 0;
        QString date;
        QString reportName;
    };
    // Gives covered days that name no source the ledger instance with the latest processing date
    // covering them (a tie of two such instances is left alone, counted ambiguous), and clears
    // their versions so they become replay targets. Days the ledger does not know go to the cache
    // pass when a cache is given. Only NULL sources are ever filled. Runs inside the caller's write
    // transaction.
    Attribution attributeCoverage(const std::optional<RawCache>& cache = std::nullopt);
    // The cache pass: a day whose totals name one processing date, matched by exactly one cached
    // file of that date that covers the day and that no other scope claims, gets that date (its
    // winner stays unknown); every other day counts unresolved.
    void recoverAttribution(const QList<UnattributedDay>& days, const RawCache& cache, Attribution& counts);

    // ---- reads ----

    QSet<QString> baselineDays();
    DailyTotals dailyTotals(const QString& report);
    // Those of several reports, by name; a report the store does not know has no entry.
    std::map<QString, DailyTotals> dailyTotals(const QStringList& reports);
    std::map<QString, QSet<QString>> coveredDatesByRequest(const QSet<QString>& reports,
                                                           const QSet<QString>& dayReports);
    BreakdownResult breakdown(const QString& report, const std::optional<QString>& from,
                              const std::optional<QString>& through,
                              const std::optional<QSet<QString>>& metrics,
                              const std::optional<BreakdownDimension>& dimension);
    // The same read for one dimension and a non-empty set of metrics, each day's cells summed over
    // the metrics and kept under the first metric key in text order: a day has an entry for the
    // dimension exactly when one of the metrics has, so coverage, latest readings and per-day totals
    // read the same, from a fraction of the rows. Summed over interned ids, not texts.
    BreakdownResult summedBreakdown(const QString& report, const std::optional<QString>& from,
                                    const std::optional<QString>& through, const QSet<QString>& metrics,
                                    BreakdownDimension dimension);
    // What the readers of the other programs ask: whether the report has any coverage (analytics or
    // baseline), and its first and last such day (baseline days only when they had rows).
    bool hasData(const QString& report) { return hasRecords(report); }
    std::optional<Extent> extent(const QString& report);
    // The report's breakdown as a file (its schemas by day), the way every program reads one; nothing
    // when the store has no data for the report. `summed` as summedBreakdown (when metrics and a
    // dimension are given).
    // What one read of a report's cells selects: `summed` as summedBreakdown (when metrics and a
    // dimension are given).
    struct BreakdownSelection {
        std::optional<QSet<QString>> metrics;
        std::optional<BreakdownDimension> dimension;
        bool summed = false;
        // With metrics and a dimension: the cells go into this table instead, laid out as
        // DailySplits::of gives it for the file of this selection (a day without a schema holds
        // only these cells, so it counts as covered), each metric's cells added in the metrics' text
        // order; the selection's own file stays empty. Taken from the cells' ids, each metric and
        // dimension a table takes read once for all the tables of a read along the cells' key, with
        // no map of them built.
        DailySplits* table = nullptr;
    };
    // breakdownFile for each selection, in order, over one range: the days, totals and schemas are
    // read once for all of them. Empty when the store has no data for the report.
    std::vector<BreakdownFile> breakdownFiles(const QString& report, const std::optional<QString>& from,
                                              const std::optional<QString>& through,
                                              const std::vector<BreakdownSelection>& selections);
    std::optional<BreakdownFile> breakdownFile(const QString& report, const std::optional<QString>& from,
                                               const std::optional<QString>& through,
                                               const std::optional<QSet<QString>>& metrics,
                                               const std::optional<BreakdownDimension>& dimension,
                                               bool summed);
    // The dimensions the report's rows (analytics or baseline) were recorded with, sorted.
    QStringList recordedDimensions(const QString& report);

    // ---- breakdown summaries (BreakdownSummaries reads and makes them) ----

    // Whether the file holds the summaries' tables: a reader of a version 3 file reads without them.
    bool hasSummaries() const { return m_hasSummaries; }
    std::optional<std::int64_t> reportRowID(const QString& report) { return reportID(report); }
    // "?, ?, ?" for `count` values; "NULL" for none, which matches nothing inside IN (...).
    static QString placeholders(qsizetype count);

private:
    SQLiteStatement prepareAttributionUpdate();
    // The sequence of a scope that has none: it loses to every ranked scope.
    static constexpr std::int64_t lowestPrecedence = std::numeric_limits<std::int64_t>::max();
    BreakdownResult readBreakdown(const QString& report, const std::optional<QString>& from,
                                  const std::optional<QString>& through,
                                  const std::optional<QSet<QString>>& metrics,
                                  const std::optional<BreakdownDimension>& dimension, bool summed);
    // The cells of the table selections, after the days and schemas of `result` have been read.
    void fillTables(const std::vector<BreakdownSelection>& selections, std::int64_t report,
                    const std::optional<QString>& from, const std::optional<QString>& through,
                    const BreakdownResult& result, const QSet<QString>& baselineRowDays);
    std::vector<BreakdownResult> readBreakdowns(const QString& report, const std::optional<QString>& from,
                                                const std::optional<QString>& through,
                                                const std::vector<BreakdownSelection>& selections);
    std::optional<std::int64_t> reportID(const QString& report);
    QSet<BreakdownDimension> recordedDimensions(std::int64_t report);
    std::optional<std::int64_t> scopeRowID(const Scope& scope);
    std::optional<std::int64_t> scopeSequence(std::int64_t scopeID);
    // The id of the row `select` finds with `values`, else of the row `insert` adds with them.
    std::int64_t findOrInsert(const QString& select, const QString& insert,
                              const QList<SQLiteBinding>& values);
    // Runs `insert` and answers the new row's id.
    std::int64_t insertRow(const QString& insert, const QList<SQLiteBinding>& values);

    SQLiteDatabase m_database;
    bool m_hasSummaries = true;
    // Per lookup table (the vocabulary table last): value -> row id.
    std::array<QHash<QString, std::int64_t>, 6> m_interned;
};

}  // namespace orv
