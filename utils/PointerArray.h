#pragma once
// An ordered list of weak references to QObjects: an entry reads as absent (nullptr) once its
// object is destroyed, and stays in the list until removed. Every operation checks its index and
// quietly does nothing (or answers nullptr) when it lies outside 0 to count - 1, so callers need no
// bounds checks of their own. Not thread-safe: use it on the thread that owns the objects.
#include <QList>
#include <QObject>
#include <QPointer>
#include <type_traits>

namespace qsw {

template <typename T>
class PointerArray {
    static_assert(std::is_base_of_v<QObject, T>, "PointerArray holds QObjects");

public:
    qsizetype count() const { return m_entries.size(); }

    // Appends the object; nothing for nullptr.
    void addObject(T* object) {
        if (object) m_entries.append(QPointer<T>(object));
    }
    // Inserts before `index` when the object is present and 0 <= index < count; an index equal to
    // the count does not append.
    void insertObject(T* object, qsizetype at) {
        if (object && isValidIndex(at)) m_entries.insert(at, QPointer<T>(object));
    }
    void replaceObject(qsizetype at, T* with) {
        if (with && isValidIndex(at)) m_entries[at] = QPointer<T>(with);
    }
    // The entry at the index; nullptr when the index is outside or its object is gone.
    T* object(qsizetype at) const { return isValidIndex(at) ? m_entries.at(at).data() : nullptr; }
    void removeObject(qsizetype at) {
        if (isValidIndex(at)) m_entries.removeAt(at);
    }

private:
    bool isValidIndex(qsizetype index) const { return index >= 0 && index < m_entries.size(); }

    QList<QPointer<T>> m_entries;
};

}  // namespace qsw
