/*
 * Reads and writes a discovered app through one table of fields, so both directions share the same
 * keys and date form.
 */
#include "Model/Accounts/DiscoveredASCApp.h"

#include "platform/JsonRecord.h"

namespace orv {

namespace {
constexpr auto kDates = json::DateForm::iso8601;

// A new member needs an entry here, or a round trip loses it while operator== still compares it.
constexpr json::RecordCodec discoveredASCAppCodec{
    json::field("id", &DiscoveredASCApp::id), json::field("accountID", &DiscoveredASCApp::accountID),
    json::field("name", &DiscoveredASCApp::name), json::field("bundleID", &DiscoveredASCApp::bundleID),
    json::dateField("discoveredAt", &DiscoveredASCApp::discoveredAt, kDates)};
}  // namespace

DiscoveredASCApp DiscoveredASCApp::fromJson(const json::Object& object) {
    return discoveredASCAppCodec.decode(object);
}

QJsonObject DiscoveredASCApp::toJson() const {
    return discoveredASCAppCodec.encode(*this);
}

}  // namespace orv
