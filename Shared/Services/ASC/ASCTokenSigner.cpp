/*
 * Builds a signed ES256 web token from a key ID, an issuer ID, a PEM key and two times. Data runs
 * one way: readP256Key turns the PEM text into an OpenSSL key, makeToken checks the remaining
 * inputs and joins header and payload, signRaw signs that text, and base64URL encodes the three
 * segments. Failures leave as ASCTokenSignerError, with OpenSSL's own reason where its error queue
 * holds one. The functions share no key or token state, so each call parses the PEM again.
 */
#include "Services/ASC/ASCTokenSigner.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <memory>

#include "Services/ASC/ASCTokenSignerError.h"

namespace orv {

namespace {

struct PKeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;

// ERR_get_error takes the oldest entry, which is usually the root cause, and the rest of the queue
// is then dropped so that it can't be blamed on a later call. The fallback text serves when
// OpenSSL queued nothing.
QString takeOpenSSLError(const char* fallback) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (!code) return QString::fromLatin1(fallback);
    char buffer[256] = {};
    ERR_error_string_n(code, buffer, sizeof buffer);
    return QString::fromLatin1(buffer);
}

PKey readP256Key(const QString& pem) {
    // The error queue belongs to the thread and may hold entries of unrelated calls; without this,
    // a failure below could report one of them as its reason.
    ERR_clear_error();
    const QByteArray bytes = pem.toUtf8();
    // The memory BIO reads from the byte array without copying it, so the array must be declared
    // first and outlive the BIO.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())),
                                                  BIO_free);
    if (!bio) throw ASCTokenSignerError::invalidPrivateKey(takeOpenSSLError("out of memory"));
    // Matches only a plain "PRIVATE KEY" block. An "EC PRIVATE KEY" block, for instance, is passed
    // over and ends in the error below.
    PKCS8_PRIV_KEY_INFO* info = PEM_read_bio_PKCS8_PRIV_KEY_INFO(bio.get(), nullptr, nullptr, nullptr);
    if (!info) throw ASCTokenSignerError::invalidPrivateKey(takeOpenSSLError("no PKCS#8 private key block"));
    PKey key(EVP_PKCS82PKEY(info));
    // The conversion does not take over the parsed block, so it is freed here by hand, before the
    // checks below can throw.
    PKCS8_PRIV_KEY_INFO_free(info);
    if (!key) throw ASCTokenSignerError::invalidPrivateKey(takeOpenSSLError("unreadable private key"));
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC)
        throw ASCTokenSignerError::invalidPrivateKey(QStringLiteral("the private key is not an EC key"));
    char group[64] = {};
    size_t length = 0;
    // OpenSSL names P-256 "prime256v1". Another curve must be refused here, because signRaw relies
    // on r and s fitting 32 bytes each.
    if (!EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group,
                                        &length) ||
        QByteArray(group) != "prime256v1") {
        ERR_clear_error();
        throw ASCTokenSignerError::invalidPrivateKey(
            QStringLiteral("the private key is not on the P-256 curve"));
    }
    return key;
}

// OpenSSL returns an ECDSA signature as DER, whose length varies, while a JWT needs r and s as two
// fixed 32-byte numbers. The DER form is therefore parsed and written out again as 64 bytes.
QByteArray signRaw(EVP_PKEY* key, const QByteArray& message) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t derLength = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &derLength,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size())) != 1)
        throw ASCTokenSignerError::invalidPrivateKey(takeOpenSSLError("signing failed"));
    // The first call gave only an upper bound. The second sets derLength to the bytes really
    // written, often fewer, which is why the parser below gets derLength and not the array's size.
    QByteArray der(qsizetype(derLength), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(der.data()), &derLength,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size())) != 1)
        throw ASCTokenSignerError::invalidPrivateKey(takeOpenSSLError("signing failed"));
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(
        d2i_ECDSA_SIG(nullptr, &cursor, long(derLength)), ECDSA_SIG_free);
    if (!sig) throw ASCTokenSignerError::invalidPrivateKey(takeOpenSSLError("signing failed"));
    QByteArray raw(64, '\0');
    auto* out = reinterpret_cast<unsigned char*>(raw.data());
    // Pads on the left with zeros: an r of 31 bytes becomes one zero byte and then its 31 bytes,
    // so s still starts at offset 32.
    if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), out, 32) != 32 ||
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), out + 32, 32) != 32)
        throw ASCTokenSignerError::invalidPrivateKey(QStringLiteral("signing failed"));
    return raw;
}

}  // namespace

bool ASCTokenSigner::isValidKeyID(const QString& keyID) {
    static const QRegularExpression form(QStringLiteral("^[A-Z0-9]{10}$"));
    return form.match(keyID).hasMatch();
}

bool ASCTokenSigner::isValidIssuerID(const QString& issuerID) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return form.match(issuerID).hasMatch();
}

QByteArray ASCTokenSigner::base64URL(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Parses the key and frees it at once; the only result is whether it throws. No trial signature is
// made.
void ASCTokenSigner::checkPrivateKey(const QString& privateKeyPEM) {
    readP256Key(privateKeyPEM);
}

QString ASCTokenSigner::makeToken(const QString& keyID, const QString& issuerID, const QString& privateKeyPEM,
                                  double issuedAt, double lifetime) {
    // The key is checked first, so with both a bad key and a bad key ID the caller sees
    // invalidPrivateKey.
    PKey key = readP256Key(privateKeyPEM);
    if (!isValidKeyID(keyID)) throw ASCTokenSignerError::invalidIdentifier(QStringLiteral("key ID"));
    if (!isValidIssuerID(issuerID)) throw ASCTokenSignerError::invalidIdentifier(QStringLiteral("issuer ID"));
    // The limits keep the conversions to qint64 defined and the sum below far from overflow: at
    // most 2e15, where qint64 reaches about 9.2e18.
    if (!std::isfinite(issuedAt) || !std::isfinite(lifetime) || std::fabs(issuedAt) > 1e15 ||
        std::fabs(lifetime) > 1e15)
        throw ASCTokenSignerError::invalidIdentifier(QStringLiteral("token time"));
    // Each value is truncated before the addition: 1000.9 with a lifetime of 60.9 gives iat 1000
    // and exp 1060, not 1061.
    const qint64 iat = qint64(std::trunc(issuedAt));
    const qint64 exp = iat + qint64(std::trunc(lifetime));

    // Written by hand because QJsonObject sorts its keys and would put "aud" first in the payload.
    // Nothing is escaped here, so the texts must pass the identifier checks above.
    const QByteArray header = QByteArrayLiteral("{\"alg\":\"ES256\",\"kid\":\"") + keyID.toLatin1() +
                              QByteArrayLiteral("\",\"typ\":\"JWT\"}");
    const QByteArray payload = QByteArrayLiteral("{\"iss\":\"") + issuerID.toLatin1() +
                               QByteArrayLiteral("\",\"iat\":") + QByteArray::number(iat) +
                               QByteArrayLiteral(",\"exp\":") + QByteArray::number(exp) +
                               QByteArrayLiteral(",\"aud\":\"appstoreconnect-v1\"}");
    // The signature covers these exact encoded bytes, so the same text must go into the token
    // unchanged.
    const QByteArray signingInput = base64URL(header) + '.' + base64URL(payload);
    const QByteArray signature = signRaw(key.get(), signingInput);
    return QString::fromLatin1(signingInput + '.' + base64URL(signature));
}

}  // namespace orv
