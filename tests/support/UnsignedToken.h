#pragma once
// A JSON web token with `claims` and no signature worth the name, as the AI tools' sign-ins carry them
// (the tools and the product read what a token says of itself; none of them checks its signature).
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvtest {

inline QByteArray unsignedToken(const QJsonObject& claims) {
    const auto part = [](const QJsonObject& object) {
        return QJsonDocument(object)
            .toJson(QJsonDocument::Compact)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return part({{"alg", "none"}, {"typ", "JWT"}}) + "." + part(claims) + ".sig";
}

}  // namespace orvtest
