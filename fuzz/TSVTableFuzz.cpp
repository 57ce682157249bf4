// The tab-separated report reader on any text: rows keep every cell of their line, and a lookup by
// header answers the cell at that header's position or nothing when the row is too short.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "Services/Formats/TSVTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const orv::TSVTable table(text);
    for (auto it = table.columnIndex.cbegin(); it != table.columnIndex.cend(); ++it) {
        FUZZ_CHECK(it.value() >= 0 && it.value() < table.headers.size());
        FUZZ_CHECK(table.headers.at(it.value()) == it.key());
    }
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        const orv::TSVTable::Row row = table.row(i);
        for (const QString& cell : row.cells) FUZZ_CHECK(!cell.contains(u'\t') && !cell.contains(u'\n'));
        for (const QString& header : table.headers) {
            const auto cell = row[header];
            const int at = table.columnIndex.value(header);
            FUZZ_CHECK(cell.has_value() == (at < row.cells.size()));
            if (cell) FUZZ_CHECK(*cell == row.cells.at(at));
        }
    }
    return 0;
}
