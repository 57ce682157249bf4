#pragma once
// One row of a tab-separated report, ready for lookups by header name. Cheap to copy: the header
// map is shared with the table.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

class TSVTableRow {
public:
    TSVTableRow() = default;
    TSVTableRow(QStringList cells, QHash<QString, int> columnIndex)
        : cells(std::move(cells)), columnIndex(std::move(columnIndex)) {}

    // The cell under `header`; absent when no column has that name or this row is too short to
    // reach it. An empty cell is an empty string, not absent.
    std::optional<QString> operator[](const QString& header) const;

    // The number in the first of `headers` whose cell holds one, else 0. Missing and empty cells are
    // passed over, as is any cell parseNumber refuses.
    double number(const QStringList& headers) const;

    // A report cell as a number: every "," (a thousands separator) removed, then the rest read whole
    // as a C-locale decimal, whatever the process locale. Blanks around the number, other text after
    // it, and results that are not finite ("nan", "inf", out of range) are refused, since a sum
    // that took one in could never be written out again.
    static std::optional<double> parseNumber(const QString& cell);

    QStringList cells;
    QHash<QString, int> columnIndex;
};

}  // namespace orv
