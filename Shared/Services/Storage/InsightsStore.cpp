#include "Services/Storage/InsightsStore.h"

#include <QFileInfo>

#include "Services/Storage/DataPaths.h"
#include "platform/Error.h"

namespace orv {

namespace {
const QString kFolder = QStringLiteral("insights");
}

InsightsStore::InsightsStore(const QString& rootURL) : m_dir(DataPaths(rootURL).entry(kFolder)) {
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
    if (!DataPaths::isAppID(appID)) return;
    const DataPath path = fileURL(appID);
    if (!QFileInfo::exists(path.path())) return;
    // Read before deleting: the hook is told what went (nothing readable: an empty list).
    const auto stored = read(appID).value;
    if (!path.removeRecursively()) return;
    if (m_onInsightsRemoved) m_onInsightsRemoved(appID, stored ? stored->insights : QList<Insight>());
}

void InsightsStore::invalidate(const QString& appID) {
    m_cache.remove(appID);
}

void InsightsStore::invalidateAll() {
    m_cache.clear();
}

}  // namespace orv
