#include "Services/Analytics/BreakdownKeeper.h"

#include <sys/stat.h>

#include <QFile>
#include <algorithm>

#include "Services/Analytics/BreakdownSource.h"
#include "Services/Database/SQLiteStatement.h"
#include "Services/Database/StoreTransaction.h"
#include "platform/AppLog.h"
#include "platform/ProcessMemory.h"
#include "utils/Error.h"

namespace orv {

namespace {

std::optional<std::pair<dev_t, ino_t>> fileIdentity(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

}  // namespace

void BreakdownKeeper::forget(const QString& path) {
    m_databases.erase(path);
    m_order.remove_if([&](const auto& entry) { return entry.first == path; });
}

void BreakdownKeeper::touch(const QString& path, const QString& key) {
    m_order.remove_if([&](const auto& entry) { return entry.first == path && entry.second == key; });
    m_order.emplace_back(path, key);
    while (int(m_order.size()) > m_capacity) {
        const auto [oldPath, oldKey] = m_order.front();
        m_order.pop_front();
        if (auto database = m_databases.find(oldPath); database != m_databases.end())
            database->second.kept.erase(oldKey);
    }
}

std::optional<BreakdownKeeper::Kept> BreakdownKeeper::read(const DataPath& cacheDir, const QString& report,
                                                           const QStringList& metrics,
                                                           BreakdownDimension dimension, bool fill) {
    const DataPath file = cacheDir.child(QLatin1String(BreakdownSource::databaseFileName));
    const QString path = file.path();
    const auto identity = fileIdentity(path);
    if (!identity) {
        forget(path);
        return std::nullopt;
    }
    const QStringList keys = BreakdownFile::distinctSorted(metrics);
    const QString key =
        report + QLatin1Char('\n') + keys.join(QLatin1Char(',')) + QLatin1Char('\n') + dimension.rawValue();
    try {
        Database& database = m_databases[path];
        if (!database.store || database.device != identity->first || database.inode != identity->second) {
            if (!fill) {
                forget(path);
                return std::nullopt;
            }
            database = Database{};
            database.store = std::make_unique<AnalyticsStore>(file, true);
            database.device = identity->first;
            database.inode = identity->second;
        }
        AnalyticsStore& store = *database.store;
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
        if (!version || version != database.version) {
            database.kept.clear();
            m_order.remove_if([&](const auto& entry) { return entry.first == path; });
            database.version = version;
        }
        if (const auto kept = database.kept.find(key); kept != database.kept.end()) {
            transaction.commit();
            BreakdownSource::noteReadable(path);
            touch(path, key);
            return kept->second;
        }
        if (!fill) {
            transaction.commit();
            return std::nullopt;
        }
        Kept kept;
        if (const auto whole =
                BreakdownSource::readBreakdown(store, report, std::nullopt, std::nullopt,
                                               QSet<QString>(keys.begin(), keys.end()), dimension, true))
            kept.breakdown =
                std::make_shared<const SummedBreakdown>(SummedBreakdown::of(*whole, dimension, keys));
        kept.extent = store.extent(report);
        transaction.commit();
        // The connection stays open between calls: its page cache need not.
        store.database().exec(QStringLiteral("PRAGMA shrink_memory"));
        // A file replaced while it was read may not be the one the connection has open.
        if (fileIdentity(path) != identity) {
            forget(path);
            return std::nullopt;
        }
        BreakdownSource::noteReadable(path);
        database.kept.emplace(key, kept);
        touch(path, key);
        return kept;
    } catch (const std::exception& error) {
        ORV_LOG(QStringLiteral("BreakdownKeeper: %1 not kept: %2")
                    .arg(QLatin1String(BreakdownSource::databaseFileName), qsw::describe(error)));
        forget(path);
        return std::nullopt;
    }
}

}  // namespace orv
