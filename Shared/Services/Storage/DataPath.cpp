#include "Services/Storage/DataPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DataPaths.h"

namespace orv {

DataPath::DataPath(QString root, QString path) : m_root(std::move(root)), m_path(std::move(path)) {}

QString DataPath::fileName() const {
    return QFileInfo(m_path).fileName();
}

DataPath DataPath::child(const QString& name) const {
    DataPaths::checkComponent(name);
    return DataPath(m_root, m_path + QLatin1Char('/') + name);
}

bool DataPath::exists() const {
    return QFileInfo::exists(m_path);
}

bool DataPath::removeRecursively() const {
    // Made only by DataPaths, but a second look costs nothing next to deleting a tree.
    if (m_root.isEmpty() || !m_path.startsWith(m_root + QLatin1Char('/'))) return false;
    // The names were checked, but a folder on the way may still be a link to elsewhere, and a
    // recursive delete there would reach outside the data folder.
    if (!QFileInfo(QFileInfo(m_path).absolutePath()).exists()) return true;
    if (!parentResolvesInsideRoot()) return false;
    const QFileInfo info(m_path);
    if (info.isSymLink() || (info.exists() && !info.isDir())) return QFile::remove(m_path);
    if (!info.exists()) return true;
    return QDir(m_path).removeRecursively();
}

bool DataPath::parentResolvesInsideRoot() const {
    const QString root = QFileInfo(m_root).canonicalFilePath();
    const QString folder = QFileInfo(QFileInfo(m_path).absolutePath()).canonicalFilePath();
    if (root.isEmpty() || folder.isEmpty()) return false;
    return folder == root || folder.startsWith(root + QLatin1Char('/'));
}

}  // namespace orv
