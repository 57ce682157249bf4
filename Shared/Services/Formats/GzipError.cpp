/*
 * Pairs each kind of gzip failure with its message and a zlib status.
 */
#include "Services/Formats/GzipError.h"

#include <zlib.h>

namespace orv {

GzipError::GzipError(Kind kind, const QString& description, int status)
    : Error(description, status), m_kind(kind) {}

GzipError GzipError::decompressionFailed(int status) {
    return GzipError(Kind::decompressionFailed,
                     QStringLiteral("gzip data could not be processed (zlib status %1)").arg(status), status);
}

// The limit is not a zlib failure, so Z_BUF_ERROR is supplied here; kind() tells it apart from a
// cut-short stream with that same status.
GzipError GzipError::outputTooLarge(qint64 limit) {
    return GzipError(Kind::outputTooLarge,
                     QStringLiteral("gzip data unpacks to more than %1 bytes, the most accepted").arg(limit),
                     Z_BUF_ERROR);
}

}  // namespace orv
