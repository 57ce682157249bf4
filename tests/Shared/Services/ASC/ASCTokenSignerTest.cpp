/*
 * Checks tokens from ASCTokenSigner::makeToken, which takes the time and lifetime as arguments, so
 * the expected header and payload can be written out byte for byte. Signatures are verified
 * against freshly made keys, not compared with a fixed value, because ECDSA signatures normally
 * differ from one signing to the next. The other tests pass bad keys or identifiers and expect an
 * ASCTokenSignerError.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "ASCTestKeys.h"
#include "Services/ASC/ASCTokenSigner.h"
#include "Services/ASC/ASCTokenSignerError.h"

using namespace orv;

namespace {
const QString keyID = QStringLiteral("ABCDE12345");
const QString issuer = QStringLiteral("69a6de7e-1234-47e3-e053-5b8c7c11a4d1");
}  // namespace

TEST(ASCTokenSigner, WritesHeaderAndPayloadInOrderAndSignsRaw) {
    const QString pem = orvtest::makeECKeyPEM();
    // The fraction of the time is cut off, not rounded: 1700000000.9 gives an iat of 1700000000,
    // and adding 1140 gives an exp of 1700001140.
    const QString token = ASCTokenSigner::makeToken(keyID, issuer, pem, 1700000000.9, 1140);
    const QStringList parts = token.split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 3);
    for (const QString& part : parts) {
        EXPECT_FALSE(part.contains(QLatin1Char('='))) << part.toStdString();
        EXPECT_FALSE(part.contains(QLatin1Char('+')));
        EXPECT_FALSE(part.contains(QLatin1Char('/')));
    }
    const auto decode = [](const QString& s) {
        return QByteArray::fromBase64(s.toLatin1(), QByteArray::Base64UrlEncoding);
    };
    // Compared as bytes, so field order and spacing count. Building the payload with QJsonObject
    // would sort the keys and put aud first.
    EXPECT_EQ(decode(parts[0]), QByteArray("{\"alg\":\"ES256\",\"kid\":\"ABCDE12345\",\"typ\":\"JWT\"}"));
    EXPECT_EQ(decode(parts[1]),
              QByteArray("{\"iss\":\"69a6de7e-1234-47e3-e053-5b8c7c11a4d1\",\"iat\":1700000000,"
                         "\"exp\":1700001140,\"aud\":\"appstoreconnect-v1\"}"));
    EXPECT_TRUE(
        orvtest::verifiesES256(pem, (parts[0] + QLatin1Char('.') + parts[1]).toLatin1(), decode(parts[2])));
}

TEST(ASCTokenSigner, RefusesKeysThatAreNotP256PKCS8) {
    for (const QString& pem : {orvtest::makeECKeyPEM("P-384"), QStringLiteral("not a key"), QString()}) {
        try {
            ASCTokenSigner::makeToken(keyID, issuer, pem, 1700000000, 1140);
            ADD_FAILURE() << "signed with " << pem.left(30).toStdString();
        } catch (const ASCTokenSignerError& error) {
            EXPECT_EQ(error.kind(), ASCTokenSignerError::Kind::invalidPrivateKey);
            EXPECT_FALSE(error.description().isEmpty());
        }
    }
}

TEST(ASCTokenSigner, IdentifiersThatCouldChangeTheTokenAreRefused) {
    const QString pem = orvtest::makeECKeyPEM();
    // The key is valid here, so only the identifiers can cause the refusal. A quote in one would
    // end its JSON string early: the first row would add a field x to the header.
    struct Case {
        QString key, issuer;
    } cases[] = {{QStringLiteral("ABC\",\"x\":\"1"), issuer},
                 {QStringLiteral("abcde12345"), issuer},
                 {keyID, QStringLiteral("issuer\",\"aud\":\"other")},
                 {keyID, QString()}};
    for (const Case& c : cases)
        EXPECT_THROW(ASCTokenSigner::makeToken(c.key, c.issuer, pem, 1700000000, 1140), ASCTokenSignerError)
            << c.key.toStdString() << " " << c.issuer.toStdString();
}
