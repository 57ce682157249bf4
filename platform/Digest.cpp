/*
 * Runs one OpenSSL hash per object: the constructor starts the context, add() feeds it and
 * result() closes it. The static helpers take those steps in one go for a whole buffer. An OpenSSL
 * call that fails ends in the same qsw::Error.
 */
#include "platform/Digest.h"

#include <openssl/evp.h>

#include "utils/Error.h"

namespace orv {

namespace {

[[noreturn]] void digestUnavailable() {
    throw qsw::Error(QStringLiteral("The digest couldn\u2019t be computed."));
}

}  // namespace

Digest::Digest(Algorithm algorithm) : m_context(EVP_MD_CTX_new()) {
    const EVP_MD* type = algorithm == Algorithm::md5 ? EVP_md5() : EVP_sha256();
    if (!m_context || EVP_DigestInit_ex(m_context, type, nullptr) != 1) {
        // A constructor that throws never reaches its destructor, so the context is released here;
        // freeing null does nothing.
        EVP_MD_CTX_free(m_context);
        digestUnavailable();
    }
}

Digest::~Digest() {
    EVP_MD_CTX_free(m_context);
}

void Digest::add(const char* data, qsizetype size) {
    if (size > 0 && EVP_DigestUpdate(m_context, data, size_t(size)) != 1) digestUnavailable();
}

QByteArray Digest::result() {
    // Sized for OpenSSL's largest digest; the call reports the real length, 32 bytes for SHA-256
    // or 16 for MD5.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(m_context, digest, &size) != 1) digestUnavailable();
    return QByteArray(reinterpret_cast<const char*>(digest), int(size));
}

QString Digest::hex() {
    return QString::fromLatin1(result().toHex());
}

QByteArray Digest::of(const QByteArray& bytes, Algorithm algorithm) {
    Digest digest(algorithm);
    digest.add(bytes);
    return digest.result();
}

QString Digest::hexOf(const QByteArray& bytes, Algorithm algorithm) {
    return QString::fromLatin1(of(bytes, algorithm).toHex());
}

}  // namespace orv
