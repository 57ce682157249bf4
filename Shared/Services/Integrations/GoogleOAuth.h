#pragma once
// The stateless steps of Google's OAuth 2.0 authorization-code sign-in with PKCE for a public client
// (no client secret) that answers on a loopback redirect: the PKCE pair, the random `state` that ties
// the answer to its request, the authorization URL, reading the code from the redirect (refusing a
// `state` that differs, compared in constant time), the form encoding of token requests and the one
// token request that both the sign-in's code exchange and the provider's refresh send.
//
// Stateless; any thread. requestTokens blocks: call it from a worker thread. Token requests and
// answers carry secrets: the client that sends them logs nothing (no line, no body).
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

#include "utils/CancelToken.h"

namespace orv {

class GoogleOAuth {
public:
    GoogleOAuth() = delete;

    // What the token endpoint's answer gives.
    struct Tokens {
        QString accessToken;
        QDateTime expiresAt;
        std::optional<QString> refreshToken;
    };

    struct PKCE {
        QString verifier;
        QString challenge;  // base64url of SHA-256 of the verifier; method "S256"
    };
    static constexpr const char* scope = "https://www.googleapis.com/auth/analytics.readonly";

    // "<accounts base>/o/oauth2/v2/auth"; the accounts host has the same override as the token host.
    static QUrl authorizationEndpoint();
    // 32 random bytes as base64url without padding (43 characters), and its S256 challenge.
    static PKCE makePKCE();
    // 32 random bytes as base64url: the `state` of one sign-in.
    static QString makeState();
    static QString base64URL(const QByteArray& bytes);
    // "http://127.0.0.1:<port>/" (the loopback redirect of a desktop client).
    static QString loopbackRedirectURI(quint16 port);
    // The browser's address: client_id, redirect_uri, response_type=code, scope, code_challenge,
    // code_challenge_method=S256, access_type=offline, prompt=consent, state.
    static QUrl authorizationURL(const QString& clientID, const QString& redirectURI,
                                 const QString& challenge, const QString& state);
    // The code of a redirect to `callback`. Throws IntegrationError: notAuthorized for a `state` other
    // than `expectedState` (checked first: nothing else of a redirect without it is read), then for an
    // "error" item with a value; malformedResponse without a code.
    static QString authorizationCode(const QUrl& callback, const QString& expectedState);
    // The code of the browser's request to the loopback redirect: `head` is the request up to its
    // blank line; it must start "GET /<path>?<query> HTTP/...", the path resolved against
    // `redirectURI`, then read as authorizationCode does. Throws IntegrationError (malformedResponse
    // for anything but such a request line).
    static QString redirectRequestCode(const QByteArray& head, const QString& redirectURI,
                                       const QString& expectedState);
    // Whether that request is such a GET whose query carries `expectedState`. Any local program can
    // connect to the loopback port; only the redirect of this sign-in's consent page knows the state.
    static bool carriesState(const QByteArray& head, const QString& redirectURI,
                             const QString& expectedState);
    // Keys in ascending order and written as they are; values percent-encoded outside A-Z a-z 0-9 - . _ ~.
    static QString formEncoded(const QMap<QString, QString>& form);

    // POSTs `form` (formEncoded) to "<oauth base>/token" with a 60-second limit and reads the answer
    // as readTokenAnswer does, the lifetime counted from `requestTime` (taken before sending). Throws
    // IntegrationError, or the transport's error unchanged.
    static Tokens requestTokens(const QMap<QString, QString>& form, const QDateTime& requestTime,
                                const qsw::CancelToken& cancel = {});
    // The token endpoint's answer: a status other than 200 is notAuthorized ("error_description",
    // else "error", else "HTTP <status>"); a body that is no JSON object, or one without
    // "access_token", malformedResponse; the lifetime "expires_in" (3600 when absent), fractions kept.
    // `body` is the answer's JSON object, none when it was no JSON object.
    static Tokens readTokenAnswer(int status, const std::optional<QJsonObject>& body,
                                  const QDateTime& requestTime);
    // The JSON object of a Google answer as the HTTP client parsed it; none for an array, raw bytes
    // or no body.
    static std::optional<QJsonObject> answerObject(const std::optional<QVariantMap>& map);
};

}  // namespace orv
