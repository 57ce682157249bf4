#pragma once
// Throwaway EC keys for the signing tests, made fresh with OpenSSL, and a check of a token's
// signature against the key's public half.
#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QByteArray>
#include <QString>

namespace orvtest {

// A PKCS#8 PEM private key on the named curve ("P-256", "P-384").
inline QString makeECKeyPEM(const char* curve = "P-256") {
    EVP_PKEY* key = EVP_EC_gen(curve);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PKCS8PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    QString pem = QString::fromLatin1(data, int(length));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

// Whether `rawSignature` (r||s, 64 bytes) signs `message` with the key of `pem`.
inline bool verifiesES256(const QString& pem, const QByteArray& message, const QByteArray& rawSignature) {
    if (rawSignature.size() != 64) return false;
    const QByteArray pemBytes = pem.toLatin1();
    BIO* bio = BIO_new_mem_buf(pemBytes.constData(), int(pemBytes.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(
        sig, BN_bin2bn(reinterpret_cast<const unsigned char*>(rawSignature.constData()), 32, nullptr),
        BN_bin2bn(reinterpret_cast<const unsigned char*>(rawSignature.constData()) + 32, 32, nullptr));
    unsigned char* der = nullptr;
    const int derLength = i2d_ECDSA_SIG(sig, &der);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(ctx, der, size_t(derLength),
                                     reinterpret_cast<const unsigned char*>(message.constData()),
                                     size_t(message.size())) == 1;
    EVP_MD_CTX_free(ctx);
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
    EVP_PKEY_free(key);
    return ok;
}

}  // namespace orvtest
