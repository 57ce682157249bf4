#pragma once
// The error of gzip work in either direction. It carries the zlib status of the call that failed
// and nothing else: the caller knows which file or body it was and says so.
#include "platform/Error.h"

namespace orv {

class GzipError : public Error {
public:
    enum class Kind { decompressionFailed };

    // Thrown by compression and decompression alike.
    static GzipError decompressionFailed(int status);

    Kind kind() const { return Kind::decompressionFailed; }
    // The zlib status (also `code()`).
    int status() const { return code(); }

private:
    explicit GzipError(int status);
};

}  // namespace orv
