/*
 * Builds the client's errors through one private constructor: each factory pairs a kind with its
 * finished description, and only malformedResponse also keeps its bare message.
 */
#include "Model/ASC/ASCError.h"

namespace orv {

// The kind's integer value also goes to the base class, so reordering Kind changes those numbers:
// malformedResponse is 0, notUTF8 is 3.
ASCError::ASCError(Kind kind, QString description, QString message)
    : Error(std::move(description), int(kind)), m_kind(kind), m_message(std::move(message)) {}

ASCError ASCError::malformedResponse(const QString& message) {
    return ASCError(Kind::malformedResponse, QStringLiteral("Malformed ASC response: ") + message, message);
}

ASCError ASCError::checksumMismatch(const QString& expected, const QString& actual) {
    // The actual sum comes first in the text: expected "aa" and actual "bb" read "Checksum
    // mismatch: bb != aa".
    return ASCError(Kind::checksumMismatch,
                    QStringLiteral("Checksum mismatch: ") + actual + QStringLiteral(" != ") + expected, {});
}

ASCError ASCError::segmentDownloadFailed(int status) {
    return ASCError(Kind::segmentDownloadFailed,
                    QStringLiteral("Segment download failed with HTTP %1").arg(status), {});
}

ASCError ASCError::notUTF8() {
    return ASCError(Kind::notUTF8, QStringLiteral("Segment data is not UTF-8"), {});
}

}  // namespace orv
