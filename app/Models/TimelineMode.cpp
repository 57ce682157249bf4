/*
 * Maps timeline modes to their stored integers, titles and event visibility. Reading JSON ends
 * either in a valid mode or in a thrown DecodingError that carries the path.
 */
#include "app/Models/TimelineMode.h"

#include <cmath>

#include "platform/JsonCoding.h"

namespace orv {

const QList<TimelineMode>& TimelineMode::allCases() {
    static const QList<TimelineMode> cases = {weekly, monthly, yearly, byEvent, daily};
    return cases;
}

std::optional<TimelineMode> TimelineMode::fromRawValue(qint64 rawValue) {
    if (rawValue < 0 || rawValue > int(daily)) return std::nullopt;
    return TimelineMode(Value(rawValue));
}

bool TimelineMode::showsEvents(bool preference) const {
    if (m_value == byEvent) return true;
    if (m_value == yearly) return false;
    return preference;
}

QString TimelineMode::periodTitle() const {
    // With no default label, a compiler's switch warning can point out a mode added later.
    switch (m_value) {
        case weekly:
            return QStringLiteral("Week");
        case monthly:
            return QStringLiteral("Month");
        case yearly:
            return QStringLiteral("Year");
        case byEvent:
            return QStringLiteral("Period");
        case daily:
            break;
    }
    return QStringLiteral("Day");
}

TimelineMode TimelineMode::fromJsonValue(const QJsonValue& value, const QString& path) {
    if (!value.isDouble()) json::throwTypeMismatch(path, QStringLiteral("Int"), value);
    const double number = value.toDouble();
    // Whole value and size are tested before the cast, because converting a double that does not
    // fit an integer is undefined. 3.0 gives byEvent, while 2.5 goes on to the throw.
    if (number == std::floor(number) && std::abs(number) < 1e15) {
        if (auto mode = fromRawValue(qint64(number))) return *mode;
    }
    throw json::DecodingError(
        json::DecodingError::dataCorrupted, path,
        QStringLiteral("Cannot initialize TimelineMode from invalid Int value ") + QString::number(number));
}

}  // namespace orv
