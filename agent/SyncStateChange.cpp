/*
 * Loads one app's sync state, lets the caller change it in place and writes the whole state back
 * as indented JSON.
 */
#include "agent/SyncStateChange.h"

#include <QJsonDocument>

#include "Services/Storage/DataStore.h"
#include "platform/AppLog.h"
#include "utils/Error.h"

namespace orv {

void changeSyncState(DataStore& store, const QString& appID, const std::function<void(AppSyncState&)>& change) {
    SyncStateStore& states = store.syncState();
    const std::optional<TrackedApp> app = store.app(appID);
    AppSyncState state = states.state(appID, app ? &*app : nullptr);
    // Runs outside the try: what change throws goes to the caller, before anything is written.
    change(state);
    try {
        states.fileURL(appID).write(QJsonDocument(state.toJson()).toJson(QJsonDocument::Indented));
    } catch (const qsw::Error& error) {
        ORV_LOG(QStringLiteral("SyncStateStore: failed to save state for %1: %2")
                    .arg(AppLog::reference(QStringLiteral("app"), appID), error.description()));
    }
    // Needed after a successful save too, as the write goes straight to the file.
    states.invalidate(appID);
}

}  // namespace orv
