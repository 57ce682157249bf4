#pragma once
// The provider-neutral metric of a connected analytics integration: what a provider's own metric key
// is mapped to, and what the integration-sourced daily columns are read from. The text form (JSON)
// is the case name.
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

class CanonicalMetric {
public:
    enum Value {
        dailyActiveUsers,
        weeklyActiveUsers,
        monthlyActiveUsers,
        newUsers,
        sessions,
        engagementDuration
    };

    constexpr CanonicalMetric() = default;
    constexpr CanonicalMetric(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Exact, case-sensitive match of the case name; nothing for any other text.
    static std::optional<CanonicalMetric> fromRawValue(const QString& rawValue);
    QString rawValue() const;
    static const QList<CanonicalMetric>& allCases();

    static CanonicalMetric fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const { return rawValue(); }

private:
    Value m_value = dailyActiveUsers;
};

inline size_t qHash(CanonicalMetric metric, size_t seed = 0) {
    return ::qHash(int(metric), seed);
}

}  // namespace orv
