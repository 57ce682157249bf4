#pragma once
// Signs the short-lived ES256 JSON Web Tokens App Store Connect accepts: header {alg, kid, typ},
// payload {iss, iat, exp, aud "appstoreconnect-v1"} as compact JSON in that member order, and the
// raw 64-byte r||s signature, each segment base64url without padding.
//
// The key ID (10 upper-case letters or digits) and the issuer ID (a UUID) are checked before they
// are written into the token, so no text can change its JSON. The key is read from PKCS#8 PEM, must
// be on P-256, and is not kept after the call. Pure apart from OpenSSL; safe on any thread.
#include <QByteArray>
#include <QString>

namespace orv {

class ASCTokenSigner {
public:
    ASCTokenSigner() = delete;

    // `issuedAt` in seconds since 1970 (truncated towards zero for "iat"); "exp" = iat +
    // trunc(lifetime). Throws ASCTokenSignerError.
    static QString makeToken(const QString& keyID, const QString& issuerID, const QString& privateKeyPEM,
                             double issuedAt, double lifetime);

    // Throws ASCTokenSignerError (invalidPrivateKey, with the reason) unless the text holds a
    // PKCS#8 PEM private key on P-256: the check every token's key passes.
    static void checkPrivateKey(const QString& privateKeyPEM);

    static bool isValidKeyID(const QString& keyID);
    static bool isValidIssuerID(const QString& issuerID);
    // Standard base64 with "=" removed, "+" -> "-", "/" -> "_".
    static QByteArray base64URL(const QByteArray& bytes);
};

}  // namespace orv
