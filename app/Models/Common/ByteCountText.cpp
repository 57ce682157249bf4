/*
 * Scales a byte count to the largest fitting unit, then rounds and trims the number: in the file
 * style 1,234,567 becomes 1.234567 after two divisions and reads "1.2 MB".
 */
#include "app/Models/Common/ByteCountText.h"

#include <QLocale>
#include <array>

namespace orv {

QString ByteCountText::format(quint64 bytes, Style style) {
    if (bytes == 0) return QStringLiteral("Zero KB");
    if (bytes == 1) return QStringLiteral("1 byte");
    const double base = style == Style::file ? 1000.0 : 1024.0;
    if (double(bytes) < base) return QStringLiteral("%1 bytes").arg(bytes);
    static constexpr std::array units = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes) / base;
    size_t unit = 0;
    // Stops at the last unit, so larger counts stay in PB.
    while (value >= base && unit + 1 < units.size()) {
        value /= base;
        ++unit;
    }
    const int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString number = english.toString(value, 'f', decimals);
    // Without a decimal point the zeros are significant: "2.0" shrinks to "2", but "100" must
    // stay.
    if (number.contains(u'.')) {
        while (number.endsWith(u'0')) number.chop(1);
        if (number.endsWith(u'.')) number.chop(1);
    }
    return number + u' ' + QLatin1String(units[unit]);
}

}  // namespace orv
