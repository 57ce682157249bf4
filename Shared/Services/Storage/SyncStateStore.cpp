/*
 * Answers each app's state from memory first, then from its JSON file, then from a default.
 * update() changes the cached copy before it tries the disk, so memory may run ahead of the file.
 * A change whose save failed lives in the cache alone until a later update() writes it; dropping
 * the entry before then drops the change.
 */
#include "Services/Storage/SyncStateStore.h"

#include "Model/Accounts/TrackedApp.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/UnreadableFile.h"
#include "platform/AppLog.h"
#include "platform/Error.h"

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

SyncStateStore::SyncStateStore(const DataPaths& paths) : m_dir(paths.entry(kFolder)) {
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
    // This test has to come before read(), which goes through fileURL() and would throw for such
    // an identifier, while this method must still answer.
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

void SyncStateStore::update(const QString& appID, const TrackedApp* legacy,
                            const std::function<void(AppSyncState&)>& change) {
    // `legacy` counts only while there is neither a cached nor a readable stored state; after that
    // its request fields are not looked at.
    AppSyncState state = this->state(appID, legacy);
    change(state);
    m_cache.insert(appID, state);
    const QString reference = AppLog::reference(QStringLiteral("app"), appID);
    try {
        const DataPath file = fileURL(appID);
        // The disk is read again instead of trusting the cache: the cached state may be one an
        // earlier save failed to write, and comparing with it would skip the retry.
        const auto stored = read(appID);
        // Every refresh of every app passes here several times: a change that changes nothing
        // leaves the file as it is.
        if (stored.value && *stored.value == state) return;
        // state() takes an unreadable file for a missing one, so the new state holds nothing of
        // the old content. Throwing when the rename fails skips the write below and leaves that
        // content in place.
        if (stored.isUnreadable()) {
            const auto aside = UnreadableFile::setAside(file);
            if (!aside) throw Error(QStringLiteral("the unreadable file could not be set aside"));
            ORV_LOG(QStringLiteral("SyncStateStore: the unreadable state file of ") + reference +
                    QStringLiteral(" was set aside as ") + *aside);
        }
        file.write(json::encodeDocument(state, true));
    } catch (const Error& error) {
        ORV_LOG(QStringLiteral("SyncStateStore: failed to save state for ") + reference +
                QStringLiteral(": ") + error.description());
    }
}

QStringList SyncStateStore::storedAppIDs() const {
    return DataPaths(m_dir.root()).storedAppIDs(kFolder);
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
