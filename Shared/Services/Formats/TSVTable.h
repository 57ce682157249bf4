#pragma once
// A parsed tab-separated report (App Store Connect analytics and sales reports): the header names,
// header name -> column position, and the rows of cells exactly as they came. Rows may be shorter
// or longer than the header line; nothing is trimmed, padded or dropped inside a line.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "Services/Formats/TSVTableRow.h"

namespace orv {

class TSVTable {
public:
    using Row = TSVTableRow;

    TSVTable() = default;
    // Splits `text` into lines (LF, CRLF, CR, U+0085, U+2028 or U+2029) and skips empty ones; a line
    // of blanks is not empty. The first remaining line, split at each tab, gives the headers (a
    // header named twice maps to its last position); every further line, split at each tab, is one
    // row. There is no quoting: quotes and backslashes are plain text.
    explicit TSVTable(const QString& text);

    // Row `index` of `rows`, ready for lookups by header name.
    Row row(qsizetype index) const { return Row(rows.at(index), columnIndex); }

    QStringList headers;
    QHash<QString, int> columnIndex;
    QList<QStringList> rows;
};

}  // namespace orv
