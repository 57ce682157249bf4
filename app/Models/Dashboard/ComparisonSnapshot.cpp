/*
 * Reads and writes the snapshot's JSON form for the saved tabs. Both directions use the same keys,
 * so they must change together.
 */
#include "app/Models/Dashboard/ComparisonSnapshot.h"

#include "platform/JsonCoding.h"

namespace orv {

ComparisonSnapshot ComparisonSnapshot::fromJson(const json::Object& object) {
    ComparisonSnapshot s;
    s.id = object.get<int>(QStringLiteral("id"));
    s.mode = object.get<TimelineMode>(QStringLiteral("mode"));
    s.appID = object.get<QString>(QStringLiteral("appID"));
    s.appName = object.get<QString>(QStringLiteral("appName"));
    s.before = object.get<SpanAggregate>(QStringLiteral("before"));
    s.after = object.get<SpanAggregate>(QStringLiteral("after"));
    // Snapshots saved without this key still load, with `before` taken as the first pick.
    s.laterPickedFirst = object.getOptional<bool>(QStringLiteral("laterPickedFirst")).value_or(false);
    return s;
}

QJsonObject ComparisonSnapshot::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("mode"), mode)
        .set(QStringLiteral("appID"), appID)
        .set(QStringLiteral("appName"), appName)
        .set(QStringLiteral("before"), before)
        .set(QStringLiteral("after"), after)
        .set(QStringLiteral("laterPickedFirst"), laterPickedFirst ? std::optional<bool>(true) : std::nullopt)
        .build();
}

}  // namespace orv
