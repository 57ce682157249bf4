#pragma once
// The reader of each tracked app's insights, "insights/<appID>.json" (InsightsFile with ISO-8601
// dates), which the agent writes. The data store owns one as its sub-store for "insights" and
// drops its cache when another process has changed the files.
//
// A file read successfully is cached until invalidated or removed; a missing or unreadable file
// reads as absent and is looked for again on the next call. read() keeps the two apart, so a writer
// never takes an unreadable file for a missing one and writes over it without moving it aside.
//
// Main thread only; no locks.
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "Services/Storage/DataPath.h"
#include "Services/Storage/JsonFileRead.h"
#include "Model/Insights/InsightsFile.h"

namespace orv {

class InsightsStore {
public:
    // Called after the insights of an app were removed, with the insights that went.
    using RemovalHook = std::function<void(const QString& appID, const QList<Insight>& insights)>;

    // `rootURL` is the data folder; its "insights" is created when missing (a failure is ignored).
    explicit InsightsStore(const QString& rootURL);

    const DataPath& dirURL() const { return m_dir; }

    // The app's file; throws DataPathError for an identifier that is no App Store app identifier.
    DataPath fileURL(const QString& appID) const;
    // The cached file, else the file on disk; nothing when it is missing or unreadable, or when the
    // identifier cannot name a file. Never throws.
    std::optional<InsightsFile> file(const QString& appID);
    // The app's insights (those of file()); empty without a readable file.
    QList<Insight> insights(const QString& appID);
    // One read of the app's file, bypassing and leaving alone the cache; throws like fileURL.
    JsonFileRead<InsightsFile> read(const QString& appID) const;

    void setOnInsightsRemoved(RemovalHook hook) { m_onInsightsRemoved = std::move(hook); }
    // Deletes the app's file and its cache entry (failures ignored), then hands the insights the
    // file held to the removal hook when there was a file.
    void remove(const QString& appID);

    // Drops one app's cached file, or all of them, so the next call reads the disk again.
    void invalidate(const QString& appID);
    void invalidateAll();
    bool isCached(const QString& appID) const { return m_cache.contains(appID); }

private:
    DataPath m_dir;
    QHash<QString, InsightsFile> m_cache;  // successful reads only
    RemovalHook m_onInsightsRemoved;
};

}  // namespace orv
