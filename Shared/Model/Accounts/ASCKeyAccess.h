#pragma once
// What an App Store Connect API key was found able to do when it was last tested. The raw value is
// also the JSON form; a text that names no case fails decoding.
#include <QHashFunctions>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace orv {

class ASCKeyAccess {
public:
    enum Value { analyticsReports, reportRequests, listing };

    constexpr ASCKeyAccess() = default;
    constexpr ASCKeyAccess(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static std::optional<ASCKeyAccess> fromRawValue(const QString& rawValue);
    QString rawValue() const;

    static ASCKeyAccess fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const { return rawValue(); }

private:
    Value m_value = analyticsReports;
};

inline size_t qHash(ASCKeyAccess access, size_t seed = 0) {
    return ::qHash(int(access), seed);
}

}  // namespace orv
