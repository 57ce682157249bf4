/*
 * Tells whether a lock file is held by trying to take it without waiting.
 */
#include "Services/Agent/ApplicationInstanceLock.h"

#include <QDir>
#include <QLockFile>

namespace orv {

QString ApplicationInstanceLock::path(const QString& runtimeFolder) {
    return QDir(runtimeFolder).filePath(QString::fromLatin1(fileName));
}

bool ApplicationInstanceLock::isHeld(const QString& runtimeFolder) {
    if (!QDir(runtimeFolder).exists()) return false;
    QLockFile lock(path(runtimeFolder));
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    // Other errors, such as a folder that cannot be written to, count as not held.
    return lock.error() == QLockFile::LockFailedError;
}

}  // namespace orv
