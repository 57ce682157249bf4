/*
 * Turns a failed disk write into the app's own error: a refused link keeps its own kind, and each
 * other failed step becomes writeFailed, told apart only by the reason in the detail text.
 */
#include "Services/Storage/DataFileError.h"

#include "utils/FileWriteError.h"

namespace orv {

DataFileError::DataFileError(Kind kind, const QString& description, const QString& detail)
    : Error(description, int(kind), detail) {}

DataFileError DataFileError::from(const qsw::FileWriteError& error, const QString& relativePath) {
    const QString detail = relativePath + QStringLiteral(": ") + error.reason();
    if (error.step() == qsw::FileWriteError::Step::linkRefused)
        return DataFileError(Kind::linkRefused,
                             QStringLiteral("The file was not saved: a link leads out of the data folder."),
                             detail);
    return DataFileError(Kind::writeFailed, QStringLiteral("The file could not be saved."), detail);
}

}  // namespace orv
