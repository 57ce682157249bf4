#pragma once
// One row of a tab-separated report, ready for lookups by header name (what the report metric
// extractors read). Cheap to copy: the header map is shared with the table.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

class TSVTableRow {
public:
    // Where a row's cells come from when they are made only as they are asked for (the report
    // scanner converts a cell's bytes to text only when a rule reads it). It outlives the lookups.
    class CellSource {
    public:
        virtual ~CellSource() = default;
        virtual qsizetype cellCount() const = 0;
        virtual QString cell(qsizetype column) const = 0;
    };

    TSVTableRow() = default;
    TSVTableRow(QStringList cells, QHash<QString, int> columnIndex)
        : cells(std::move(cells)), columnIndex(std::move(columnIndex)) {}
    // A row whose cells `source` gives on demand; `cells` stays empty.
    TSVTableRow(const CellSource* source, QHash<QString, int> columnIndex)
        : columnIndex(std::move(columnIndex)), source(source) {}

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
    const CellSource* source = nullptr;
};

}  // namespace orv
