/*
 * Builds and checks the messages of a Google sign-in, and sends its token requests. A caller makes
 * a PKCE pair and a state, opens authorizationURL with the challenge and the state, and hands the
 * browser's request head to redirectRequestCode. The code found there goes to requestTokens in a
 * form. Nothing is kept between these steps, so the caller must hold the verifier, the state and
 * the redirect address until the exchange is done. Failures that these steps detect themselves are
 * thrown as IntegrationError.
 */
#include "Services/Integrations/GoogleOAuth.h"

#include <QRandomGenerator>
#include <QUrlQuery>
#include <cmath>
#include <optional>

#include "Services/ASC/BaseServerInterface.h"
#include "Services/Integrations/GoogleAnalyticsProvider.h"
#include "Services/Integrations/IntegrationError.h"
#include "platform/Digest.h"
#include "platform/ServiceBaseURL.h"
#include "utils/HTTPError.h"

namespace orv {

namespace {

using Server = qsw::QSWServerInterface;

constexpr double tokenRequestTimeout = 60;

// The count must be a multiple of 4, because the system generator fills whole 32-bit words: 32
// bytes are 8 words. With any other count the last bytes would stay uninitialized.
QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), count / 4);
    return bytes;
}

// Equal texts in a time that does not depend on where they differ.
bool constantTimeEqual(const QString& a, const QString& b) {
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // A difference in length is recorded here and never cleared, so the loop can stop at the
    // shorter text without a prefix passing as equal.
    unsigned char difference = x.size() == y.size() ? 0 : 1;
    const qsizetype length = std::min(x.size(), y.size());
    // Differences are gathered with OR and the loop has no early exit, since leaving at the first
    // wrong byte would show how much of the text was right.
    for (qsizetype i = 0; i < length; ++i) difference |= static_cast<unsigned char>(x.at(i) ^ y.at(i));
    // Two empty texts do not match. Callers pass an empty text for a missing state, which must not
    // be accepted even if the expected one were empty.
    return difference == 0 && !x.isEmpty();
}

// The first of several items with one name wins: "state=a&state=b" gives "a". An item without a
// value gives an empty text, an absent one gives nothing.
std::optional<QString> firstItem(const QUrlQuery& query, const QString& name) {
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        if (key == name) return value;
    return std::nullopt;
}

// The address a request "GET /<path>?<query> HTTP/..." asks for, resolved against the redirect;
// absent for any other request line.
std::optional<QUrl> redirectCallback(const QByteArray& head, const QString& redirectURI) {
    // Without a line break indexOf gives -1 and left gives an empty line, which splits into one
    // part and is refused below.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || requestLine[0] != "GET" || !requestLine[1].startsWith('/'))
        return std::nullopt;
    return QUrl(redirectURI).resolved(QUrl::fromEncoded(requestLine[1], QUrl::StrictMode));
}

// A value that is missing or no string reads as empty, which lets readTokenAnswer move on to its
// next choice of message.
QString textOf(const QJsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

}  // namespace

QUrl GoogleOAuth::authorizationEndpoint() {
    QUrl url = ServiceBaseURL::resolve(QUrl(QStringLiteral("https://accounts.google.com")),
                                       GoogleAnalyticsProvider::oauthOverrideVariable,
                                       QStringLiteral("Google sign-in"));
    // Trailing slashes go first so that the join does not double them: a base path "/stub/" gives
    // "/stub/o/oauth2/v2/auth".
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
    // The hash is taken over the verifier's text, not over the 32 random bytes behind it, because
    // the server hashes the text it receives in the code exchange.
    pkce.challenge = base64URL(Digest::of(pkce.verifier.toUtf8()));
    return pkce;
}

QString GoogleOAuth::makeState() {
    return base64URL(randomBytes(32));
}

// The code exchange must repeat this address exactly as the authorization request gave it, the
// final slash included.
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
    // Values are percent-encoded here, so the ":" and "/" of the redirect address become "%3A" and
    // "%2F". The strict mode below then takes the query as already encoded.
    QStringList encoded;
    for (const auto& [name, value] : items)
        encoded << name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    url.setQuery(encoded.join(u'&'), QUrl::StrictMode);
    return url;
}

QString GoogleOAuth::authorizationCode(const QUrl& callback, const QString& expectedState) {
    const QUrlQuery query(callback);
    // A redirect that does not carry this sign-in's state was not started by it: its error is not
    // Google's and is not read.
    if (!constantTimeEqual(firstItem(query, QStringLiteral("state")).value_or(QString()), expectedState))
        throw IntegrationError::notAuthorized(
            QStringLiteral("the sign-in answer didn’t come from this sign-in"));
    if (const std::optional<QString> error = firstItem(query, QStringLiteral("error"));
        error && !error->isEmpty())
        throw IntegrationError::notAuthorized(*error);
    // An empty code counts as none and ends in malformedResponse.
    if (const std::optional<QString> code = firstItem(query, QStringLiteral("code"));
        code && !code->isEmpty())
        return *code;
    throw IntegrationError::malformedResponse(QStringLiteral("redirect without a code"));
}

