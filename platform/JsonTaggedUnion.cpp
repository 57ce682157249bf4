/*
 * Converts between a case name with its payload and a one-member JSON object, counting the
 * matching keys before it reads a payload.
 */
#include "platform/JsonTaggedUnion.h"

namespace orv::json {

TaggedUnion::Case TaggedUnion::decode(const Object& object, const QStringList& caseNames) {
    QString found;
    int count = 0;
    for (auto it = object.raw().begin(); it != object.raw().end(); ++it) {
        if (!caseNames.contains(it.key())) continue;
        found = it.key();
        ++count;
    }
    // For cases a and b, {"a": {}, "x": 1} gives count 1; {"a": {}, "b": {}} gives 2 and throws.
    if (count != 1)
        throw DecodingError(DecodingError::typeMismatch, object.path(),
                            QStringLiteral("Invalid number of keys found, expected one."));
    return {found, Object::from(object.raw().value(found), object.pathOf(found))};
}

QJsonObject TaggedUnion::encode(const QString& caseName, const QJsonObject& payload) {
    return QJsonObject{{caseName, payload}};
}

}  // namespace orv::json
