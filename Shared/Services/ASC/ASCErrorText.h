#pragma once
// How an App Store Connect failure becomes the one sentence a user sees: a 403 on an endpoint that
// needs a key role names the role the key lacks; otherwise App Store Connect's own words (detail,
// then title); otherwise, for an answer without words, "App Store Connect answered with an error
// (HTTP <status>)."; otherwise the error's own description — for our ASCError its "Malformed ASC
// response: ..." text, never a generic one. Pure functions that never fail.
#include <QList>
#include <QString>
#include <exception>
#include <optional>

#include "Model/Accounts/ASCKeyAccess.h"

namespace orv {

class ASCErrorText {
public:
    ASCErrorText() = delete;

    // The "code" of the first error entry of an App Store Connect refusal (ASCServerError).
    static std::optional<QString> errorCode(const std::exception& error);
    // The capability whose lack explains a 403 (no code or "FORBIDDEN_ERROR"), by its endpoint.
    static std::optional<ASCKeyAccess> deniedAccess(const std::exception& error);
    static std::optional<ASCKeyAccess> deniedAccess(const std::exception_ptr& error);
    // The text users see for a failure (stored as a sync state's lastError, answered on the socket).
    // A server's words come without the secrets they may repeat (AppLog::redactSecrets).
    static QString message(const std::exception& error);
    static QString message(const std::exception_ptr& error);
    // Every error entry as "title — detail", joined with "; "; none when there is no text. Secrets
    // redacted as in message.
    static std::optional<QString> details(const std::exception& error);
    static QString keyRoleMessage(ASCKeyAccess access);
    // analyticsReports and listing, in that order, that `refused` lacks.
    static QList<ASCKeyAccess> missing(const QList<ASCKeyAccess>& refused);
};

}  // namespace orv
