/*
 * Pairs each kind of integration failure with its user-facing sentence. The constructor is
 * private, so code elsewhere goes through the named functions, which keeps kind and wording
 * together.
 */
#include "Services/Integrations/IntegrationError.h"

namespace orv {

// The kind is stored as the base class's integer code, and kind() casts it back, so that code must
// hold nothing else.
IntegrationError::IntegrationError(Kind kind, const QString& description) : Error(description, int(kind)) {}

IntegrationError IntegrationError::missingCredential(const QString& field) {
    return {Kind::missingCredential,
            QStringLiteral("This integration is missing its \u201c%1\u201d. Re-connect it in Settings.")
                .arg(field)};
}

IntegrationError IntegrationError::notAuthorized(const QString& detail) {
    return {Kind::notAuthorized, QStringLiteral("The integration isn\u2019t authorized: ") + detail};
}

// No sentence is put in front, so the text must read well on its own.
IntegrationError IntegrationError::providerRefused(const QString& text) {
    return {Kind::providerRefused, text};
}

IntegrationError IntegrationError::malformedResponse(const QString& detail) {
    return {Kind::malformedResponse, QStringLiteral("Unexpected response from the integration: ") + detail};
}

IntegrationError IntegrationError::unknownProvider(const QString& providerID) {
    return {Kind::unknownProvider,
            QStringLiteral("No integration provider named \u201c%1\u201d is available.").arg(providerID)};
}

}  // namespace orv
