#pragma once
// The one ordinary refusal of adding a listing language: App Store Connect takes no new app name in
// that language now (no app info, or only one that is not being prepared), and a language needs one.
#include "platform/Error.h"

namespace orv {

class NewLanguageError : public Error {
public:
    enum class Kind { noAppName };

    static NewLanguageError noAppName();

    Kind kind() const { return m_kind; }
    bool operator==(const NewLanguageError& other) const { return m_kind == other.m_kind; }

private:
    NewLanguageError(Kind kind, QString description);

    Kind m_kind;
};

}  // namespace orv
