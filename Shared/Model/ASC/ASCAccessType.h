#pragma once
// The access type of an analytics report request the client creates. Construction from a raw value
// is exact and case-sensitive.
#include <QString>
#include <optional>

namespace orv {

class ASCAccessType {
public:
    enum Value { ongoing, oneTimeSnapshot };

    constexpr ASCAccessType(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "ONGOING", "ONE_TIME_SNAPSHOT".
    QString rawValue() const;
    static std::optional<ASCAccessType> fromRawValue(const QString& rawValue);

private:
    Value m_value;
};

}  // namespace orv
