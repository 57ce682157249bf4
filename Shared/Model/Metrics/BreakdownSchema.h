#pragma once
// What the days of a breakdown file were collected with: the metric keys and the dimension raw
// values. Days collected without a dimension cannot be told apart from days on which it had no data
// unless their schema says so. JSON: {"metrics": [...], "dimensions": [...]}, both required.
#include <QJsonObject>
#include <QStringList>

#include "platform/RecordHashing.h"

namespace orv {

namespace json {
class Object;
}

struct BreakdownSchema {
    QStringList metrics;
    QStringList dimensions;

    bool operator==(const BreakdownSchema&) const = default;

    static BreakdownSchema fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

inline size_t qHash(const BreakdownSchema& schema, size_t seed = 0) {
    return hashing::combine(hashing::hashList(schema.metrics, seed),
                            hashing::hashList(schema.dimensions, seed));
}

}  // namespace orv
