/*
 * Carries a path together with its data folder and read-only flag, so paths derived from it keep
 * both. Changes to the disk check the flag first, then go through helpers that are handed the root
 * as the boundary. Their low-level failures are caught here and rethrown as DataFileError, with a
 * log line when a link was refused. Deleting reports trouble by its answer instead of throwing.
 */
#include "Services/Storage/DataPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "Services/Storage/DataFileError.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DataPaths.h"
#include "platform/AppLog.h"
#include "utils/AtomicFile.h"
#include "utils/PrivateFolder.h"

namespace orv {

DataPath::DataPath(QString root, QString path, bool readOnly)
    : m_root(std::move(root)), m_path(std::move(path)), m_readOnly(readOnly) {}

QString DataPath::fileName() const {
    return QFileInfo(m_path).fileName();
}

DataPath DataPath::child(const QString& name) const {
    DataPaths::checkComponent(name);
    return DataPath(m_root, m_path + QLatin1Char('/') + name, m_readOnly);
}

DataPath DataPath::withSuffix(const QString& suffix) const {
    if (suffix.isEmpty() || suffix.contains(QLatin1Char('/')) || suffix.contains(QChar(0)))
        throw DataPathError::invalidComponent(suffix);
    return DataPath(m_root, m_path + suffix, m_readOnly);
}

bool DataPath::exists() const {
    return QFileInfo::exists(m_path);
}

QString DataPath::relativePath() const {
    // Skips the root and the slash after it: with root "/data" (5 characters),
    // "/data/metrics/123.json" is cut from position 6 and gives "metrics/123.json".
    return m_path.mid(m_root.size() + 1);
}

namespace {

// Returns the error for the caller to throw. Only a refused link is logged; an ordinary write
// failure is left to whoever catches it.
DataFileError refused(const DataPath& path, const qsw::FileWriteError& error, const char* action) {
    DataFileError failure = DataFileError::from(error, path.relativePath());
    if (failure.kind() == DataFileError::Kind::linkRefused)
        ORV_LOG(QStringLiteral("DataPath: refusing to ") + QLatin1String(action) + QLatin1Char(' ') +
                path.relativePath() + QStringLiteral(": a link leads out of the data folder"));
    return failure;
}

}  // namespace

// Builds by hand the error a read-only disk would give (EROFS), so callers need no separate case
// for it. It bypasses refused(), and nothing is logged.
void DataPath::requireWritable() const {
    if (m_readOnly)
        throw DataFileError::from(qsw::FileWriteError(qsw::FileWriteError::Step::open, m_path, EROFS),
                                  relativePath());
}

void DataPath::write(const QByteArray& bytes) const {
    requireWritable();
    try {
        qsw::AtomicFile::write(m_path, bytes, {0600, m_root});
    } catch (const qsw::FileWriteError& e) {
        throw refused(*this, e, "write");
    }
}

void DataPath::checkWritable() const {
    requireWritable();
    try {
        qsw::PrivateFolder::make(QFileInfo(m_path).absolutePath(), m_root);
        // Thrown inside the try on purpose: the catch below logs and converts it like a refusal
        // from the helper. isSymLink also sees a dangling link, which exists() would miss.
        if (QFileInfo(m_path).isSymLink())
            throw qsw::FileWriteError(qsw::FileWriteError::Step::linkRefused, m_path, 0);
    } catch (const qsw::FileWriteError& e) {
        throw refused(*this, e, "write");
    }
}

void DataPath::makeFolder() const {
    if (m_readOnly)
        throw DataFileError::from(qsw::FileWriteError(qsw::FileWriteError::Step::createFolder, m_path, EROFS),
                                  relativePath());
    try {
        qsw::PrivateFolder::make(m_path, m_root);
    } catch (const qsw::FileWriteError& e) {
        throw refused(*this, e, "make");
    }
}

bool DataPath::removeRecursively() const {
    // Made only by DataPaths, but a second look costs nothing next to deleting a tree.
    if (m_readOnly || m_root.isEmpty() || !qsw::PrivateFolder::contains(m_root, m_path) || m_path == m_root)
        return false;
    // The names were checked, but a folder on the way may still be a link to elsewhere, and a
    // recursive delete there would reach outside the data folder.
    if (!QFileInfo(QFileInfo(m_path).absolutePath()).exists()) return true;
    // Must follow the missing-folder test above: this check is false for a missing folder too, and
    // would turn "nothing to delete" into a refusal.
    if (!parentResolvesInsideRoot()) {
        ORV_LOG(QStringLiteral("DataPath: not deleting ") + relativePath() +
                QStringLiteral(": its folder lies outside the data folder"));
        return false;
    }
    const QFileInfo info(m_path);
    // Links go first: exists() follows them, so a dangling one would pass for already gone below,
    // and a link to a folder would have its target's contents deleted.
    if (info.isSymLink() || (info.exists() && !info.isDir())) return QFile::remove(m_path);
    if (!info.exists()) return true;
    return QDir(m_path).removeRecursively();
}

bool DataPath::parentResolvesInsideRoot() const {
    return qsw::PrivateFolder::resolvesInside(m_root, QFileInfo(m_path).absolutePath());
}

}  // namespace orv
