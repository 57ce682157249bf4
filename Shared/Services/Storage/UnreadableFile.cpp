/*
 * Renames a file within its own folder to a free, time-stamped name, without opening it.
 */
#include "Services/Storage/UnreadableFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace orv {

std::optional<QString> UnreadableFile::setAside(const DataPath& file) {
    if (!file.isWritable()) return std::nullopt;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString parent = QFileInfo(file.path()).absolutePath();
    const QString base = file.fileName() + QStringLiteral(".unreadable-") + stamp;
    QString target = parent + QLatin1Char('/') + base;
    // exists() follows links and answers false for a dangling one, hence the second test. Two
    // files set aside in the same second end in the stamp and in "-2".
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = parent + QLatin1Char('/') + base + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(file.path(), target)) return std::nullopt;
    return QFileInfo(target).fileName();
}

}  // namespace orv
