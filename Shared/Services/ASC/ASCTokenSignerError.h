#pragma once
// Why no App Store Connect token could be signed: the stored key is no P-256 private key in a
// PKCS#8 block, or an identifier that goes into the token has the wrong form. The account screens
// put these into their own words; elsewhere they are passed on unchanged.
#include <QString>

#include "platform/Error.h"

namespace orv {

class ASCTokenSignerError : public Error {
public:
    enum class Kind { invalidPrivateKey, invalidIdentifier };

    // `reason` is the key parser's text; it never holds key material.
    static ASCTokenSignerError invalidPrivateKey(const QString& reason);
    // `which` names the field ("key ID", "issuer ID"); the value itself is not repeated.
    static ASCTokenSignerError invalidIdentifier(const QString& which);

    Kind kind() const { return m_kind; }

private:
    ASCTokenSignerError(Kind kind, QString description);
    Kind m_kind;
};

}  // namespace orv
