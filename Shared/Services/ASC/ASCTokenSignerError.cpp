/*
 * Turns the two kinds of signing failure into errors with a ready message, filling in a general
 * sentence when no reason is given.
 */
#include "Services/ASC/ASCTokenSignerError.h"

namespace orv {

ASCTokenSignerError::ASCTokenSignerError(Kind kind, QString description)
    : Error(std::move(description), int(kind)), m_kind(kind) {}

ASCTokenSignerError ASCTokenSignerError::invalidPrivateKey(const QString& reason) {
    return ASCTokenSignerError(
        Kind::invalidPrivateKey,
        reason.isEmpty() ? QStringLiteral("The private key could not be read.") : reason);
}

// Passing "token time" gives "The token time is not valid."
ASCTokenSignerError ASCTokenSignerError::invalidIdentifier(const QString& which) {
    return ASCTokenSignerError(Kind::invalidIdentifier,
                               QStringLiteral("The ") + which + QStringLiteral(" is not valid."));
}

}  // namespace orv
