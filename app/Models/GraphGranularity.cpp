#include "app/Models/GraphGranularity.h"

#include "app/Models/IntegerRawValue.h"

namespace orv {

std::optional<GraphGranularity> GraphGranularity::fromRawValue(int rawValue) {
    if (rawValue < week || rawValue > day) return std::nullopt;
    return GraphGranularity(Value(rawValue));
}

const QList<GraphGranularity>& GraphGranularity::allCases() {
    static const QList<GraphGranularity> cases = {day, week, month, year};
    return cases;
}

GraphGranularity GraphGranularity::fromJsonValue(const QJsonValue& value, const QString& path) {
    return decodeIntegerRawValue<GraphGranularity>(value, path, "GraphGranularity");
}

}  // namespace orv
