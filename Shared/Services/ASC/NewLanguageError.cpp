/*
 * Pairs the refusal's kind with its text for the user: the base Error takes the kind as an
 * integer, while m_kind keeps the typed value for kind() and comparison.
 */
#include "Services/ASC/NewLanguageError.h"

namespace orv {

NewLanguageError::NewLanguageError(Kind kind, QString description)
    : Error(std::move(description), int(kind)), m_kind(kind) {}

NewLanguageError NewLanguageError::noAppName() {
    return NewLanguageError(
        Kind::noAppName,
        QStringLiteral("App Store Connect isn\u2019t accepting an app name in this language right now, "
                       "and a new language needs one. Add the language in App Store Connect "
                       "instead."));
}

}  // namespace orv
