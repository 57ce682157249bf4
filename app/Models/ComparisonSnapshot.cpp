/*
 * Turns a snapshot into JSON and back with the same six keys on both sides, so a key renamed in
 * fromJson must be renamed in toJson too, or saved snapshots can no longer be read.
 */
#include "app/Models/ComparisonSnapshot.h"

#include "platform/JsonCoding.h"

namespace orv {

ComparisonSnapshot ComparisonSnapshot::fromJson(const json::Object& object) {
    // A field added to the struct needs a line here and one in toJson.
    ComparisonSnapshot snapshot;
    snapshot.id = object.get<int>(QStringLiteral("id"));
    snapshot.mode = object.get<TimelineMode>(QStringLiteral("mode"));
    snapshot.appID = object.get<QString>(QStringLiteral("appID"));
    snapshot.appName = object.get<QString>(QStringLiteral("appName"));
    snapshot.before = object.get<SpanAggregate>(QStringLiteral("before"));
    snapshot.after = object.get<SpanAggregate>(QStringLiteral("after"));
    return snapshot;
}

QJsonObject ComparisonSnapshot::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("mode"), mode)
        .set(QStringLiteral("appID"), appID)
        .set(QStringLiteral("appName"), appName)
        .set(QStringLiteral("before"), before)
        .set(QStringLiteral("after"), after);
}

}  // namespace orv
