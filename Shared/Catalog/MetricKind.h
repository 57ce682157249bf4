#pragma once
// The display kind of a metric value: it decides how the value is written (English, en_US numbers,
// whatever the user's locale).
#include <QString>
#include <optional>

namespace orv {

class MetricKind {
public:
    enum Value { count, rate, money, ratio, duration };

    constexpr MetricKind() = default;
    constexpr MetricKind(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Nothing stays nothing. count: as compactNumber; rate: "12.34%"; money: "-$12.50" (the currency
    // code is used only here); ratio: one decimal, also for large values; duration: durationLabel.
    std::optional<QString> format(std::optional<double> value, const QString& currency) const;

private:
    Value m_value = count;
};

}  // namespace orv
