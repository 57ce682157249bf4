/*
 * Converts a timeline grouping to its texts and back from its stored integer. Reading goes through
 * fromRawValue, which refuses unknown integers; the two switches then supply the names that depend
 * on the case.
 */
#include "app/Models/Dashboard/TimelineMode.h"

#include "app/Models/Common/IntegerRawValue.h"

namespace orv {

const QList<TimelineMode>& TimelineMode::allCases() {
    static const QList<TimelineMode> cases = {weekly, monthly, yearly, byEvent, daily};
    return cases;
}

std::optional<TimelineMode> TimelineMode::fromRawValue(int rawValue) {
    // The two bounds suffice because the values run from 0 to 4 without a gap. A mode added after
    // daily needs the upper bound moved and an entry in allCases, or its stored integer would be
    // refused: 5 gives nothing today.
    if (rawValue < weekly || rawValue > daily) return std::nullopt;
    return TimelineMode(Value(rawValue));
}

bool TimelineMode::showsEvents(bool preference) const {
    if (m_value == byEvent) return true;
    if (m_value == yearly) return false;
    return preference;
}

QString TimelineMode::caseName() const {
    switch (m_value) {
        case weekly:
            return QStringLiteral("weekly");
        case monthly:
            return QStringLiteral("monthly");
        case yearly:
            return QStringLiteral("yearly");
        case byEvent:
            return QStringLiteral("byEvent");
        case daily:
            return QStringLiteral("daily");
    }
    return {};
}

QString TimelineMode::periodTitle() const {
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
            // Daily shares the final return, which also gives the function a result for a value
            // outside the enum.
            break;
    }
    return QStringLiteral("Day");
}

TimelineMode TimelineMode::fromJsonValue(const QJsonValue& value, const QString& path) {
    return decodeIntegerRawValue<TimelineMode>(value, path, "TimelineMode");
}

}  // namespace orv
