#include "Services/Formats/GzipError.h"

namespace orv {

GzipError::GzipError(int status)
    : Error(QStringLiteral("gzip data could not be processed (zlib status %1)").arg(status), status) {}

GzipError GzipError::decompressionFailed(int status) {
    return GzipError(status);
}

}  // namespace orv
