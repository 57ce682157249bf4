/*
 * Keeps each app's insights as one JSON file, with a copy in memory. Lookups try the cache first
 * and then the disk; load() also tells a missing file from an unreadable one, which the changing
 * methods rely on. dismiss() and remove() by ids load the file, edit their own copy and pass it to
 * save(), which updates the cache, writes and announces. Every drop of cached data raises a
 * generation number, by which adopt() refuses a read that began before the drop.
 */
#include "Services/Storage/InsightsStore.h"

#include <QFileInfo>
#include <QSet>

#include "Services/Storage/DataPaths.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/UnreadableFile.h"
#include "platform/AppLog.h"
#include "platform/Error.h"

namespace orv {

namespace {
const QString kFolder = QStringLiteral("insights");
}

InsightsStore::InsightsStore(const DataPaths& paths) : m_dir(paths.entry(kFolder)) {
    try {
        m_dir.makeFolder();
    } catch (const Error&) {
        // Reads find nothing; the agent's writes fail on their own terms.
    }
}

DataPath InsightsStore::fileURL(const QString& appID) const {
    return DataPaths(m_dir.root()).appFile(kFolder, appID, QStringLiteral(".json"));
}

JsonFileRead<InsightsFile> InsightsStore::read(const QString& appID) const {
    return JsonFileRead<InsightsFile>::read(fileURL(appID));
}

std::optional<InsightsFile> InsightsStore::file(const QString& appID) {
    if (const auto it = m_cache.constFind(appID); it != m_cache.constEnd()) return *it;
    // Tested here because fileURL() throws for such an identifier, and this method must answer
    // with nothing instead.
    if (!DataPaths::isAppID(appID)) return std::nullopt;
    auto stored = read(appID).value;
    if (stored) m_cache.insert(appID, *stored);
    return stored;
}

QList<Insight> InsightsStore::insights(const QString& appID) {
    const auto stored = file(appID);
    return stored ? stored->insights : QList<Insight>();
}

void InsightsStore::remove(const QString& appID) {
    m_cache.remove(appID);
    // Raised even when nothing was cached and no file exists, since a worker may be reading the
    // old file at this moment.
    ++m_generation;
    if (!DataPaths::isAppID(appID)) return;
    const DataPath path = fileURL(appID);
    if (!QFileInfo::exists(path.path())) return;
    // Read before deleting: the hook is told what went (nothing readable: an empty list).
    const auto stored = read(appID).value;
    // A failed deletion ends here without the hook, which is told only of insights that went.
    if (!path.removeRecursively()) return;
    if (m_onInsightsRemoved) m_onInsightsRemoved(appID, stored ? stored->insights : QList<Insight>());
}

void InsightsStore::invalidate(const QString& appID) {
    m_cache.remove(appID);
    ++m_generation;
}

void InsightsStore::invalidateAll() {
    m_cache.clear();
    ++m_generation;
}

bool InsightsStore::adopt(const QString& appID, const JsonFileRead<InsightsFile>& read, quint64 generation) {
    // A worker notes generation 4 and starts reading; invalidate() makes it 5, so 4 no longer
    // matches and the result is refused. An app already cached is refused as well: save() does not
    // raise the generation, so the cached file may be newer than the read.
    if (generation != m_generation || m_cache.contains(appID) || !DataPaths::isAppID(appID)) return false;
    if (read.isMissing())
        m_cache.insert(appID, InsightsFile());
    else if (read.value)
        m_cache.insert(appID, *read.value);
    else
        return false;
    return true;
}

InsightsStore::Load InsightsStore::load(const QString& appID) {
    // A missing file answers fresh only once: that load caches an empty file, so the next one
    // returns here as loaded until the entry is dropped.
    if (const auto it = m_cache.constFind(appID); it != m_cache.constEnd()) return {LoadStatus::loaded, *it};
    const QString reference = AppLog::reference(QStringLiteral("app"), appID);
    JsonFileRead<InsightsFile> stored;
    try {
        stored = read(appID);
    } catch (const Error&) {
        // An identifier that names no file has nothing stored and can never be written.
        return {LoadStatus::unreadable, std::nullopt};
    }
    if (stored.isMissing()) {
        m_cache.insert(appID, InsightsFile());
        return {LoadStatus::fresh, InsightsFile()};
    }
    if (stored.isUnreadable()) {
        ORV_LOG(QStringLiteral("InsightsStore: insights for %1 are unreadable; leaving them alone")
                    .arg(reference));
        return {LoadStatus::unreadable, std::nullopt};
    }
    m_cache.insert(appID, *stored.value);
    return {LoadStatus::loaded, stored.value};
}

void InsightsStore::save(const InsightsFile& file, const QString& appID) {
    if (!m_isWriter) {
        ORV_LOG(QStringLiteral("InsightsStore: refusing to write insights from a non-writer process"));
        return;
    }
    const QString reference = AppLog::reference(QStringLiteral("app"), appID);
    try {
        // Resolved before the cache is touched, so an identifier that names no file throws without
        // leaving an entry.
        const DataPath path = fileURL(appID);
        m_cache.insert(appID, file);
        const QByteArray bytes = json::writeDocument(file.toJson(), /*pretty=*/true);
        // Comes before the move below, so a check that throws leaves the unreadable file under its
        // own name.
        path.checkWritable();
        // Asks the disk, because the cache already holds the new file and says nothing of the one
        // about to be replaced.
        if (read(appID).isUnreadable()) {
            const auto movedTo = UnreadableFile::setAside(path);
            if (!movedTo) throw Error(QStringLiteral("The unreadable insights file could not be set aside."));
            ORV_LOG(QStringLiteral("InsightsStore: the unreadable insights file of %1 was set aside as %2")
                        .arg(reference, *movedTo));
        }
        path.write(bytes);
    } catch (const Error& error) {
        ORV_LOG(QStringLiteral("InsightsStore: failed to save insights for %1: %2")
                    .arg(reference, error.description()));
        return;
    }
    if (m_notifications)
        DataStoreChanges::announce(*m_notifications, &DataStoreChanges::insightsChanged, appID);
}

QStringList InsightsStore::dismiss(const QStringList& ids, const QString& appID, const QDateTime& at) {
    Load loaded = load(appID);
    if (!loaded.file) return {};
    // This is a separate copy: the cache keeps the old state until save() replaces it, and is left
    // alone when no insight changed.
    InsightsFile file = std::move(*loaded.file);
    const QStringList changed = file.dismiss(ids, at);
    if (changed.isEmpty()) return {};
    save(file, appID);
    const QSet<QString> changedSet(changed.cbegin(), changed.cend());
    QList<Insight> reports;
    for (const Insight& insight : file.insights) {
        const Insight::Kind kind = insight.kind();
        if (changedSet.contains(insight.id()) &&
            (kind == Insight::Kind::weeklyReport || kind == Insight::Kind::monthlyReport ||
             kind == Insight::Kind::annualReport))
            reports << insight;
    }
    if (!reports.isEmpty() && m_onInsightsRemoved) m_onInsightsRemoved(appID, reports);
    return changed;
}

QList<Insight> InsightsStore::remove(const QStringList& ids, const QString& appID) {
    Load loaded = load(appID);
    if (!loaded.file) return {};
    InsightsFile file = std::move(*loaded.file);
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    QList<Insight> removed, kept;
    // Splits the file in its stored order. With insights a, b, c and ids c, x, c, removed is [c]
    // and kept is [a, b]; the unknown x and the repeated c have no effect.
    for (const Insight& insight : file.insights) (wanted.contains(insight.id()) ? removed : kept) << insight;
    if (removed.isEmpty()) return {};
    file.insights = kept;
    save(file, appID);
    if (m_onInsightsRemoved) m_onInsightsRemoved(appID, removed);
    return removed;
}

QStringList InsightsStore::storedAppIDs() const {
    return DataPaths(m_dir.root()).storedAppIDs(kFolder);
}

}  // namespace orv
