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
    TSVTableRow() = default;
    TSVTableRow(QStringList cells, QHash<QString, int> columnIndex)
        : cells(std::move(cells)), columnIndex(std::move(columnIndex)) {}

    // The cell under `header`; absent when no column has that name or this row is too short to
    // reach it. An empty cell is an empty string, not absent.
    std::optional<QString> operator[](const QString& header) const;

    QStringList cells;
    QHash<QString, int> columnIndex;
};

}  // namespace orv
