/*
 * Turns stored integers into granularities: fromJsonValue() decodes the number, and one that
 * fromRawValue() refuses becomes a DecodingError carrying the path.
 */
#include "app/Models/GraphGranularity.h"

#include "platform/JsonCoding.h"

namespace orv {

std::optional<GraphGranularity> GraphGranularity::fromRawValue(int rawValue) {
    // Two comparisons suffice because the raw values run without a gap from week, 0, to day, 3; -1
    // and 4 give nothing.
    if (rawValue < week || rawValue > day) return std::nullopt;
    return GraphGranularity(Value(rawValue));
}

const QList<GraphGranularity>& GraphGranularity::allCases() {
    static const QList<GraphGranularity> cases = {day, week, month, year};
    return cases;
}

GraphGranularity GraphGranularity::fromJsonValue(const QJsonValue& value, const QString& path) {
    const int raw = json::Coder<int>::decode(value, path);
    if (const auto granularity = fromRawValue(raw)) return *granularity;
    throw json::DecodingError(
        json::DecodingError::dataCorrupted, path,
        QStringLiteral("Cannot initialize GraphGranularity from invalid Int value %1").arg(raw));
}

}  // namespace orv
