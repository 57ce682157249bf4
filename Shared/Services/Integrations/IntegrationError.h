#pragma once
// The failures of an outside analytics provider, with the texts the settings and the agent's
// integration errors show. The low layer fills `detail`/the field; these descriptions are the
// user-facing sentences.
#include <QString>

#include "platform/Error.h"

namespace orv {

class IntegrationError : public Error {
public:
    enum class Kind {
        missingCredential = 1,
        notAuthorized,
        providerRefused,
        malformedResponse,
        unknownProvider
    };

    // "This integration is missing its “<field>”. Re-connect it in Settings."
    static IntegrationError missingCredential(const QString& field);
    // "The integration isn’t authorized: <detail>"
    static IntegrationError notAuthorized(const QString& detail);
    // The provider's own text.
    static IntegrationError providerRefused(const QString& text);
    // "Unexpected response from the integration: <detail>"
    static IntegrationError malformedResponse(const QString& detail);
    // "No integration provider named “<id>” is available."
    static IntegrationError unknownProvider(const QString& providerID);

    Kind kind() const { return Kind(code()); }

private:
    IntegrationError(Kind kind, const QString& description);
};

}  // namespace orv
