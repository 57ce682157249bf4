#pragma once
// Stored breakdowns kept across calls by a reader that answers many of them (the MCP server): per
// app, the whole history of a report's breakdown for one dimension and set of metrics, summed
// (SummedBreakdown), with the store's extent of the report, read once and kept while the database
// is unchanged. Years of a territory split are hundreds of thousands of cells, which take longer to
// read than a whole tool call may.
//
// The database is watched through one read-only connection per app kept open: SQLite's data version
// changes when another connection (the agent) commits, and the file's device and inode change when
// the file is set aside and made anew. Every read starts a read transaction on that connection, so
// what it answers is one snapshot of the database.
//
// A database that cannot be read (missing, busy, damaged, a newer version) answers nothing and keeps
// nothing: the caller then reads the ordinary way, which says why. At most `capacity` breakdowns are
// kept in all, the least recently used dropped first. Used on one thread.
#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <list>
#include <map>
#include <memory>
#include <optional>

#include "Catalog/BreakdownDimension.h"
#include "Services/Analytics/SummedBreakdown.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Storage/DataPath.h"

namespace orv {

class BreakdownKeeper {
public:
    static constexpr int defaultCapacity = 8;
    explicit BreakdownKeeper(int capacity = defaultCapacity) : m_capacity(capacity) {}

    struct Kept {
        // Null when the store has no data for the report.
        std::shared_ptr<const SummedBreakdown> breakdown;
        std::optional<AnalyticsStore::Extent> extent;
    };

    // The breakdown of the app whose instance cache folder is `cacheDir`. With `fill` false, only one
    // already kept and still current is answered (nothing is read for a new one).
    std::optional<Kept> read(const DataPath& cacheDir, const QString& report, const QStringList& metrics,
                             BreakdownDimension dimension, bool fill = true);

    // How many breakdowns are kept now.
    int size() const { return int(m_order.size()); }

private:
    struct Database {
        std::unique_ptr<AnalyticsStore> store;
        dev_t device = 0;
        ino_t inode = 0;
        std::optional<std::int64_t> version;
        std::map<QString, Kept> kept;
    };
    void forget(const QString& path);
    void touch(const QString& path, const QString& key);

    int m_capacity;
    std::map<QString, Database> m_databases;
    // (database path, breakdown key), the most recently used last.
    std::list<std::pair<QString, QString>> m_order;
};

}  // namespace orv
