#pragma once
// Each tracked app's releases as read from the public App Store catalogue, kept apart from
// config.json in "version-events/<appID>.json", and the timeline events every reader derives from
// them. The data store owns one and merges its events into the apps it hands out; only the agent
// writes (its writer flag, off by default, is set at start-up) through record() and
// recordFailure(), one check at a time.
//
// The file (pretty-printed, sorted keys, ISO-8601 dates):
//   {"versions": [{"version": "2.4.1", "date": "yyyy-MM-dd", "platform": "IOS"}, ...] (required,
//    ascending by date; a version without "platform" is an "IOS" one),
//    "checkedAt": date (optional: the last check, successful or not),
//    "lastError": text (optional: the last failed check's description; a success removes it)}
// Files of an older agent are a JSON array of timeline events; they are read as their versions
// (label "v<version> Released" gives the version; platform absent gives "IOS"), with no check time,
// so the next check is due and rewrites the file in the object form. Nothing of them is lost.
//
// Only a missing file reads as fresh. A file that cannot be read or decoded is unreadable: it is
// logged, contributes no events, keeps the check due, and is never written over (record and
// recordFailure fail with unreadableExistingFile).
//
// Two caches keyed by app ID: the decoded files (successful reads and saves only) and the events
// answered (a fresh app's empty list included, until invalidated). Each save posts
// dataStoreEventsDidChange with the app.
//
// Main thread only; no locks.
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Listing/CatalogueRelease.h"
#include "Model/Metrics/AppEvent.h"
#include "Services/Storage/DataPath.h"
#include "Services/Storage/DataPaths.h"
#include "platform/Error.h"

namespace orv {

namespace json {
class Object;
}
class NotificationCenter;

class VersionEventsStore {
public:
    struct File {
        struct Version {
            QString version;
            // "yyyy-MM-dd".
            QString date;
            // An AppStorePlatform code.
            QString platform = QStringLiteral("IOS");

            bool operator==(const Version&) const = default;
            static Version fromJson(const json::Object& object);
            QJsonObject toJson() const;
        };

        QList<Version> versions;
        std::optional<QDateTime> checkedAt;
        std::optional<QString> lastError;

        bool operator==(const File&) const = default;
        static File fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    enum class LoadStatus { loaded, fresh, unreadable };
    struct Load {
        LoadStatus status = LoadStatus::fresh;
        // The file for loaded, an empty one for fresh, nothing for unreadable.
        std::optional<File> file;
    };

    class Error : public orv::Error {
    public:
        enum class Kind { notWriter = 1, unreadableExistingFile };
        explicit Error(Kind kind);
        Kind kind() const { return Kind(code()); }
    };

    // A check is due this long after the last one.
    static constexpr qint64 checkInterval = 72000;

    // Over the data folder of `paths`; its "version-events" is created when missing (failure ignored).
    explicit VersionEventsStore(const DataPaths& paths);

    const DataPath& dirURL() const { return m_dir; }
    // Throws DataPathError for an identifier that is no App Store app identifier.
    DataPath fileURL(const QString& appID) const;

    // Whether this process writes the files (the agent) and where saves are announced.
    void setWriter(bool isWriter, NotificationCenter* notifications) {
        m_isWriter = isWriter;
        m_notifications = notifications;
    }
    bool isWriter() const { return m_isWriter; }

    // The cached file, else one read of the disk; an identifier that names no file is unreadable.
    Load load(const QString& appID);

    // The app's imported releases as events (label "v<version> Released", type version, origin
    // versionHistory, the version's platform), ascending by date, file order among equal dates;
    // empty when it has none or the file is unreadable. Never throws.
    QList<AppEvent> events(const QString& appID);

    // The imported events that none of the app's own version events already stands for. Without own
    // version events: all of them, unchanged. An own version event matches when its platform is
    // absent or equal to the imported one's (an imported event without platform matches only own
    // events without platform) and either the labels are equal once trimmed and lower-cased, or the
    // days are equal. Imported order is kept.
    static QList<AppEvent> newEvents(const QList<AppEvent>& imported, const QList<AppEvent>& existing);

    // Whether the catalogue should be asked again: never checked (no file, an unreadable or older
    // file) or checked at least checkInterval seconds before `now`.
    bool isCheckDue(const QString& appID, const QDateTime& now);
    // Merges a successful catalogue read: releases new by (version, platform) are added, stored
    // ones take the date the catalogue now gives, the versions are sorted by date (stable);
    // checkedAt = now, lastError removed; saved and announced even when nothing changed. The number
    // of new releases. Throws Error (notWriter, logged; unreadableExistingFile) or the write's error,
    // leaving caches, file and notices untouched.
    int record(const QList<CatalogueRelease>& fetched, const QString& appID, const QDateTime& now);
    // A failed check: the versions stay, checkedAt = now, lastError = `message`. Throws like record
    // (notWriter without a log line).
    void recordFailure(const QString& message, const QString& appID, const QDateTime& now);

    // The app ids of the ".json" files of the folder; empty when it cannot be listed.
    QStringList storedAppIDs() const;
    // Deletes the app's file and its entries of both caches; failures are ignored; posts nothing.
    void remove(const QString& appID);
    void invalidate(const QString& appID);
    void invalidateAll();
    bool isCached(const QString& appID) const { return m_eventCache.contains(appID); }

private:
    void save(const File& file, const QString& appID);
    Load loadForWriting(const QString& appID);

    DataPath m_dir;
    QHash<QString, File> m_cache;
    QHash<QString, QList<AppEvent>> m_eventCache;
    bool m_isWriter = false;
    NotificationCenter* m_notifications = nullptr;
};

}  // namespace orv
