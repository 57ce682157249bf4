#pragma once
// The bookkeeping of one tracked app's synchronisation with App Store Connect, kept per app in
// "sync-state/<appID>.json". The agent alone writes it (read, change, write back); the application
// reads it for its data-status notices, error cards and onboarding.
//
// JSON: every field under its own name, dates in ISO-8601 form with whole seconds and "Z".
// "schemaVersion" (any integer, kept as read) and "integrationErrors" are required; every other key
// may be missing or null (absent). A value of the wrong kind fails the record; unknown keys are
// ignored. Writing leaves absent fields out; a clear flag is written as false. A file that fails to
// read is unreadable, which its store must not take for a missing file.
//
// The time of the last successful sync lives here (lastSyncSucceededAt), not in the metrics file: the
// agent writes that file only when its content changes, so the file's own "generatedAt" says when
// that last happened. lastSyncedAt is what every reader of "when was this app last synced" asks.
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct AppSyncState {
    qint64 schemaVersion = 1;
    std::optional<QString> ongoingRequestID;
    std::optional<QDateTime> reportsRequestedAt;
    std::optional<QDateTime> backfillRequestedAt;
    std::optional<QDateTime> lastSyncAttemptAt;
    std::optional<QDateTime> lastSyncSucceededAt;
    std::optional<QString> lastError;
    std::optional<QString> lastErrorCode;
    std::optional<QDateTime> nextSyncAttemptAt;
    std::optional<QString> snapshotRequestError;
    // Last error per connected integration, by integration id.
    QMap<QString, QString> integrationErrors;
    std::optional<QString> ratingsError;
    // Three states each: absent, clear, set.
    std::optional<bool> reportsNeedSwitchingOn;
    std::optional<bool> historyNeedsSwitchingOn;

    // Dates compare as instants.
    bool operator==(const AppSyncState&) const = default;

    // When the app was last synced: lastSyncSucceededAt; for a state that has none (no state file, or
    // one set aside), the time of the metrics file, which `fileTime` gives and is asked for only then
    // (the agent wrote that file at every sync before it wrote the time here). Nothing for neither,
    // nor for the distant past that stands in for "never".
    std::optional<QDateTime> lastSyncedAt(const std::function<std::optional<QDateTime>()>& fileTime) const;

    static AppSyncState fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
