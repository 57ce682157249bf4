#pragma once
// The process's shared cache of downloaded bodies, keyed by URL (headers play no part). loadData
// stores every successful (2xx) http(s) GET body here and reads it back when asked to prefer the
// cache; image helpers look into it and remove entries. It lives in memory only, holds at most
// `capacityBytes` and evicts the least recently used bodies first; a body larger than the whole
// capacity is not kept. Safe to use from any thread.
#include <QByteArray>
#include <QCache>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <optional>

namespace qsw {

class URLCache {
public:
    static constexpr qsizetype defaultCapacityBytes = 16 * 1024 * 1024;

    // The one cache shared by the whole process.
    static URLCache& shared();

    explicit URLCache(qsizetype capacityBytes = defaultCapacityBytes);
    URLCache(const URLCache&) = delete;
    URLCache& operator=(const URLCache&) = delete;

    std::optional<QByteArray> cachedData(const QUrl& url) const;
    void storeData(const QByteArray& data, const QUrl& url);
    void removeCachedData(const QUrl& url);
    void removeAllCachedData();

private:
    static QString keyFor(const QUrl& url);

    mutable QMutex m_mutex;
    // Mutable: QCache reorders on lookup.
    mutable QCache<QString, QByteArray> m_bodies;  // guarded by m_mutex
};

}  // namespace qsw
