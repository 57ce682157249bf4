/*
 * Converts one highlight to and from its JSON object; both directions must use the same two keys,
 * or written data no longer reads.
 */
#include "app/Models/Dashboard/HeaderHighlightPreference.h"

#include "platform/JsonCoding.h"

namespace orv {

HeaderHighlightPreference HeaderHighlightPreference::fromJson(const json::Object& object) {
    return {object.get<QString>(QStringLiteral("id")), object.get<int>(QStringLiteral("colorIndex"))};
}

QJsonObject HeaderHighlightPreference::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("colorIndex"), colorIndex}};
}

}  // namespace orv
