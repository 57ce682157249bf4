/*
 * Creates the target's folder, then saves the bytes through `QSaveFile`.
 */
#include "Services/SalesReports/SalesFileWriting.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Error.h"

namespace orv {

void writeSalesFile(const DataPath& file, const QByteArray& bytes) {
    const QString folder = QFileInfo(file.path()).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(
            QStringLiteral("The folder “%1” could not be created.").arg(QFileInfo(folder).fileName()));
    QSaveFile out(file.path());
    // A short write fails like a failed open. The target is replaced only by `commit()`, so
    // stopping earlier leaves it alone.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw Error(QStringLiteral("The file “%1” could not be saved.").arg(file.fileName()), 0,
                    out.errorString());
}

}  // namespace orv
