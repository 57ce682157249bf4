#include "Services/Storage/VersionEventsStore.h"

#include <QFile>
#include <algorithm>

#include "Services/Storage/DataPaths.h"
#include "platform/Error.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {
const QString kFolder = QStringLiteral("version-events");
}

VersionEventsStore::VersionEventsStore(const QString& rootURL) : m_dir(DataPaths(rootURL).entry(kFolder)) {
    try {
        m_dir.makeFolder();
    } catch (const Error&) {
        // Reads find nothing; nothing else depends on the folder.
    }
}

DataPath VersionEventsStore::fileURL(const QString& appID) const {
    return DataPaths(m_dir.root()).appFile(kFolder, appID, QStringLiteral(".json"));
}

QList<AppEvent> VersionEventsStore::events(const QString& appID) {
    if (const auto it = m_eventCache.constFind(appID); it != m_eventCache.constEnd()) return *it;
    QList<AppEvent> result;
    if (const auto it = m_fileCache.constFind(appID); it != m_fileCache.constEnd()) {
        result = *it;
    } else if (DataPaths::isAppID(appID)) {
        QFile f(fileURL(appID).path());
        if (f.open(QIODevice::ReadOnly)) {
            try {
                result = json::decodeDocument<QList<AppEvent>>(f.readAll());
                m_fileCache.insert(appID, result);
            } catch (const Error&) {
                // An unreadable file reads as no imported releases.
                result.clear();
            }
        }
    }
    for (AppEvent& e : result) e.origin = EventOrigin::versionHistory;
    m_eventCache.insert(appID, result);
    return result;
}

QList<AppEvent> VersionEventsStore::newEvents(const QList<AppEvent>& imported,
                                              const QList<AppEvent>& existing) {
    QList<AppEvent> ownVersions;
    for (const AppEvent& e : existing)
        if (e.type == EventType::version) ownVersions.append(e);
    if (ownVersions.isEmpty()) return imported;
    QList<AppEvent> result;
    for (const AppEvent& event : imported) {
        const QString label = event.label.trimmed().toLower();
        const bool matched = std::any_of(ownVersions.begin(), ownVersions.end(), [&](const AppEvent& own) {
            const bool samePlatform = !own.platform || own.platform == event.platform;
            return samePlatform && (own.label.trimmed().toLower() == label || own.date == event.date);
        });
        if (!matched) result.append(event);
    }
    return result;
}

void VersionEventsStore::remove(const QString& appID) {
    invalidate(appID);
    if (DataPaths::isAppID(appID)) fileURL(appID).removeRecursively();
}

void VersionEventsStore::invalidate(const QString& appID) {
    m_fileCache.remove(appID);
    m_eventCache.remove(appID);
}

void VersionEventsStore::invalidateAll() {
    m_fileCache.clear();
    m_eventCache.clear();
}

}  // namespace orv
