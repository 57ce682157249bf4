/*
 * Keeps secrets in a map keyed by (service, account), so one name has at most one item. Every
 * method holds the same mutex for its whole body. The keychain operations return a nonzero status
 * set by failWith before they touch the map.
 */
#include "platform/KeychainMemoryBackend.h"

#include "platform/KeychainStoreError.h"

namespace orv {

int KeychainMemoryBackend::store(const QString& service, const QString& account, const QString& folder,
                                 const QByteArray& secret) {
    QMutexLocker lock(&m_mutex);
    if (m_failure) return m_failure;
    // operator[] inserts an empty item for a new name, so creating and replacing share this path.
    Item& item = m_items[{service, account}];
    item.secret = secret;
    // An item recording /a records /a and /b after a store with /b; a store with an empty folder
    // then clears both.
    if (folder.isEmpty())
        item.folders.clear();
    else if (!item.folders.contains(folder))
        item.folders.append(folder);
    return KeychainStoreError::success;
}

int KeychainMemoryBackend::lookup(const QString& service, const QString& account, QByteArray& secret) {
    QMutexLocker lock(&m_mutex);
    // Counted before the failure check, so failed and fruitless lookups count too.
    ++m_lookups;
    if (m_failure) return m_failure;
    const auto it = m_items.constFind({service, account});
    if (it == m_items.constEnd()) return KeychainStoreError::itemNotFound;
    secret = it->secret;
    return KeychainStoreError::success;
}

int KeychainMemoryBackend::remove(const QString& service, const QString& account) {
    QMutexLocker lock(&m_mutex);
    if (m_failure) return m_failure;
    return m_items.remove({service, account}) ? KeychainStoreError::success
                                              : KeychainStoreError::itemNotFound;
}

int KeychainMemoryBackend::items(const QString& service, QList<KeychainItemInfo>& items) {
    QMutexLocker lock(&m_mutex);
    if (m_failure) return m_failure;
    // Appends to the caller's list without clearing it; a service with no items still answers
    // success.
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
        if (it.key().first == service) items.append({it.key().second, it->folders});
    return KeychainStoreError::success;
}

int KeychainMemoryBackend::record(const QString& service, const QString& account,
                                  const QStringList& folders) {
    QMutexLocker lock(&m_mutex);
    if (m_failure) return m_failure;
    // find, unlike operator[], does not create an item for a missing name.
    const auto it = m_items.find({service, account});
    if (it == m_items.end()) return KeychainStoreError::itemNotFound;
    it->folders = folders;
    return KeychainStoreError::success;
}

void KeychainMemoryBackend::failWith(int status) {
    QMutexLocker lock(&m_mutex);
    m_failure = status;
}

int KeychainMemoryBackend::lookupCount() const {
    QMutexLocker lock(&m_mutex);
    return m_lookups;
}

}  // namespace orv
