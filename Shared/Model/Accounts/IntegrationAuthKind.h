#pragma once
// How the user connects an analytics integration: signing in through OAuth 2 with PKCE, or pasting
// an API token. The text form (JSON) is the raw value; a text that names no case fails decoding.
#include <QHashFunctions>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace orv {

class IntegrationAuthKind {
public:
    enum Value { oauth2PKCE, apiToken };

    constexpr IntegrationAuthKind() = default;
    constexpr IntegrationAuthKind(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static std::optional<IntegrationAuthKind> fromRawValue(const QString& rawValue);
    QString rawValue() const;

    static IntegrationAuthKind fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const { return rawValue(); }

private:
    Value m_value = oauth2PKCE;
};

inline size_t qHash(IntegrationAuthKind kind, size_t seed = 0) {
    return ::qHash(kind.rawValue(), seed);
}

}  // namespace orv
