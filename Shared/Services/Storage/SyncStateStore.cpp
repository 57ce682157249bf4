#include "Services/Storage/SyncStateStore.h"


#include "Services/Storage/DataPaths.h"
#include "platform/Error.h"
#include "Model/Accounts/TrackedApp.h"

namespace orv {

namespace {

const QString kFolder = QStringLiteral("sync-state");

AppSyncState defaultState(const TrackedApp* app) {
    AppSyncState fresh;
    fresh.schemaVersion = 1;
    if (app) {
        fresh.ongoingRequestID = app->ongoingRequestID;
        fresh.reportsRequestedAt = app->reportsRequestedAt;
        fresh.backfillRequestedAt = app->backfillRequestedAt;
    }
    return fresh;
}

}  // namespace

SyncStateStore::SyncStateStore(const QString& rootURL) : m_dir(DataPaths(rootURL).entry(kFolder)) {
    try {
        m_dir.makeFolder();
    } catch (const Error&) {
        // The reads that follow find nothing; the agent's writes fail on their own terms.
    }
}

DataPath SyncStateStore::fileURL(const QString& appID) const {
    return DataPaths(m_dir.root()).appFile(kFolder, appID, QStringLiteral(".json"));
}

AppSyncState SyncStateStore::state(const QString& appID, const TrackedApp* app) {
    if (const auto it = m_cache.constFind(appID); it != m_cache.constEnd()) return *it;
    if (!DataPaths::isAppID(appID)) return defaultState(app);
    if (auto stored = read(appID).value) {
        m_cache.insert(appID, *stored);
        return *stored;
    }
    return defaultState(app);
}

JsonFileRead<AppSyncState> SyncStateStore::read(const QString& appID) const {
    return JsonFileRead<AppSyncState>::read(fileURL(appID));
}

void SyncStateStore::remove(const QString& appID) {
    m_cache.remove(appID);
    if (DataPaths::isAppID(appID)) fileURL(appID).removeRecursively();
}

void SyncStateStore::invalidate(const QString& appID) {
    m_cache.remove(appID);
}

void SyncStateStore::invalidateAll() {
    m_cache.clear();
}

}  // namespace orv
