#pragma once
// The order of the Insights tab. The text raw value is the stored form; an unknown text reads as no
// value (the tab then falls back to `latest`).
#include <QList>
#include <QString>
#include <optional>

namespace orv {

class InsightSort {
public:
    enum Value { latest, oldest, severity, category };

    constexpr InsightSort() = default;
    constexpr InsightSort(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static std::optional<InsightSort> fromRawValue(const QString& rawValue);
    QString rawValue() const;
    static const QList<InsightSort>& allCases();

private:
    Value m_value = latest;
};

}  // namespace orv
