#include "Services/Formats/TSVTableRow.h"

namespace orv {

std::optional<QString> TSVTableRow::operator[](const QString& header) const {
    const auto found = columnIndex.constFind(header);
    if (found == columnIndex.constEnd() || *found < 0 || *found >= cells.size()) return std::nullopt;
    return cells.at(*found);
}

}  // namespace orv
