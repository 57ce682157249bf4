/*
 * Reads and writes one event count through a single field table shared by both directions.
 */
#include "Model/Sales/SubscriptionEventCount.h"

#include "platform/JsonRecord.h"

namespace orv {

namespace {

// A new member takes part in the JSON only once it is listed here; `fromJson` and `toJson` need no
// change.
constexpr json::RecordCodec subscriptionEventCountCodec{
    json::field("event", &SubscriptionEventCount::event),
    json::field("offerType", &SubscriptionEventCount::offerType),
    json::field("subscription", &SubscriptionEventCount::subscription),
    json::field("territory", &SubscriptionEventCount::territory),
    json::field("count", &SubscriptionEventCount::count)};

}  // namespace

SubscriptionEventCount SubscriptionEventCount::fromJson(const json::Object& object) {
    return subscriptionEventCountCodec.decode(object);
}

QJsonObject SubscriptionEventCount::toJson() const {
    return subscriptionEventCountCodec.encode(*this);
}

}  // namespace orv
