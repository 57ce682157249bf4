#pragma once
// How often an AI-written report covers the app: weekly, monthly or annually. The text form (JSON)
// is the case name.
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace orv {

class ReportCadence {
public:
    enum Value { weekly, monthly, annual };

    constexpr ReportCadence() = default;
    constexpr ReportCadence(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static std::optional<ReportCadence> fromRawValue(const QString& rawValue);
    QString rawValue() const;
    static const QList<ReportCadence>& allCases();

    static ReportCadence fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const { return rawValue(); }

private:
    Value m_value = weekly;
};

inline size_t qHash(ReportCadence cadence, size_t seed = 0) {
    return ::qHash(int(cadence), seed);
}

}  // namespace orv
