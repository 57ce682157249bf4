#pragma once
// A snapshot of the background agent, sent as the reply to a client's hello and to a status request.
// The agent fills it; the application shows it (version, syncing apps, ratings refresh, apps it
// could track).
//
// JSON (the agent's socket payload, dates ISO-8601 with whole seconds and "Z", no other form):
// {"agentVersion", "bundlePath", "executableModifiedAt"?, "launchedAt", "syncingAppIDs",
//  "syncProgress": {appID: {"completed", "total"}}, "ratingsFetch"?, "availableApps"?}.
// Keys marked "?" may be missing or null; every other key is required on reading, whatever a newly
// made status holds. Unknown keys are ignored.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Accounts/DiscoveredASCApp.h"
#include "Model/Metrics/SyncEngineProgress.h"
#include "Model/Reviews/RatingsFetchState.h"

namespace orv {

namespace json {
class Object;
}

struct AgentStatus {
    // "1.2 (345)": short version, build number in parentheses, "?" for a missing part.
    QString agentVersion;
    QString bundlePath;
    // Absent when the executable's modification time could not be read.
    std::optional<QDateTime> executableModifiedAt;
    QDateTime launchedAt = QDateTime::currentDateTimeUtc();
    // App Store identifiers of the apps syncing now.
    QStringList syncingAppIDs;
    // By App Store identifier.
    QMap<QString, SyncEngineProgress> syncProgress;
    // Absent when no ratings refresh runs.
    std::optional<RatingsFetchState> ratingsFetch;
    std::optional<QList<DiscoveredASCApp>> availableApps;

    // Dates compare as instants.
    bool operator==(const AgentStatus&) const = default;

    static AgentStatus fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
