/*
 * Builds a new analytics.sqlite from the retained report history and moves it into place only once
 * it checks out. The import fills a staging database in one transaction, compares it with the
 * history resolved independently in memory, and then logs a comparison with the raw cache. The
 * order matters: the commit comes before the comparison, the checkpoint and close come before the
 * move, and the move is the last step that can fail. Any exception after the staging name is
 * chosen removes the staging files and leaves the target name free, so a later run can start over.
 */
#include "Services/Sync/AnalyticsMigration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "Catalog/ReportSpec.h"
#include "Services/Database/StoreTransaction.h"
#include "Services/Sync/AnalyticsRehearsal.h"
#include "platform/AppLog.h"
#include "utils/Error.h"
#include "utils/ListExtras.h"

namespace orv {

namespace {

// Caps the findings one rehearsal collects, so a wholly different store cannot build an endless
// list; the first finding alone already fails the import.
constexpr int maxFindings = 40;

// Sorted because a QSet has no stable iteration order; the same set would otherwise read
// differently from one log message to the next.
QString joined(const QSet<QString>& values) {
    return qsw::sortedList(values).join(QLatin1Char('/'));
}

QSet<QString> rawValues(const QSet<BreakdownDimension>& dimensions) {
    QSet<QString> names;
    for (const BreakdownDimension dimension : dimensions) names.insert(dimension.rawValue());
    return names;
}

// Expects iteration to yield pairs, as std::map does; a QMap iterates over values and would not
// compile here.
template <typename Map>
QSet<QString> keysOf(const Map& map) {
    QSet<QString> keys;
    for (const auto& entry : map) keys.insert(entry.first);
    return keys;
}

// Expects the caller to hold an open transaction, so that a failure halfway leaves none of the
// history in the store.
void importHistory(const QList<ReportHistory::Entry>& ladder, const ReportHistory& history,
                   AnalyticsStore& store) {
    // Each scope's position in the ladder is written before any result is applied, so the whole
    // order is on record by the time the second loop hands over the figures.
    for (qsizetype i = 0; i < ladder.size(); ++i) {
        const auto& entry = ladder[i];
        const std::int64_t id =
            store.scopeID({entry.requestID, entry.accessType, entry.reportID, entry.reportName});
        store.database()
            .prepare(QStringLiteral("UPDATE scope SET sequence = ? WHERE id = ?"))
            .run({std::int64_t(i), id});
    }
    for (const auto& entry : ladder) {
        AnalyticsStore::InstanceFacts facts;
        facts.vocabularies = entry.schemas;
        // A day with figures but no recorded vocabulary is passed on explicitly as unstamped. With
        // metrics for the 1st and 2nd and a schema for the 1st only, the 2nd is unstamped;
        // rehearse() later compares these sets, so losing the distinction would fail the import.
        for (const auto& day : entry.selection.metrics)
            if (!entry.schemas.count(day.first)) facts.unstamped.insert(day.first);
        store.apply(entry.selection, {entry.requestID, entry.accessType, entry.reportID, entry.reportName},
                    facts);
    }
    store.storeBaselineDays(history.baselineDays);
    for (const auto& [report, carried] : history.baseline)
        store.storeBaseline({carried.metrics, carried.rows, carried.dimensions, carried.schemas}, report);
}

// Empty means that no known report claims a single date; rows stored under a name missing from the
// report catalog would not count.
bool isEmpty(AnalyticsStore& store) {
    for (const ReportSpec& spec : ReportSpec::all())
        if (!store.claimedDates(spec.name).isEmpty()) return false;
    return true;
}

// The guard against activating an empty database trips only when the history really carried
// something: an entry with dates, or a baseline with figures or rows.
bool carriesData(const ReportHistory& history) {
    for (const auto& entry : history.entries)
        if (!entry.selection.metrics.empty()) return true;
    for (const auto& [report, carried] : history.baseline)
        if (!carried.metrics.empty() || !carried.rows.empty()) return true;
    return false;
}

// Advisory only: disagreements and exceptions are logged and the import goes on, because raw files
// may be gone for dates the history still carries. What decides the import is rehearse(), not this
// check.
void verifyAgainstRaw(AnalyticsStore& store, const DataPath& cacheDir) {
    try {
        const auto verification =
            AnalyticsRehearsal::verify(store, cacheDir, true, QDateTime::currentDateTimeUtc());
        ORV_LOG(QStringLiteral("AnalyticsMigration: raw-cache verify — ") + verification.summary());
        for (const auto& disagreement : verification.disagreements)
            ORV_LOG(QStringLiteral("AnalyticsMigration: raw-cache verify — ") + disagreement.report +
                    QStringLiteral(": ") + disagreement.detail);
    } catch (const std::exception& error) {
        ORV_LOG(QStringLiteral("AnalyticsMigration: raw-cache verify could not run: ") +
                qsw::describe(error));
    }
}

// Expects the staging database to be closed. A log file that still holds bytes means committed
// pages are not in the main file yet, so moving that file alone would drop them; a log of zero
// bytes is fine.
void install(const QString& staging, const QString& target) {
    const QFileInfo wal(staging + QStringLiteral("-wal"));
    if (wal.exists()) {
        const qint64 size = wal.size();
        if (size != 0) throw AnalyticsMigration::Failure::stagingNotCheckpointed(wal.fileName(), size);
    }
    // SQLite pairs a log with a database by file name, so a leftover log beside the target could
    // be replayed into the new file. It has to go before the rename.
    for (const QString& side : AnalyticsStore::sidecarFiles(target)) QFile::remove(side);
    // Both names lie in the same folder, so the rename stays on one file system and the target
    // appears whole or not at all.
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0)
        throw Error(QStringLiteral("The imported database couldn’t be moved into place."), errno);
    // The staging file's emptied log and shared memory, kept by its writer, belong to no file now.
    for (const QString& side : AnalyticsStore::sidecarFiles(staging)) QFile::remove(side);
}

}  // namespace

