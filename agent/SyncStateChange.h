#pragma once
// The agent's read-modify-write of one app's sync state file ("sync-state/<appID>.json"), for the
// schedulers that keep an error there (ratings, integrations). Never fails outward: a failed save
// is logged and the store's cache is dropped so the next read sees what is on disk.
#include <QString>
#include <functional>

#include "Model/Metrics/AppSyncState.h"

namespace orv {

class DataStore;

void changeSyncState(DataStore& store, const QString& appID, const std::function<void(AppSyncState&)>& change);

}  // namespace orv
