/*
 * Answers breakdown queries from the analytics database of a cache directory, holding connections
 * open between calls and remembering whole summed histories in memory. The reads go through
 * withStore, which checks that the path still names the file the connection has open and runs the
 * caller's body inside one read transaction. A remembered history is valid for one data version of
 * one connection and is dropped when either changes. Its memory is charged to a CacheBudget that
 * may be shared, so map and budget have to be kept in step on every removal.
 */
#include "Services/Analytics/BreakdownKeeper.h"

#include <sys/stat.h>

#include <QFile>
#include <algorithm>

#include "Services/Analytics/BreakdownSource.h"
#include "Services/Database/BreakdownSummaries.h"
#include "Services/Database/SQLiteStatement.h"
#include "Services/Database/StoreTransaction.h"
#include "platform/AppLog.h"
#include "utils/Error.h"

namespace orv {

namespace {

// Device and inode together tell one file from another under the same path; absent when stat
// fails, as for a missing file.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

// What a kept history takes in memory, roughly: its days, cells and texts.
qint64 bytesOf(const SummedBreakdown& breakdown) {
    // Capacities are used instead of sizes because the reserved room is held too.
    qint64 bytes = qint64(sizeof(SummedBreakdown)) +
                   qint64(breakdown.days.capacity() * sizeof(SummedBreakdown::Day)) +
                   qint64(breakdown.cells.capacity() * sizeof(SummedBreakdown::Cell)) +
                   2 * qint64(breakdown.dates.capacity());
    // QString takes two bytes per character, so a category of 10 characters adds 2 * (32 + 20) =
    // 104 bytes.
    for (const QString& category : breakdown.categories) bytes += 2 * (32 + 2 * qint64(category.size()));
    return bytes;
}

}  // namespace

struct BreakdownKeeper::Database {
    struct Entry {
        Kept kept;
        CacheBudget::Ticket ticket = CacheBudget::none;
    };
    std::unique_ptr<AnalyticsStore> store;
    dev_t device = 0;
    ino_t inode = 0;
    // SQLite's data_version means something only when compared on the same connection, so it lives
    // and dies with the store. It is absent until the first read.
    std::optional<std::int64_t> version;
    std::map<QString, Entry> kept;
    std::uint64_t lastUse = 0;
};

// Without a budget the keeper makes its own. Members initialise in declaration order, so
// m_ownBudget has to be declared before m_budget. At least one connection is allowed: with 0, the
// eviction loop in withStore would go on to an empty map and dereference its end.
BreakdownKeeper::BreakdownKeeper(CacheBudget* budget, int connections)
    : m_ownBudget(budget ? nullptr : std::make_unique<CacheBudget>(defaultBudget)),
      m_budget(budget ? budget : m_ownBudget.get()),
      m_connections(std::max(1, connections)) {}

// A budget passed in can outlive the keeper, and the callbacks given to it capture this keeper, so
// every ticket is handed back here.
BreakdownKeeper::~BreakdownKeeper() {
    while (!m_databases.empty()) forget(m_databases.begin()->first);
}

int BreakdownKeeper::size() const {
    int kept = 0;
    for (const auto& [path, database] : m_databases) kept += int(database->kept.size());
    return kept;
}

// The key may be a reference into the very map entry being erased, as in withStore's clearing
// loop, so it must not be used after the erase. The ticket is copied out first for the same
// reason.
void BreakdownKeeper::dropKept(Database& database, const QString& key) {
    const auto entry = database.kept.find(key);
    if (entry == database.kept.end()) return;
    const CacheBudget::Ticket ticket = entry->second.ticket;
    database.kept.erase(entry);
    m_budget->release(ticket);
}

// The path may likewise refer to the map's own key and is not used after the erase. Unknown paths
// are ignored, so callers need not check first.
void BreakdownKeeper::forget(const QString& path) {
    const auto found = m_databases.find(path);
    if (found == m_databases.end()) return;
    // Taken out of the map before the tickets are released, so a budget callback looking up this
    // path finds nothing and cannot change the map the loop below walks. The connection closes
    // when this pointer goes out of scope.
    std::unique_ptr<Database> database = std::move(found->second);
    m_databases.erase(found);
    for (const auto& [key, entry] : database->kept) m_budget->release(entry.ticket);
}

// Runs the body on a current connection within one snapshot. The result is absent when the file is
// missing, replaced during the read or fails to read, when the body itself returns nothing, or
// when `open` is false and no current connection exists.
template <typename T, typename Body>
std::optional<T> BreakdownKeeper::withStore(const DataPath& cacheDir, bool open, Body&& body) {
    const DataPath file = cacheDir.child(QLatin1String(BreakdownSource::databaseFileName));
    const QString path = file.path();
    const auto identity = fileIdentity(path);
    if (!identity) {
        forget(path);
        return std::nullopt;
    }
    try {
        auto found = m_databases.find(path);
        if (found == m_databases.end() || found->second->device != identity->first ||
            found->second->inode != identity->second) {
            // Comes before the test of `open`, so a connection to a replaced file is dropped even
            // by a call that may not open a new one. It also invalidates `found`, which is set
            // again after the insertion.
            forget(path);
            if (!open) return std::nullopt;
            // With a limit of 2 and two files open, the one with the lower lastUse is closed,
            // which leaves room for the new one.
            while (int(m_databases.size()) >= m_connections) {
                const auto oldest = std::min_element(
                    m_databases.begin(), m_databases.end(),
                    [](const auto& a, const auto& b) { return a.second->lastUse < b.second->lastUse; });
                forget(oldest->first);
            }
            // Filled completely before it enters the map, so a store that throws on opening leaves
            // no half-made entry behind.
            auto database = std::make_unique<Database>();
            database->store = std::make_unique<AnalyticsStore>(file, true);
            database->device = identity->first;
            database->inode = identity->second;
            found = m_databases.emplace(path, std::move(database)).first;
        }
        Database& database = *found->second;
        database.lastUse = ++m_uses;
        AnalyticsStore& store = *database.store;
        std::optional<T> value;
        {
            // Version check and body share this transaction, so what the body reads and keeps
            // belongs to the version recorded for it.
            StoreTransaction transaction(store, StoreTransaction::deferred());
            // The first read takes the snapshot; the data version is then that snapshot's.
            SQLiteStatement schema =
                store.database().prepare(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
            schema.step();
            schema.finalize();
            SQLiteStatement versionRead = store.database().prepare(QStringLiteral("PRAGMA data_version"));
            const std::optional<std::int64_t> version =
                versionRead.step() ? versionRead.integer(0) : std::nullopt;
            versionRead.finalize();
            // Another connection's commit changes the version and empties the kept histories. A
            // version that could not be read counts as changed too.
            if (!version || version != database.version) {
                while (!database.kept.empty()) dropKept(database, database.kept.begin()->first);
                database.version = version;
            }
            value = body(database);
            transaction.commit();
        }
        // The connection stays open between calls: its page cache need not.
        store.database().exec(QStringLiteral("PRAGMA shrink_memory"));
        // A file replaced while it was read may not be the one the connection has open.
        if (fileIdentity(path) != identity) {
            forget(path);
            return std::nullopt;
        }
        // Reached also when the body returned nothing, since the file itself was read without an
        // error.
        BreakdownSource::noteReadable(path);
        return value;
    } catch (const std::exception& error) {
        ORV_LOG(QStringLiteral("BreakdownKeeper: %1 not read: %2")
                    .arg(QLatin1String(BreakdownSource::databaseFileName), qsw::describe(error)));
        // The connection is given up after any failure, so the next call that may open starts with
        // a fresh one.
        forget(path);
        return std::nullopt;
    }
}

// With `fill` false this only looks up: it neither opens a connection nor reads a history, but a
// stale connection or outdated entries are still dropped on the way.
std::optional<BreakdownKeeper::Kept> BreakdownKeeper::read(const DataPath& cacheDir, const QString& report,
                                                           const QStringList& metrics,
                                                           BreakdownDimension dimension, bool fill) {
    const QStringList keys = BreakdownFile::distinctSorted(metrics);
    // Built from the normalised metrics, so asking for the same metrics in another order finds the
    // same entry.
    const QString key =
        report + QLatin1Char('\n') + keys.join(QLatin1Char(',')) + QLatin1Char('\n') + dimension.rawValue();
    const QString path = cacheDir.child(QLatin1String(BreakdownSource::databaseFileName)).path();
    return withStore<Kept>(cacheDir, fill, [&](Database& database) -> std::optional<Kept> {
        if (const auto kept = database.kept.find(key); kept != database.kept.end()) {
            m_budget->touch(kept->second.ticket);
            return kept->second.kept;
        }
        if (!fill) return std::nullopt;
        AnalyticsStore& store = *database.store;
        Kept kept;
        // No day bounds are given, so the entry covers the report's whole history. When the store
        // has none, the null breakdown is kept as well and the question is not asked again for
        // this version.
        if (const auto whole = store.breakdownFile(report, std::nullopt, std::nullopt,
                                                   QSet<QString>(keys.begin(), keys.end()), dimension, true))
            kept.breakdown =
                std::make_shared<const SummedBreakdown>(SummedBreakdown::of(*whole, dimension, keys));
        kept.extent = store.extent(report);
        const qint64 bytes = kept.breakdown ? bytesOf(*kept.breakdown) : qint64(sizeof(Kept));
        // Charged before it is put in, so the budget's room is made among the others.
        const CacheBudget::Ticket ticket = m_budget->charge(bytes, [this, path, key] {
            if (const auto found = m_databases.find(path); found != m_databases.end())
                found->second->kept.erase(key);
        });
        // When the budget grants no ticket the history is still returned, only not kept, and the
        // next call reads it again.
        if (ticket != CacheBudget::none) database.kept.emplace(key, Database::Entry{kept, ticket});
        return kept;
    });
}

// The outer optional is absent when the file could not be read, the inner one when the store has
// no extent for the report.
std::optional<std::optional<AnalyticsStore::Extent>> BreakdownKeeper::extent(const DataPath& cacheDir,
                                                                             const QString& report) {
    using Extent = std::optional<AnalyticsStore::Extent>;
    return withStore<Extent>(cacheDir, true, [&](Database& database) {
        return std::optional<Extent>(database.store->extent(report));
    });
}

// Works out totals for a range from month sums, reading single stretches of days through a
// callback where needed. Its result is not kept, so each call computes it again.
std::optional<BreakdownKeeper::Outcome> BreakdownKeeper::summed(
    const BreakdownTotals::Inputs& inputs, const SalesMetricsFile::Days& sales,
    const BreakdownTotals::Metric& metric, BreakdownDimension dimension, const QString& from,
    const QString& through, BreakdownTotals::Days days, const SalesMonthSums* sums) {
    const QStringList keys = BreakdownFile::distinctSorted(metric.keys);
    return withStore<Outcome>(inputs.cacheDir, true, [&](Database& database) -> std::optional<Outcome> {
        AnalyticsStore& store = *database.store;
        // Without data for the report there are no month sums to use, so the totals are worked out
        // with a null summary and the extent alone.
        if (!store.hasData(metric.report))
            return BreakdownTotals::totals(inputs, sales, metric, dimension, from, through, nullptr,
                                           store.extent(metric.report), days, sums);
        // Both end months are included whole: a range from mid January to early March asks for
        // January, February and March.
        auto months = BreakdownSummaries::months(store, metric.report, {keys, dimension},
                                                 BreakdownSummaries::monthOf(from),
                                                 BreakdownSummaries::monthOf(through));
        if (!months) return std::nullopt;
        const QSet<QString> metrics(keys.begin(), keys.end());
        // The callback holds references to the store and to locals of this body, so the summary
        // must not outlive the call; used here, it reads from the same snapshot as the month sums.
        BreakdownTotals::Summary summary{
            std::move(*months), store.recordedDimensions(metric.report), store.extent(metric.report),
            [&](const QString& a, const QString& b) -> std::optional<SummedBreakdown> {
                const auto file = store.breakdownFile(metric.report, a, b, metrics, dimension, true);
                if (!file) return std::nullopt;
                return SummedBreakdown::of(*file, dimension, keys);
            }};
        return BreakdownTotals::totals(inputs, sales, metric, dimension, from, through, summary, days, sums);
    });
}

}  // namespace orv
