/*
 * Maps the two ways of connecting to their texts and back; decoding uses the same lookup and turns
 * an unmatched text into a DecodingError that carries the path.
 */
#include "Model/Accounts/IntegrationAuthKind.h"

#include "platform/JsonCoding.h"

namespace orv {

std::optional<IntegrationAuthKind> IntegrationAuthKind::fromRawValue(const QString& rawValue) {
    if (rawValue == u"oauth2PKCE") return oauth2PKCE;
    if (rawValue == u"apiToken") return apiToken;
    return std::nullopt;
}

QString IntegrationAuthKind::rawValue() const {
    // Any value but apiToken is written as "oauth2PKCE", so a third case needs its own branch
    // here.
    return m_value == apiToken ? QStringLiteral("apiToken") : QStringLiteral("oauth2PKCE");
}

IntegrationAuthKind IntegrationAuthKind::fromJsonValue(const QJsonValue& value, const QString& path) {
    const QString text = json::Coder<QString>::decode(value, path);
    if (auto kind = fromRawValue(text)) return *kind;
    throw json::DecodingError(
        json::DecodingError::dataCorrupted, path,
        QStringLiteral("Cannot initialize IntegrationAuthKind from invalid String value ") + text);
}

}  // namespace orv
