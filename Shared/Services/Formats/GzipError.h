#pragma once
// The error of gzip work in either direction. It carries the zlib status of the call that failed
// (or the output limit that stopped it) and nothing else: the caller knows which file or body it
// was and says so.
#include "platform/Error.h"

namespace orv {

class GzipError : public Error {
public:
    enum class Kind { decompressionFailed, outputTooLarge };

    // Thrown by compression and decompression alike.
    static GzipError decompressionFailed(int status);
    // Thrown by decompression when the output would pass `limit` bytes (a bomb, or a file far
    // larger than any report); the status is Z_BUF_ERROR.
    static GzipError outputTooLarge(qint64 limit);

    Kind kind() const { return m_kind; }
    // The zlib status (also `code()`).
    int status() const { return code(); }

private:
    GzipError(Kind kind, const QString& description, int status);

    Kind m_kind;
};

}  // namespace orv
