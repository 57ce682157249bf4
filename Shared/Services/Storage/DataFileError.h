#pragma once
// A file of the data folder that could not be written: the disk refused (full, read-only, gone), or
// the path led out of the data folder through a link and was refused. The file that was there before
// is unchanged. `detail()` names the file relative to the data folder and the failed step.
#include "platform/Error.h"

namespace qsw {
class FileWriteError;
}

namespace orv {

class DataFileError : public Error {
public:
    enum class Kind { writeFailed = 1, linkRefused };

    // `relativePath` is the file's path inside the data folder.
    static DataFileError from(const qsw::FileWriteError& error, const QString& relativePath);

    // Also `code()`.
    Kind kind() const { return Kind(code()); }

private:
    DataFileError(Kind kind, const QString& description, const QString& detail);
};

}  // namespace orv
