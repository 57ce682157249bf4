/*
 * Converts a schema to and from JSON; since its lists compare in order, the same keys listed
 * differently make two distinct schemas.
 */
#include "Model/Metrics/BreakdownSchema.h"

#include "platform/JsonCoding.h"

namespace orv {

BreakdownSchema BreakdownSchema::fromJson(const json::Object& o) {
    return {o.get<QStringList>(QStringLiteral("metrics")), o.get<QStringList>(QStringLiteral("dimensions"))};
}

QJsonObject BreakdownSchema::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("metrics"), metrics)
        .set(QStringLiteral("dimensions"), dimensions);
}

}  // namespace orv
