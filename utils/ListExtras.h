#pragma once
// Small list helpers.
// Removing from a QList by predicate: Qt 6.4's QList::removeIf runs its search on the shared data
// and then detaches, erasing through iterators into the old buffer when the list was implicitly
// shared; detaching first keeps every iterator on the one buffer that is changed.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qsw {

template <class T, class Predicate>
qsizetype removeWhere(QList<T>& list, Predicate pred) {
    list.detach();
    return list.removeIf(pred);
}

// A set's texts in order, for output and queries that must not depend on the set's hashing.
inline QStringList sortedList(const QSet<QString>& values) {
    QStringList list(values.begin(), values.end());
    list.sort();
    return list;
}

}  // namespace qsw
