#pragma once
// One tracked app's metrics file, "metrics/<appID>.json": every day of DailyMetrics with the state
// of the app's report requests when the agent made the file. The agent writes it; the application,
// the agent's detectors and the MCP server read it through the data stores.
//
// JSON: "daily" (object keyed by day string), "generatedAt" and "status" required; "dataChangedAt"
// and "requestID" optional (missing or null: absent; absent: left out). Dates in ISO-8601 form with
// whole seconds and "Z". Each day reads with DailyMetrics' own rules, so days written before a
// column existed take its default; a value of the wrong kind anywhere fails the whole file, which
// its store must then treat as unreadable, never as missing.
//
// The agent writes the file only when something in it other than "generatedAt" changes, so
// "generatedAt" is the time of the sync that last changed it, not of the last sync: that one is the
// sync state's (AppSyncState::lastSyncedAt, which falls back on this time for a folder whose sync
// state has none, as files of earlier agents, written at every sync, read).
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>

#include "Model/Metrics/DailyMetrics.h"
#include "Model/Metrics/SyncStatus.h"

namespace orv {

namespace json {
class Object;
}

struct AppMetricsFile {
    // Canonical day string -> that day's figures.
    DailyMetricsByDay daily;
    // When the agent made the file: the sync that last changed its content.
    QDateTime generatedAt;
    // When the daily figures last changed.
    std::optional<QDateTime> dataChangedAt;
    std::optional<QString> requestID;
    SyncStatus status;

    bool operator==(const AppMetricsFile&) const = default;

    static AppMetricsFile fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
