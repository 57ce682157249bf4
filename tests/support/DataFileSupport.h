#pragma once
// A checked data-folder path for a file of a test's temporary folder: the nearest folder on the
// way that exists serves as the data folder, so stores that take only checked paths can be opened
// on any test file, in a folder still to be made included.
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "Services/Storage/DataPath.h"
#include "Services/Storage/DataPaths.h"

namespace orvtest {

inline orv::DataPath dataFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList parts{QFileInfo(absolute).fileName()};
    QString folder = QFileInfo(absolute).absolutePath();
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder) {
        parts.prepend(QFileInfo(folder).fileName());
        folder = QFileInfo(folder).absolutePath();
    }
    orv::DataPath made = orv::DataPaths(folder).entry(parts.takeFirst());
    for (const QString& part : parts) made = made.child(part);
    return made;
}

}  // namespace orvtest
