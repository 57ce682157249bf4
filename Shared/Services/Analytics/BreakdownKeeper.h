#pragma once
// Stored breakdowns read by a reader that answers many of them (the MCP server), for all its apps.
//
// A range is first answered from the database's breakdown summaries (summed()): a few rows per month
// instead of every stored day's cells, on one snapshot. Where they cannot give the answer (a listed
// range, values that are not whole numbers) the whole history of a report's breakdown for one
// dimension and set of metrics can be read once and kept (read()), summed (SummedBreakdown), with the
// store's extent of the report, while the database is unchanged.
//
// One read-only connection per app is kept open, at most `connections` of them (the least recently
// used closed first, with what was kept from it). SQLite's data version changes when another
// connection (the agent) commits, and the file's device and inode change when the file is set aside
// and made anew: either drops what was kept from it. Every read starts a read transaction on that
// connection, so what it answers is one snapshot of the database.
//
// Kept histories are charged to a CacheBudget (by default one of its own): the least recently used,
// of any app, go first. A database that cannot be read (missing, busy, damaged, a newer version)
// answers nothing and keeps nothing: the caller then reads the ordinary way, which says why. Used on
// one thread.
#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "Catalog/BreakdownDimension.h"
#include "Model/Metrics/SummedBreakdown.h"
#include "Services/Analytics/BreakdownTotals.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Storage/CacheBudget.h"
#include "Services/Storage/DataPath.h"

namespace orv {

class BreakdownKeeper {
public:
    static constexpr int defaultConnections = 8;
    static constexpr qint64 defaultBudget = 64LL << 20;
    // `budget` null: one of the keeper's own of defaultBudget bytes. It must outlive the keeper.
    explicit BreakdownKeeper(CacheBudget* budget = nullptr, int connections = defaultConnections);
    ~BreakdownKeeper();
    BreakdownKeeper(const BreakdownKeeper&) = delete;
    BreakdownKeeper& operator=(const BreakdownKeeper&) = delete;

    struct Kept {
        // Null when the store has no data for the report.
        std::shared_ptr<const SummedBreakdown> breakdown;
        std::optional<AnalyticsStore::Extent> extent;
    };
    using Outcome = std::variant<BreakdownTotals::Result, BreakdownTotals::Unavailable>;

    // The breakdown of the app whose instance cache folder is `cacheDir`. With `fill` false, only one
    // already kept and still current is answered (nothing is read for a new one).
    std::optional<Kept> read(const DataPath& cacheDir, const QString& report, const QStringList& metrics,
                             BreakdownDimension dimension, bool fill = true);

    // BreakdownTotals' answer for `inputs.cacheDir` from the database's summaries (and the sales
    // file's month sums, `sums`, as BreakdownTotals takes them); nothing when they cannot give it or
    // the database cannot be read.
    std::optional<Outcome> summed(const BreakdownTotals::Inputs& inputs, const SalesMetricsFile::Days& sales,
                                  const BreakdownTotals::Metric& metric, BreakdownDimension dimension,
                                  const QString& from, const QString& through, BreakdownTotals::Days days,
                                  const SalesMonthSums* sums = nullptr);

    // The store's extent of the report on the app's connection (absent for a report without days);
    // nothing when the database cannot be read.
    std::optional<std::optional<AnalyticsStore::Extent>> extent(const DataPath& cacheDir,
                                                                const QString& report);

    // How many breakdowns are kept now, and how many connections are open.
    int size() const;
    int connections() const { return int(m_databases.size()); }

private:
    struct Database;
    // Runs `body(database)` on the app's connection (opened when `open`) inside a read transaction,
    // after dropping what was kept from an earlier snapshot; nothing (logged, the connection closed)
    // when the database cannot be read or was replaced meanwhile, or when `body` answers nothing.
    template <typename T, typename Body>
    std::optional<T> withStore(const DataPath& cacheDir, bool open, Body&& body);
    void forget(const QString& path);
    void dropKept(Database& database, const QString& key);

    std::unique_ptr<CacheBudget> m_ownBudget;
    CacheBudget* m_budget;
    int m_connections;
    std::uint64_t m_uses = 0;
    std::map<QString, std::unique_ptr<Database>> m_databases;
};

}  // namespace orv
