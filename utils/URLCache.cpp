#include "utils/URLCache.h"

#include <QMutexLocker>

namespace qsw {

URLCache& URLCache::shared() {
    static URLCache cache;
    return cache;
}

URLCache::URLCache(qsizetype capacityBytes) : m_bodies(capacityBytes) {}

QString URLCache::keyFor(const QUrl& url) {
    // The fragment never reaches the server, so it cannot change the answer.
    return QString::fromLatin1(url.adjusted(QUrl::RemoveFragment).toEncoded());
}

std::optional<QByteArray> URLCache::cachedData(const QUrl& url) const {
    QMutexLocker locker(&m_mutex);
    if (const QByteArray* body = m_bodies.object(keyFor(url))) return *body;
    return std::nullopt;
}

void URLCache::storeData(const QByteArray& data, const QUrl& url) {
    QMutexLocker locker(&m_mutex);
    // An empty body still counts one unit, so that it can be cached at all.
    m_bodies.insert(keyFor(url), new QByteArray(data), qMax<qsizetype>(1, data.size()));
}

void URLCache::removeCachedData(const QUrl& url) {
    QMutexLocker locker(&m_mutex);
    m_bodies.remove(keyFor(url));
}

void URLCache::removeAllCachedData() {
    QMutexLocker locker(&m_mutex);
    m_bodies.clear();
}

}  // namespace qsw