QString GoogleOAuth::redirectRequestCode(const QByteArray& head, const QString& redirectURI,
                                         const QString& expectedState) {
    const std::optional<QUrl> callback = redirectCallback(head, redirectURI);
    if (!callback)
        throw IntegrationError::malformedResponse(
            QStringLiteral("the browser's answer wasn't a sign-in redirect"));
    return authorizationCode(*callback, expectedState);
}

// Gives false where redirectRequestCode would throw over the request line or the state, so a
// listener can pass over a stray connection and keep waiting. A true result does not promise a
// code: the redirect may still carry an error.
bool GoogleOAuth::carriesState(const QByteArray& head, const QString& redirectURI,
                               const QString& expectedState) {
    const std::optional<QUrl> callback = redirectCallback(head, redirectURI);
    return callback &&
           constantTimeEqual(firstItem(QUrlQuery(*callback), QStringLiteral("state")).value_or(QString()),
                             expectedState);
}

QString GoogleOAuth::formEncoded(const QMap<QString, QString>& form) {
    QStringList pairs;
    for (auto it = form.cbegin(); it != form.cend(); ++it)
        pairs << it.key() + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(it.value()));
    return pairs.join(u'&');
}

std::optional<QJsonObject> GoogleOAuth::answerObject(const std::optional<QVariantMap>& map) {
    // The HTTP client returns a map even for an array or raw bytes, stored under these two keys.
    // Such a map is a wrapper, not the object Google sent.
    if (!map || map->contains(Server::insertedDataKey) || map->contains(Server::insertedArrayKey))
        return std::nullopt;
    return QJsonObject::fromVariantMap(*map);
}

GoogleOAuth::Tokens GoogleOAuth::readTokenAnswer(int status, const std::optional<QJsonObject>& body,
                                                 const QDateTime& requestTime) {
    // The status is judged before the body, so a refusal with an unreadable body is still
    // notAuthorized, with a text such as "HTTP 503".
    if (status != 200) {
        QString detail = body ? textOf(body->value(QLatin1String("error_description"))) : QString();
        if (detail.isEmpty() && body) detail = textOf(body->value(QLatin1String("error")));
        if (detail.isEmpty()) detail = QStringLiteral("HTTP %1").arg(status);
        throw IntegrationError::notAuthorized(detail);
    }
    if (!body) throw IntegrationError::malformedResponse(QStringLiteral("token endpoint returned non-JSON"));
    const QJsonValue access = body->value(QLatin1String("access_token"));
    if (!access.isString() || access.toString().isEmpty())
        throw IntegrationError::malformedResponse(QStringLiteral("token response without access_token"));
    const QJsonValue lifetime = body->value(QLatin1String("expires_in"));
    // A lifetime sent as a string, such as "3599", is no JSON number and also falls back to 3600.
    const double seconds =
        lifetime.isDouble() && std::isfinite(lifetime.toDouble()) ? lifetime.toDouble() : 3600;
    Tokens tokens;
    tokens.accessToken = access.toString();
    // Rounded to milliseconds: 3599.5 seconds adds 3599500. Counting from before the request makes
    // the expiry early rather than late by the time the answer took.
    tokens.expiresAt = requestTime.addMSecs(qint64(std::llround(seconds * 1000)));
    // Left unset when the answer brings no refresh token, so the caller can tell that it has no
    // new one to store.
    if (const QJsonValue refresh = body->value(QLatin1String("refresh_token")); refresh.isString())
        tokens.refreshToken = refresh.toString();
    return tokens;
}

GoogleOAuth::Tokens GoogleOAuth::requestTokens(const QMap<QString, QString>& form,
                                               const QDateTime& requestTime, const qsw::CancelToken& cancel) {
    // This client logs nothing at all: the form holds the code or the refresh token, the answer the
    // access and refresh tokens.
    BaseServerInterface oauth;
    oauth.setBaseURL(GoogleAnalyticsProvider::oauthBaseURL());
    oauth.setRequestTimeoutInterval(tokenRequestTimeout);
    const Server::HTTPHeaders headers{
        {QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded")}};
    // The form itself carries the credentials, so the client is told to leave out its own
    // authorization header.
    const Server::RequestOptionMap options{{Server::RequestOptions::skipAuthHeader, true}};
    try {
        const Server::Reply reply = oauth.sendRequest(QStringLiteral("/token"), formEncoded(form).toUtf8(),
                                                      headers, {}, options, Server::HTTPMethod::post, cancel);
        // A reply without a response object counts as status 0 and is therefore refused as "HTTP
        // 0".
        return readTokenAnswer(reply.response ? reply.response->statusCode() : 0, answerObject(reply.map),
                               requestTime);
    } catch (const qsw::HTTPError& e) {
        // An HTTP refusal arrives as an exception. Reading it with the same function turns
        // Google's error text into notAuthorized; other transport errors are not caught here.
        return readTokenAnswer(e.statusCode(), answerObject(e.response()), requestTime);
    }
}

}  // namespace orv
