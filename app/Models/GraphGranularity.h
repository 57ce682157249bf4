#pragma once
// A graph's bucket size. The integer raw value is the stored form (a saved graph tab holds it); any
// other integer names no granularity. Declaration order (allCases) differs from the raw values.
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

class GraphGranularity {
public:
    enum Value { week = 0, month = 1, year = 2, day = 3 };

    constexpr GraphGranularity() = default;
    constexpr GraphGranularity(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static std::optional<GraphGranularity> fromRawValue(int rawValue);
    constexpr int rawValue() const { return int(m_value); }
    // day, week, month, year.
    static const QList<GraphGranularity>& allCases();

    static GraphGranularity fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const { return rawValue(); }

private:
    Value m_value = week;
};

}  // namespace orv
