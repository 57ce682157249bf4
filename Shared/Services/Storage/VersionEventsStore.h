#pragma once
// The reader of each tracked app's imported release history, "version-events/<appID>.json" (a
// JSON array of AppEvent), which the agent writes from App Store Connect's version list. The data
// store owns one and merges its events into the apps it hands out, never into config.json.
//
// Two caches keyed by app ID: the decoded files (successful reads only) and the events answered
// (absence included, so a missing file is not looked for again until invalidated).
//
// Main thread only; no locks.
#include <QHash>
#include <QList>
#include <QString>

#include "Services/Storage/DataPath.h"
#include "Model/Metrics/AppEvent.h"

namespace orv {

class VersionEventsStore {
public:
    // `rootURL` is the data folder; its "version-events" is created when missing (failure ignored).
    explicit VersionEventsStore(const QString& rootURL);

    const DataPath& dirURL() const { return m_dir; }
    // Throws DataPathError for an identifier that is no App Store app identifier.
    DataPath fileURL(const QString& appID) const;

    // The app's imported releases, each with origin versionHistory; empty when it has none or the
    // file cannot be read. Never throws.
    QList<AppEvent> events(const QString& appID);

    // The imported events that none of the app's own version events already stands for. Without own
    // version events: all of them, unchanged. An own version event matches when its platform is
    // absent or equal to the imported one's (an imported event without platform matches only own
    // events without platform) and either the labels are equal once trimmed and lower-cased, or the
    // days are equal. Imported order is kept.
    static QList<AppEvent> newEvents(const QList<AppEvent>& imported, const QList<AppEvent>& existing);

    // Deletes the app's file and its entries of both caches; failures are ignored.
    void remove(const QString& appID);
    void invalidate(const QString& appID);
    void invalidateAll();
    bool isCached(const QString& appID) const { return m_eventCache.contains(appID); }

private:
    DataPath m_dir;
    QHash<QString, QList<AppEvent>> m_fileCache;
    QHash<QString, QList<AppEvent>> m_eventCache;
};

}  // namespace orv
