#include "Services/Formats/TSVTableRow.h"

#include <locale.h>

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace orv {

namespace {

// One C locale for the life of the process, so reading numbers never depends on LC_NUMERIC.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::optional<QString> TSVTableRow::operator[](const QString& header) const {
    const auto found = columnIndex.constFind(header);
    if (found == columnIndex.constEnd() || *found < 0) return std::nullopt;
    if (*found >= cells.size()) return std::nullopt;
    return cells.at(*found);
}

double TSVTableRow::number(const QStringList& headers) const {
    for (const QString& header : headers) {
        const std::optional<QString> cell = (*this)[header];
        if (!cell || cell->isEmpty()) continue;
        if (const std::optional<double> value = parseNumber(*cell)) return *value;
    }
    return 0;
}

std::optional<double> TSVTableRow::parseNumber(const QString& cell) {
    QString text = cell;
    text.remove(QLatin1Char(','));
    const QByteArray bytes = text.toUtf8();
    // strtod skips leading blanks itself; a report cell with them is not a number.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front()))) return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace orv
