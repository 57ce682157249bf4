#pragma once
// Each tracked app's sync bookkeeping, "sync-state/<appID>.json" (AppSyncState
// with ISO-8601 dates). The agent is the one writer (update(), called by its
// schedulers on the main thread, which keep the rules of each field); the application
// and the MCP server only read it here; the data store owns one as its
// sub-store for "sync-state".
//
// A state read from a file is cached until the data store or the agent
// connection drops it (invalidate) or the app is removed; when there is no
// readable file a fresh default state is answered and not cached, so a file
// written later is read on the next call. A missing or undecodable file reads
// as "no state" without a word; read() keeps the two apart for the agent's
// writer, which must not take an unreadable file for a missing one.
//
// Main thread only; no locks.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Model/Metrics/AppSyncState.h"
#include "Services/Storage/DataPath.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/JsonFileRead.h"

namespace orv {

struct TrackedApp;

class SyncStateStore {
public:
    // Over the data folder of `paths`; its "sync-state" is created when missing (a
    // failure is ignored).
    explicit SyncStateStore(const DataPaths& paths);

    const DataPath& dirURL() const { return m_dir; }

    // The app's state: the cached one, else the file's, else a default state
    // (schemaVersion 1, no dates, no errors) carrying the tracked app's ongoing
    // request and request dates when `app` is given. Never fails; an identifier
    // that is no App Store app identifier has no file.
    AppSyncState state(const QString& appID, const TrackedApp* app = nullptr);
    // The app's file; throws DataPathError for an identifier that is no App Store
    // app identifier.
    DataPath fileURL(const QString& appID) const;
    // One read of the app's file, bypassing and leaving alone the cache; throws
    // like fileURL.
    JsonFileRead<AppSyncState> read(const QString& appID) const;

    // ---- the agent's writes ----
    // Reads the state as state() does, applies `change`, caches and saves it
    // (pretty, sorted keys, atomically) unless the file holds that state already (a
    // refresh that changes nothing writes nothing). Never fails: a failed save is logged and
    // the cache keeps the change, so the next successful save carries it too. An
    // unreadable file is moved aside ("<name>.unreadable-<time>") before it is
    // replaced, never overwritten.
    void update(const QString& appID, const TrackedApp* legacy,
                const std::function<void(AppSyncState&)>& change);

    // Apps with a ".json" file in the folder, in directory order.
    QStringList storedAppIDs() const;

    // Drops the cache entry and deletes the app's file; failures are ignored.
    void remove(const QString& appID);
    // Drops one app's cached state, or all of them, so the next state() reads the
    // file again.
    void invalidate(const QString& appID);
    void invalidateAll();

private:
    DataPath m_dir;
    QHash<QString, AppSyncState> m_cache;  // filled by successful reads only
};

}  // namespace orv
