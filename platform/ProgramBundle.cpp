/*
 * Finds programs beside the running one by joining paths; whether the sibling exists is not
 * checked.
 */
#include "platform/ProgramBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace orv {

QString ProgramBundle::bundleDirectory() {
    // The Qt application object must exist before this call.
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return QFileInfo(exe).absolutePath();
}

QString ProgramBundle::sibling(const QString& executableName) {
    return QDir(bundleDirectory()).filePath(executableName);
}

}  // namespace orv
