#include "Model/Agent/AgentStatus.h"

#include "platform/JsonCoding.h"

namespace orv {

namespace {
constexpr auto kDates = json::DateForm::iso8601;
}

AgentStatus AgentStatus::fromJson(const json::Object& object) {
    AgentStatus status;
    status.agentVersion = object.get<QString>(QStringLiteral("agentVersion"));
    status.bundlePath = object.get<QString>(QStringLiteral("bundlePath"));
    status.executableModifiedAt = object.getOptionalDate(QStringLiteral("executableModifiedAt"), kDates);
    status.launchedAt = object.getDate(QStringLiteral("launchedAt"), kDates);
    status.syncingAppIDs = object.get<QStringList>(QStringLiteral("syncingAppIDs"));
    status.syncProgress = object.get<QMap<QString, SyncEngineProgress>>(QStringLiteral("syncProgress"));
    status.ratingsFetch = object.getOptional<RatingsFetchState>(QStringLiteral("ratingsFetch"));
    status.availableApps = object.getOptional<QList<DiscoveredASCApp>>(QStringLiteral("availableApps"));
    return status;
}

QJsonObject AgentStatus::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("agentVersion"), agentVersion)
        .set(QStringLiteral("bundlePath"), bundlePath)
        .setDate(QStringLiteral("executableModifiedAt"), executableModifiedAt, kDates)
        .setDate(QStringLiteral("launchedAt"), launchedAt, kDates)
        .set(QStringLiteral("syncingAppIDs"), syncingAppIDs)
        .set(QStringLiteral("syncProgress"), syncProgress)
        .set(QStringLiteral("ratingsFetch"), ratingsFetch)
        .set(QStringLiteral("availableApps"), availableApps);
}

}  // namespace orv
