/*
 * Builds the errors for names refused as path components: each factory pairs a kind with a
 * sentence quoting the refused text, cut to a bounded length.
 */
#include "Services/Storage/DataPathError.h"

namespace orv {

namespace {

// The refused text is shown as read, but a very long one is cut so that a log line stays readable.
QString quoted(const QString& text) {
    constexpr qsizetype limit = 80;
    // Text of 80 characters is shown whole; 81 become the first 80 and an ellipsis. The cut is for
    // display only and plays no part in the check that refused the text.
    const QString shown = text.size() > limit ? text.left(limit) + QStringLiteral("…") : text;
    return QStringLiteral("“") + shown + QStringLiteral("”");
}

}  // namespace

// The kind is stored as the base class's integer code, from which kind() casts it back, so the two
// cannot disagree.
DataPathError::DataPathError(Kind kind, const QString& description) : Error(description, int(kind)) {}

DataPathError DataPathError::invalidAppID(const QString& text) {
    return DataPathError(Kind::invalidAppID,
                         quoted(text) + QStringLiteral(" is not an App Store app identifier (digits only)."));
}

DataPathError DataPathError::invalidAccountID(const QString& text) {
    return DataPathError(Kind::invalidAccountID,
                         quoted(text) + QStringLiteral(" is not an account identifier (a UUID)."));
}

DataPathError DataPathError::invalidReportID(const QString& text) {
    return DataPathError(
        Kind::invalidReportID,
        quoted(text) + QStringLiteral(" is not a report identifier (a report kind and a day)."));
}

DataPathError DataPathError::invalidComponent(const QString& text) {
    return DataPathError(Kind::invalidComponent,
                         quoted(text) + QStringLiteral(" is not a plain file or folder name."));
}

}  // namespace orv