AnalyticsMigration::Failure AnalyticsMigration::Failure::verificationFailed(const QString& report,
                                                                            const QString& detail) {
    return Failure(Kind::verificationFailed, QStringLiteral("analytics.sqlite import did not reproduce ") +
                                                 report + QStringLiteral(": ") + detail);
}

AnalyticsMigration::Failure AnalyticsMigration::Failure::stagingNotCheckpointed(const QString& fileName,
                                                                                qint64 bytes) {
    return Failure(
        Kind::stagingNotCheckpointed,
        QStringLiteral("staging %1 still holds %2 byte(s) after a TRUNCATE checkpoint; moving the database "
                       "alone would lose them")
            .arg(fileName)
            .arg(bytes));
}

AnalyticsMigration::Failure AnalyticsMigration::Failure::gzipMigrationIncomplete() {
    return Failure(Kind::gzipMigrationIncomplete,
                   QStringLiteral("the gzip cache migration has not finished; the import "
                                  "would verify against a half-converted cache"));
}

AnalyticsMigration::Failure AnalyticsMigration::Failure::importedNothingFromANonEmptyCache() {
    return Failure(
        Kind::importedNothingFromANonEmptyCache,
        QStringLiteral("the retained history carried dates the import did not produce; refusing to activate "
                       "an empty database over real data"));
}

bool AnalyticsMigration::run(const DataPath& cacheDir, const std::optional<QString>& breakdownsRoot,
                             const std::optional<AppMetricsFile>& previous, bool gzipMigrationComplete) {
    const DataPath target = cacheDir.child(QStringLiteral("analytics.sqlite"));
    // An existing database ends the run before any other condition is looked at, so an app already
    // imported returns false even when the gzip flag is unset.
    if (target.exists()) return false;
    if (!gzipMigrationComplete) throw Failure::gzipMigrationIncomplete();
    // Without a stored history, the old metrics file and breakdown folder become its baseline.
    // Nothing has been created yet, so an exception here needs no cleanup.
    std::optional<ReportHistory> loaded = ReportHistory::load(cacheDir.path());
    ReportHistory history;
    if (loaded)
        history = std::move(*loaded);
    else
        history.recordBaseline(previous, breakdownsRoot);

    // The random part keeps a staging file left by an interrupted run from being opened and added
    // to; the fixed prefix is what lets removeStagingFiles() find such leftovers.
    const DataPath stagingFile =
        cacheDir.child(QLatin1String(stagingPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                       QStringLiteral(".sqlite"));
    const QString staging = stagingFile.path();
    try {
        // The same request identifier, or an empty string when there is none, must go to both
        // ladder() and resolve(); otherwise the import and its check could rank the results
        // differently.
        const QString ongoing = previous && previous->requestID ? *previous->requestID : QString();
        {
            // The inner scope ends the store's life before install() moves the file, and the
            // transaction's own scope ends before rehearse() reads back what was committed.
            AnalyticsStore store(stagingFile, false, AnalyticsStore::defaultBusyTimeout);
            {
                StoreTransaction transaction(store, StoreTransaction::immediate());
                importHistory(history.ladder(ongoing), history, store);
                transaction.commit();
            }
            // Any finding aborts the import, but the exception names just the first one.
            const QList<Disagreement> found = rehearse(store, history, ongoing);
            if (!found.isEmpty())
                throw Failure::verificationFailed(found.first().report, found.first().detail);
            // The rehearsal also passes when the store and the resolved history are both empty.
            // This catches that case by asking whether the unresolved history held any figures or
            // rows.
            if (carriesData(history) && isEmpty(store)) throw Failure::importedNothingFromANonEmptyCache();
            verifyAgainstRaw(store, cacheDir);
            // Folds the log into the main file and cuts it to zero bytes, which install() then
            // checks by size rather than relying on this statement having succeeded.
            store.database().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            store.database().close();
        }
        install(staging, target.path());
    } catch (...) {
        // Covers failures of the import, the checks and the move alike; the original exception
        // goes on to the caller unchanged.
        AnalyticsStore::removeStoreFiles(staging);
        throw;
    }
    ORV_LOG(QStringLiteral("AnalyticsMigration: imported %1 retained report result(s) into analytics.sqlite")
                .arg(history.entries.size()));
    return true;
}

// Matches by prefix, so a database's log and shared memory files are removed and counted too: one
// leftover with both gives 3. It must not run during an import, whose live staging file carries
// the same prefix. Files that cannot be deleted are skipped and not counted.
int AnalyticsMigration::removeStagingFiles(const QString& cacheDir) {
    int removed = 0;
    const QDir dir(cacheDir);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(QLatin1String(stagingPrefix)) && QFile::remove(dir.filePath(name))) ++removed;
    return removed;
}

