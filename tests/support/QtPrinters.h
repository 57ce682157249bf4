#pragma once
// Readable failure messages for Qt texts: a failing EXPECT_EQ on a QString or QStringList shows the
// text, not the object's bytes. Every test has them, through the suites' precompiled header (see
// orv_test); they are global because QString and QStringList are, so argument lookup finds them.
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "[";
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0) *os << ", ";
        PrintTo(list.at(i), os);
    }
    *os << "]";
}
