#include "Services/Integrations/GoogleOAuth.h"

#include <QRandomGenerator>
#include <QUrlQuery>

#include "Services/Integrations/GoogleAnalyticsProvider.h"
#include "Services/Integrations/IntegrationError.h"
#include "platform/Digest.h"
#include "platform/ServiceBaseURL.h"

namespace orv {

namespace {

QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), count / 4);
    return bytes;
}

// Equal texts in a time that does not depend on where they differ.
bool constantTimeEqual(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    unsigned char difference = x.size() == y.size() ? 0 : 1;
    const qsizetype length = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < length; ++i) difference |= static_cast<unsigned char>(x.at(i) ^ y.at(i));
    return difference == 0 && !x.isEmpty();
}

std::optional<QString> firstItem(const QUrlQuery& query, const QString& name) {
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        if (key == name) return value;
    return std::nullopt;
}

}  // namespace

QUrl GoogleOAuth::authorizationEndpoint() {
    QUrl url = ServiceBaseURL::resolve(QUrl(QStringLiteral("https://accounts.google.com")),
                                       GoogleAnalyticsProvider::oauthOverrideVariable,
                                       QStringLiteral("Google sign-in"));
    QString path = url.path();
    while (path.endsWith(u'/')) path.chop(1);
    url.setPath(path + QStringLiteral("/o/oauth2/v2/auth"));
    return url;
}

QString GoogleOAuth::base64URL(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

GoogleOAuth::PKCE GoogleOAuth::makePKCE() {
    PKCE pkce;
    pkce.verifier = base64URL(randomBytes(32));
    pkce.challenge = base64URL(Digest::of(pkce.verifier.toUtf8()));
    return pkce;
}

QString GoogleOAuth::makeState() {
    return base64URL(randomBytes(32));
}

QString GoogleOAuth::loopbackRedirectURI(quint16 port) {
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

QUrl GoogleOAuth::authorizationURL(const QString& clientID, const QString& redirectURI,
                                   const QString& challenge, const QString& state) {
    QUrl url = authorizationEndpoint();
    QUrlQuery query;
    const QList<QPair<QString, QString>> items{
        {QStringLiteral("client_id"), clientID},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QString::fromLatin1(scope)},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("access_type"), QStringLiteral("offline")},
        {QStringLiteral("prompt"), QStringLiteral("consent")},
        {QStringLiteral("state"), state},
    };
    QStringList encoded;
    for (const auto& [name, value] : items)
        encoded << name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    url.setQuery(encoded.join(u'&'), QUrl::StrictMode);
    return url;
}

QString GoogleOAuth::authorizationCode(const QUrl& callback, const QString& expectedState) {
    const QUrlQuery query(callback);
    if (const std::optional<QString> error = firstItem(query, QStringLiteral("error"));
        error && !error->isEmpty())
        throw IntegrationError::notAuthorized(*error);
    // A redirect that does not carry this sign-in's state was not started by it.
    if (!constantTimeEqual(firstItem(query, QStringLiteral("state")).value_or(QString()), expectedState))
        throw IntegrationError::notAuthorized(
            QStringLiteral("the sign-in answer didn’t come from this sign-in"));
    if (const std::optional<QString> code = firstItem(query, QStringLiteral("code"));
        code && !code->isEmpty())
        return *code;
    throw IntegrationError::malformedResponse(QStringLiteral("redirect without a code"));
}

QString GoogleOAuth::formEncoded(const QMap<QString, QString>& form) {
    QStringList pairs;
    for (auto it = form.cbegin(); it != form.cend(); ++it)
        pairs << it.key() + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(it.value()));
    return pairs.join(u'&');
}

}  // namespace orv