// Compares in both directions, report by report and then for the daily totals over all reports. An
// empty result means that the store reproduces rows, dimensions, vocabularies, unstamped days,
// baseline days and totals.
QList<AnalyticsMigration::Disagreement> AnalyticsMigration::rehearse(AnalyticsStore& store,
                                                                     const ReportHistory& history,
                                                                     const QString& ongoingRequestID) {
    QList<Disagreement> found;
    const auto note = [&](const QString& report, const QString& detail) {
        if (found.size() < maxFindings) found.append({report, detail});
    };
    const ReportHistory::Resolved resolved = history.resolve(ongoingRequestID);
    AnalyticsSelection::Metrics storeTotals;
    const QSet<QString> storeBaselineDays = store.baselineDays();
    // Indexing alone creates an empty entry, so a baseline day without figures still takes part in
    // the totals comparison as a known day.
    for (const QString& day : storeBaselineDays) storeTotals[day];
    for (const ReportSpec& spec : ReportSpec::all()) {
        const AnalyticsStore::BreakdownResult stored =
            store.breakdown(spec.name, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        static const ReportHistory::BreakdownReport none;
        const auto expectedIt = resolved.breakdowns.find(spec.name);
        const ReportHistory::BreakdownReport& expected =
            expectedIt == resolved.breakdowns.end() ? none : expectedIt->second;
        // Reports that define no daily metrics stay out of the totals. The others are merged into
        // one map per day, where a key supplied by two reports keeps the value of the later one.
        if (!spec.dailyMetricKeys.isEmpty())
            for (const auto& [day, values] : stored.totals)
                for (const auto& [key, value] : values) storeTotals[day][key] = value;
        for (const QString& day : qsw::sortedList(keysOf(stored.rows) + keysOf(expected.rows))) {
            // A day without rows may be listed with an empty map on either side.
            static const BreakdownFile::Rows::mapped_type noRows;
            const auto a = stored.rows.find(day);
            const auto b = expected.rows.find(day);
            if ((a == stored.rows.end() ? noRows : a->second) !=
                (b == expected.rows.end() ? noRows : b->second))
                note(spec.name, QStringLiteral("rows differ on ") + day);
        }
        if (stored.dimensions != expected.dimensions)
            note(spec.name,
                 QStringLiteral("dimensions differ: store %1, history %2")
                     .arg(joined(rawValues(stored.dimensions)), joined(rawValues(expected.dimensions))));
        // Stricter than the row check above: a day listed on one side only is a difference here,
        // even if its vocabulary is empty.
        for (const QString& day : qsw::sortedList(keysOf(stored.schemas) + keysOf(expected.schemas))) {
            const auto a = stored.schemas.find(day);
            const auto b = expected.schemas.find(day);
            if (a == stored.schemas.end() || b == expected.schemas.end() || a->second != b->second)
                note(spec.name, QStringLiteral("vocabulary differs on ") + day);
        }
        // The two set differences together give the days found on exactly one side.
        for (const QString& day : qsw::sortedList((stored.unstamped - expected.unstamped) +
                                                  (expected.unstamped - stored.unstamped)))
            note(spec.name, QStringLiteral("unstamped disagrees on ") + day);
    }
    for (const QString& day : qsw::sortedList((storeBaselineDays - history.baselineDays) +
                                              (history.baselineDays - storeBaselineDays)))
        note(QStringLiteral("baseline"), QStringLiteral("collected day disagrees on ") + day);
    for (const QString& day : qsw::sortedList(keysOf(storeTotals) + keysOf(resolved.metrics))) {
        const auto a = storeTotals.find(day);
        const auto b = resolved.metrics.find(day);
        // A missing day is told apart from a differing one, so an empty entry on one side does not
        // match an absent entry on the other.
        if (b == resolved.metrics.end()) {
            note(QStringLiteral("totals"), day + QStringLiteral(" is in the store only"));
        } else if (a == storeTotals.end()) {
            note(QStringLiteral("totals"), day + QStringLiteral(" is absent from the store"));
        } else if (a->second != b->second) {
            QSet<QString> keys;
            // Collects keys that are missing on either side or unequal. For {a: 1, b: 2} against
            // {a: 1, b: 3, c: 4} the finding names b and c.
            for (const QString& key : keysOf(a->second) + keysOf(b->second)) {
                const auto x = a->second.find(key);
                const auto y = b->second.find(key);
                if (x == a->second.end() || y == b->second.end() || x->second != y->second) keys.insert(key);
            }
            note(QStringLiteral("totals"),
                 day + QStringLiteral(" differs for: ") + qsw::sortedList(keys).join(QStringLiteral(", ")));
        }
    }
    return found;
}

}  // namespace orv
