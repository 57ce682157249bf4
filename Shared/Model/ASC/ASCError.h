#pragma once
// The App Store Connect client's own failures: answers it cannot read and the faults of a report
// segment download. `description()` is the text logs and messages show; callers that branch use
// `kind()`.
#include <QString>

#include "platform/Error.h"

namespace orv {

class ASCError : public Error {
public:
    enum class Kind { malformedResponse, checksumMismatch, segmentDownloadFailed, notUTF8 };

    // "Malformed ASC response: " + message.
    static ASCError malformedResponse(const QString& message);
    // "Checksum mismatch: <actual> != <expected>".
    static ASCError checksumMismatch(const QString& expected, const QString& actual);
    // "Segment download failed with HTTP <status>".
    static ASCError segmentDownloadFailed(int status);
    // "Segment data is not UTF-8".
    static ASCError notUTF8();

    Kind kind() const { return m_kind; }
    // The payload of malformedResponse; empty for the other kinds.
    QString message() const { return m_message; }

private:
    ASCError(Kind kind, QString description, QString message);

    Kind m_kind;
    QString m_message;
};

}  // namespace orv
