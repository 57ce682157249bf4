#pragma once
// How the dashboard's timeline table groups its rows. The integer raw value is the stored form (the
// window state keeps one per app); an integer outside 0...4 names no mode.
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

    static std::optional<TimelineMode> fromRawValue(int rawValue);
    constexpr int rawValue() const { return int(m_value); }
    static const QList<TimelineMode>& allCases();

    // Whether a timeline table in this mode shows event rows: by event always, yearly never, the
    // other modes when the user's events preference is on.
    bool showsEvents(bool preference) const;

    static TimelineMode fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const { return rawValue(); }

private:
    Value m_value = weekly;
};

}  // namespace orv
