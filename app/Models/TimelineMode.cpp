#include "app/Models/TimelineMode.h"

#include "platform/JsonCoding.h"

namespace orv {

std::optional<TimelineMode> TimelineMode::fromRawValue(int rawValue) {
    if (rawValue < weekly || rawValue > daily) return std::nullopt;
    return TimelineMode(Value(rawValue));
}

const QList<TimelineMode>& TimelineMode::allCases() {
    static const QList<TimelineMode> cases = {weekly, monthly, yearly, byEvent, daily};
    return cases;
}

bool TimelineMode::showsEvents(bool preference) const {
    switch (m_value) {
        case byEvent:
            return true;
        case yearly:
            return false;
        case weekly:
        case monthly:
        case daily:
            break;
    }
    return preference;
}

TimelineMode TimelineMode::fromJsonValue(const QJsonValue& value, const QString& path) {
    const int raw = json::Coder<int>::decode(value, path);
    if (const auto mode = fromRawValue(raw)) return *mode;
    throw json::DecodingError(
        json::DecodingError::dataCorrupted, path,
        QStringLiteral("Cannot initialize TimelineMode from invalid Int value %1").arg(raw));
}

}  // namespace orv
