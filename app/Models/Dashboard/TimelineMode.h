#pragma once
// How the dashboard's timeline table groups an app's days: by week, month, year, timeline event or
// day. Stored per app in the UI state as its integer: weekly 0, monthly 1, yearly 2, byEvent 3,
// daily 4 (the order in which the modes were added).
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

class TimelineMode {
public:
    enum Value { weekly = 0, monthly = 1, yearly = 2, byEvent = 3, daily = 4 };

    constexpr TimelineMode() = default;
    constexpr TimelineMode(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // weekly, monthly, yearly, byEvent, daily.
    static const QList<TimelineMode>& allCases();
    constexpr int rawValue() const { return int(m_value); }
    // Nothing for an integer outside 0 to 4.
    static std::optional<TimelineMode> fromRawValue(int rawValue);

    // Whether the table shows event lines: always by event, never by year, else the user's choice.
    bool showsEvents(bool preference) const;
    // The case's name, as screen descriptions give it: "weekly", "monthly", "yearly", "byEvent", "daily".
    QString caseName() const;
    // The title of the period column: "Week", "Month", "Year", "Period", "Day".
    QString periodTitle() const;

    // An integer 0 to 4; anything else is a decoding error.
    static TimelineMode fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const { return rawValue(); }

private:
    Value m_value = weekly;
};

inline size_t qHash(TimelineMode mode, size_t seed = 0) {
    return ::qHash(int(mode), seed);
}

}  // namespace orv
