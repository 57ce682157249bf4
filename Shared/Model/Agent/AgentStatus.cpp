/*
 * A single table of fields drives both directions of the snapshot's JSON, so a key or date form
 * changed there changes for reading and writing together.
 */
#include "Model/Agent/AgentStatus.h"

#include "platform/JsonRecord.h"

namespace orv {

namespace {
// Both date fields take their form from here; a form given to just one would split what the two
// ends of the socket expect.
constexpr auto kDates = json::DateForm::iso8601;

constexpr json::RecordCodec agentStatusCodec{
    json::field("agentVersion", &AgentStatus::agentVersion),
    json::field("bundlePath", &AgentStatus::bundlePath),
    json::dateField("executableModifiedAt", &AgentStatus::executableModifiedAt, kDates),
    json::dateField("launchedAt", &AgentStatus::launchedAt, kDates),
    json::field("syncingAppIDs", &AgentStatus::syncingAppIDs),
    json::field("syncProgress", &AgentStatus::syncProgress),
    json::field("ratingsFetch", &AgentStatus::ratingsFetch),
    json::field("availableApps", &AgentStatus::availableApps)};
}  // namespace

AgentStatus AgentStatus::fromJson(const json::Object& object) {
    return agentStatusCodec.decode(object);
}

QJsonObject AgentStatus::toJson() const {
    return agentStatusCodec.encode(*this);
}

}  // namespace orv
