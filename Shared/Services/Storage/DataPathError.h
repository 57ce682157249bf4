#pragma once
// The refusal of the data folder's path builder: an identifier that would not name exactly one
// file or folder of its own inside the data folder ("..", a "/", a letter in an App Store
// identifier, a malformed account UUID, a report identifier of an unknown kind or day). Callers that
// only read treat it as "no such file"; it never reaches a user as a sentence of its own.
#include "platform/Error.h"

namespace orv {

class DataPathError : public Error {
public:
    enum class Kind { invalidAppID = 1, invalidAccountID, invalidReportID, invalidComponent };

    static DataPathError invalidAppID(const QString& text);
    static DataPathError invalidAccountID(const QString& text);
    static DataPathError invalidReportID(const QString& text);
    static DataPathError invalidComponent(const QString& text);

    // Also `code()`.
    Kind kind() const { return Kind(code()); }

private:
    DataPathError(Kind kind, const QString& description);
};

}  // namespace orv
