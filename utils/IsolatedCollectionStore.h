#pragma once
// A list `a` and a keyed table `d` that several threads share, changed one operation at a time:
// every access, reads included, holds the store's lock, so two operations on one store never
// overlap while different stores work in parallel. Values are copied in and out.
//
// Value and Key default to QVariant and QString so that values of different types can stand side
// by side; Key needs qHash. The bodies of the modify operations run under the lock and must not
// call back into the same store.
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace qsw {

template <typename Value = QVariant, typename Key = QString>
class IsolatedCollectionStore {
public:
    using List = QList<Value>;
    using Table = QHash<Key, Value>;

    IsolatedCollectionStore() = default;
    IsolatedCollectionStore(const IsolatedCollectionStore&) = delete;
    IsolatedCollectionStore& operator=(const IsolatedCollectionStore&) = delete;

    List a() const {
        QMutexLocker locker(&m_mutex);
        return m_a;
    }
    void setA(List a) {
        QMutexLocker locker(&m_mutex);
        m_a = std::move(a);
    }
    // Runs `body` on the list in place and answers its value.
    template <typename Body>
    auto modifyA(Body&& body) {
        QMutexLocker locker(&m_mutex);
        return std::forward<Body>(body)(m_a);
    }

    Table d() const {
        QMutexLocker locker(&m_mutex);
        return m_d;
    }
    void setD(Table d) {
        QMutexLocker locker(&m_mutex);
        m_d = std::move(d);
    }
    template <typename Body>
    auto modifyD(Body&& body) {
        QMutexLocker locker(&m_mutex);
        return std::forward<Body>(body)(m_d);
    }

    void append(Value value) {
        QMutexLocker locker(&m_mutex);
        m_a.append(std::move(value));
    }

    void set(Value value, const Key& forKey) {
        QMutexLocker locker(&m_mutex);
        m_d.insert(forKey, std::move(value));
    }

    // The keyed access: absent when the key is not in the table.
    std::optional<Value> value(const Key& key) const {
        QMutexLocker locker(&m_mutex);
        const auto it = m_d.constFind(key);
        if (it == m_d.constEnd()) return std::nullopt;
        return *it;
    }
    // A present value is stored under the key; an absent one removes the key.
    void setValue(const Key& key, std::optional<Value> value) {
        QMutexLocker locker(&m_mutex);
        storeLocked(key, std::move(value));
    }
    // Hands `body` the current value or absent to change in place, then stores the result as
    // setValue() does. When `body` throws, the table is left as it was.
    template <typename Body>
    void modifyValue(const Key& key, Body&& body) {
        QMutexLocker locker(&m_mutex);
        std::optional<Value> current;
        const auto it = m_d.constFind(key);
        if (it != m_d.constEnd()) current = *it;
        std::forward<Body>(body)(current);
        storeLocked(key, std::move(current));
    }

private:
    void storeLocked(const Key& key, std::optional<Value> value) {
        if (value)
            m_d.insert(key, std::move(*value));
        else
            m_d.remove(key);
    }

    mutable QMutex m_mutex;
    List m_a;   // guarded by m_mutex
    Table m_d;  // guarded by m_mutex
};

}  // namespace qsw
