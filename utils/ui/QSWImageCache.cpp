/*
 * Wraps a QCache in one mutex and gives each entry its bitmap bytes as cost, so that QCache's own
 * eviction enforces the memory limit.
 */
#include "utils/ui/QSWImageCache.h"

#include <cstdio>
#include <limits>
#include <stdexcept>

#include "utils/ui/ImageHelpers.h"

namespace qsw {

namespace {

qint64 limitInBytes(qint64 megabytes) {
    // Dividing the maximum instead of multiplying the input keeps the test itself from
    // overflowing. A limit of 50 gives 52,428,800 bytes.
    if (megabytes < 0 || megabytes > std::numeric_limits<qint64>::max() / QSWImageCache::bytesPerMegabyte)
        throw std::invalid_argument("QSWImageCache: the limit in megabytes is out of range");
    return megabytes * QSWImageCache::bytesPerMegabyte;
}

}  // namespace

QSWImageCache::QSWImageCache(qint64 megabytes) : m_totalCostLimit(limitInBytes(megabytes)) {
    // To QCache a maximum of 0 leaves no room for an entry that has a cost, so "no limit" becomes
    // the largest value.
    m_cache.setMaxCost(m_totalCostLimit == 0 ? std::numeric_limits<qsizetype>::max()
                                             : static_cast<qsizetype>(m_totalCostLimit));
}

qint64 QSWImageCache::totalCost() const {
    QMutexLocker locker(&m_mutex);
    return m_cache.totalCost();
}

std::optional<QImage> QSWImageCache::image(const QString& forKey) const {
    QMutexLocker locker(&m_mutex);
    const QImage* found = m_cache.object(forKey);
    if (!found) return std::nullopt;
    // Copied while the lock is held: once it is released, another thread's insert or removal may
    // delete the cached object.
    return *found;
}

void QSWImageCache::setImage(const QImage& image, const QString& forKey) {
    if (image.isNull()) {
        std::fputs("QSWImageCache only works with cgImage-based images.\n", stderr);
        std::fflush(stderr);
        // An earlier image under the key stays.
        return;
    }
    QMutexLocker locker(&m_mutex);
    // QCache drops an entry costing more than the whole limit at once, the earlier one included.
    m_cache.insert(forKey, new QImage(image), static_cast<qsizetype>(cost(image)));
}

void QSWImageCache::removeImage(const QString& forKey) {
    QMutexLocker locker(&m_mutex);
    m_cache.remove(forKey);
}

void QSWImageCache::removeAll() {
    QMutexLocker locker(&m_mutex);
    m_cache.clear();
}

qint64 QSWImageCache::cost(const QImage& image) {
    return bitmapByteCount(image);
}

}  // namespace qsw
