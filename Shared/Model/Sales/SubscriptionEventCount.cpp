#include "Model/Sales/SubscriptionEventCount.h"

#include "platform/JsonCoding.h"

namespace orv {

SubscriptionEventCount SubscriptionEventCount::fromJson(const json::Object& object) {
    SubscriptionEventCount e;
    e.event = object.get<QString>(QStringLiteral("event"));
    e.offerType = object.getOptional<QString>(QStringLiteral("offerType"));
    e.subscription = object.get<QString>(QStringLiteral("subscription"));
    e.territory = object.get<QString>(QStringLiteral("territory"));
    e.count = object.get<double>(QStringLiteral("count"));
    return e;
}

QJsonObject SubscriptionEventCount::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("event"), event)
        .set(QStringLiteral("offerType"), offerType)
        .set(QStringLiteral("subscription"), subscription)
        .set(QStringLiteral("territory"), territory)
        .set(QStringLiteral("count"), count);
}

}  // namespace orv
