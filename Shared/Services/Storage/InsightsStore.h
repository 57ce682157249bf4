#pragma once
// The reader of each tracked app's insights, "insights/<appID>.json" (InsightsFile with ISO-8601
// dates), which the agent writes. The data store owns one as its sub-store for "insights" and
// drops its cache when another process has changed the files.
//
// A file read successfully is cached until invalidated or removed; a missing or unreadable file
// reads as absent and is looked for again on the next call. read() keeps the two apart, so a writer
// never takes an unreadable file for a missing one and writes over it without moving it aside.
//
// Only the agent writes (its writer flag set at start-up): load/save/dismiss/remove(where) keep a
// cache that is the truth in the agent once an app was loaded. Only a missing file loads as fresh;
// any other read failure is unreadable, logged, never cached and never written over: dismissal and
// removal then change nothing, and a save first moves the unreadable file aside.
// Saved files are pretty-printed with sorted keys and ISO-8601 dates; each successful save posts
// dataStoreInsightsDidChange with the app.
//
// Main thread only; no locks.
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "Model/Insights/InsightsFile.h"
#include "Services/Storage/DataPath.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/JsonFileRead.h"

namespace orv {

class NotificationCenter;

class InsightsStore {
public:
    enum class LoadStatus { loaded, fresh, unreadable };
    struct Load {
        LoadStatus status = LoadStatus::fresh;
        // The file for loaded, an empty one for fresh, nothing for unreadable.
        std::optional<InsightsFile> file;
    };

    // Called after the insights of an app were removed, with the insights that went.
    using RemovalHook = std::function<void(const QString& appID, const QList<Insight>& insights)>;

    // Over the data folder of `paths`; its "insights" is created when missing (a failure is ignored).
    explicit InsightsStore(const DataPaths& paths);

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
    // Hands insights a writer took out of the app's file to the removal hook (when one is set and
    // there are any).
    void reportRemoved(const QString& appID, const QList<Insight>& insights) const {
        if (m_onInsightsRemoved && !insights.isEmpty()) m_onInsightsRemoved(appID, insights);
    }

    // Whether this process writes insights (the agent) and where saves are announced.
    void setWriter(bool isWriter, NotificationCenter* notifications) {
        m_isWriter = isWriter;
        m_notifications = notifications;
    }

    // The cached file, else one read of the disk (see the class comment); a fresh app is cached as
    // an empty file. Unreadable logs "InsightsStore: insights for <app> are unreadable; leaving them
    // alone".
    Load load(const QString& appID);
    // Caches, then writes the file. Outside the writer: logged refusal, nothing changes. A failed
    // write is logged ("InsightsStore: failed to save insights for <app>: <error>"), the cache keeps
    // the new file and nothing is posted.
    void save(const InsightsFile& file, const QString& appID);
    // Dismisses the listed insights at `at`; the ids newly dismissed (none for an unreadable file).
    // The dismissed report insights go to the removal hook.
    QStringList dismiss(const QStringList& ids, const QString& appID, const QDateTime& at);
    // Removes the listed insights; the removed ones, all handed to the removal hook.
    QList<Insight> remove(const QStringList& ids, const QString& appID);
    // The app ids of the ".json" files of the folder, in listing order.
    QStringList storedAppIDs() const;
    // Deletes the app's file and its cache entry (failures ignored), then hands the insights the
    // file held to the removal hook when there was a file.
    void remove(const QString& appID);

    // Drops one app's cached file, or all of them, so the next call reads the disk again.
    void invalidate(const QString& appID);
    void invalidateAll();
    bool isCached(const QString& appID) const { return m_cache.contains(appID); }
    // Counts the drops of cached files (invalidation, removal). A read made away from this store
    // (read() of fileURL on a worker) that started at `generation` is cached by adopt() as load()
    // would cache it, unless a file was dropped since or the app is cached already; an unreadable
    // read is not cached. Whether it was cached.
    quint64 generation() const { return m_generation; }
    bool adopt(const QString& appID, const JsonFileRead<InsightsFile>& read, quint64 generation);

private:
    DataPath m_dir;
    QHash<QString, InsightsFile> m_cache;  // successful reads only
    RemovalHook m_onInsightsRemoved;
    bool m_isWriter = false;
    NotificationCenter* m_notifications = nullptr;
    quint64 m_generation = 0;
};

}  // namespace orv
