#include "platform/DayMath.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/JsonCoding.h"

namespace orv {

namespace {

// A decimal integer as the day texts carry it: an optional sign, then ASCII digits only, fitting in
// 64 bits.
std::optional<qint64> parseInteger(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i >= text.size()) return std::nullopt;
    // Accumulate as a negative number so that the minimum of the range still fits.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        if (__builtin_mul_overflow(value, qint64(10), &value)) return std::nullopt;
        if (__builtin_sub_overflow(value, qint64(c - u'0'), &value)) return std::nullopt;
    }
    if (negative) return value;
    if (value == std::numeric_limits<qint64>::min()) return std::nullopt;
    return -value;
}

QList<QStringView> pieces(QStringView text) {
    return text.split(u'-', Qt::SkipEmptyParts);
}

std::optional<qint64> piece(QStringView text, qsizetype index) {
    const auto parts = pieces(text);
    if (index >= parts.size()) return std::nullopt;
    return parseInteger(parts[index]);
}

// 128-bit intermediates keep the era arithmetic exact for every 64-bit input.
using Wide = __int128;

// What a day text may say. The fixed-width reading gives years of four digits; the split one gives
// a year of any size, so the text dayString() writes for a day after 9999-12-31 ("10000-01-01")
// reads back. Month and day of month keep to two digits, which run on past their ends; beyond that
// the arithmetic on them would be meaningless. A day outside the 64-bit range is no day.
constexpr qint64 kLastYear = 9999;
constexpr qint64 kLastRunOnField = 99;
// The longest span days() lists and weekSpans() covers: a century and a bit, far beyond any
// report history, far below what would take all memory.

bool isWithinBounds(const DayMath::Components& c) {
    return c.year >= 0 && c.month >= 0 && c.month <= kLastRunOnField && c.day >= 0 &&
           c.day <= kLastRunOnField;
}

std::optional<DayMath::Components> readableComponents(const QString& text) {
    auto parts = DayMath::fixedWidthComponents(text);
    if (!parts) parts = DayMath::components(text);
    if (!parts || !isWithinBounds(*parts)) return std::nullopt;
    return parts;
}

// A month count (12 * year + month - 1) back as year and month 1 to 12.
template <typename Int>
std::pair<Int, Int> yearAndMonth(Int monthCount) {
    Int year = monthCount / 12;
    if (monthCount % 12 < 0) --year;
    return {year, monthCount - 12 * year + 1};
}

// The day number of a year, month and day of month, the month and day running on past their ends.
template <typename Int>
Int civilDayNumber(Int fieldYear, Int fieldMonth, Int day) {
    const auto [year, month] = yearAndMonth<Int>(fieldYear * 12 + fieldMonth - 1);
    const Int y = year - (month <= 2 ? 1 : 0);
    const Int era = (y >= 0 ? y : y - 399) / 400;
    const Int yoe = y - era * 400;
    const Int mp = (month + 9) % 12;
    const Int doy = (153 * mp + 2) / 5 + day - 1;
    const Int doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Years up to this (and fields within bounds) keep every step above far inside 64 bits, where the
// arithmetic is the same and much cheaper than in 128.
constexpr qint64 kNarrowYears = qint64(1) << 40;

// Exact for every year a 64-bit field holds; the caller checks that the result fits (fits()).
Wide daysFromCivil(qint64 fieldYear, qint64 fieldMonth, qint64 day) {
    if (fieldYear >= 0 && fieldYear < kNarrowYears && fieldMonth >= 0 && fieldMonth <= kLastRunOnField &&
        day >= 0 && day <= kLastRunOnField)
        return civilDayNumber<qint64>(fieldYear, fieldMonth, day);
    return civilDayNumber<Wide>(fieldYear, fieldMonth, day);
}

struct CivilDate {
    qint64 year;
    int month;
    int day;
};

// The year, month and day of a day number.
template <typename Int>
CivilDate civilDate(Int dayNumber) {
    const Int z = dayNumber + 719468;
    const Int era = (z >= 0 ? z : z - 146096) / 146097;
    const Int doe = z - era * 146097;
    const Int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const Int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const Int mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {qint64(yoe + 400 * era + (month <= 2 ? 1 : 0)), month, day};
}

bool fits(Wide dayNumber) {
    return dayNumber >= std::numeric_limits<qint64>::min() && dayNumber <= std::numeric_limits<qint64>::max();
}

}  // namespace

QString DayMath::dayString(qint64 dayNumber) {
    // Within a trillion years of 1970, 64 bits hold every step (see kNarrowYears).
    const bool narrow = dayNumber > -(kNarrowYears * 365) && dayNumber < kNarrowYears * 365;
    const auto [year, month, day] = narrow ? civilDate<qint64>(dayNumber) : civilDate<Wide>(dayNumber);
    if (year >= 0 && year <= 9999) {
        // The hot path: ten characters written straight in.
        const int y = int(year);
        QString out(10, Qt::Uninitialized);
        QChar* p = out.data();
        p[0] = QChar(u'0' + y / 1000);
        p[1] = QChar(u'0' + y / 100 % 10);
        p[2] = QChar(u'0' + y / 10 % 10);
        p[3] = QChar(u'0' + y % 10);
        p[4] = u'-';
        p[5] = QChar(u'0' + month / 10);
        p[6] = QChar(u'0' + month % 10);
        p[7] = u'-';
        p[8] = QChar(u'0' + day / 10);
        p[9] = QChar(u'0' + day % 10);
        return out;
    }
    return QString::asprintf("%04lld-%02d-%02d", static_cast<long long>(year), month, day);
}

bool DayMath::isCanonicalDay(const QString& text) {
    return fixedWidthComponents(text).has_value() && dayString(dayNumber(text)) == text;
}

std::optional<DayMath::Components> DayMath::fixedWidthComponents(const QString& text) {
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
    int digits[10] = {};
    for (int i = 0; i < 10; ++i) {
        if (i == 4 || i == 7) continue;
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        digits[i] = c - u'0';
    }
    return Components{digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                      digits[5] * 10 + digits[6], digits[8] * 10 + digits[9]};
}

std::optional<DayMath::Components> DayMath::components(const QString& text) {
    const auto parts = pieces(text);
    if (parts.size() != 3) return std::nullopt;
    // The pieces hold no "-" any more, so only a "+" can lead them.
    const auto year = parseInteger(parts[0]);
    const auto month = parseInteger(parts[1]);
    const auto day = parseInteger(parts[2]);
    if (!year || !month || !day) return std::nullopt;
    return Components{*year, *month, *day};
}

qint64 DayMath::dayNumber(const QString& text) {
    const auto parts = readableComponents(text);
    if (!parts) return 0;
    const Wide day = daysFromCivil(parts->year, parts->month, parts->day);
    return fits(day) ? qint64(day) : 0;
}

QStringList DayMath::days(const QString& from, const QString& through) {
    const qint64 a = dayNumber(from);
    const qint64 b = dayNumber(through);
    QStringList out;
    if (b < a || Wide(b) - a >= DayMath::maxSpanDays) return out;
    out.reserve(qsizetype(b - a + 1));
    for (qint64 n = a; n <= b; ++n) out.append(dayString(n));
    return out;
}

qint64 DayMath::year(const QString& of) {
    return parseInteger(QStringView(of).left(4)).value_or(0);
}

qint64 DayMath::month(const QString& of) {
    return piece(of, 1).value_or(0);
}

qint64 DayMath::dayOfMonth(const QString& of) {
    return piece(of, 2).value_or(0);
}

QString DayMath::lastDayOfMonth(const QString& day) {
    const auto parts = readableComponents(day);
    if (!parts) return QString();
    // The day before the first of the next month.
    const Wide last = daysFromCivil(parts->year, parts->month + 1, 1) - 1;
    return fits(last) ? dayString(qint64(last)) : QString();
}

QString DayMath::addingMonths(qint64 months, const QString& to) {
    const auto parts = readableComponents(to);
    if (!parts) return QString();
    const auto [year, month] = yearAndMonth(Wide(parts->year) * 12 + parts->month - 1 + months);
    if (year < 0 || year > kLastYear) return QString();
    const QString base =
        QString::asprintf("%04lld-%02lld-01", static_cast<long long>(year), static_cast<long long>(month));
    const qint64 d = std::min(parts->day, dayOfMonth(lastDayOfMonth(base)));
    return base.left(8) + QString::asprintf("%02lld", static_cast<long long>(d));
}

qint64 DayMath::daysSinceMonday(qint64 dayNumber) {
    // Day 0, 1970-01-01, is a Thursday; the remainder is taken first so no day number overflows.
    qint64 w = (dayNumber % 7 + 3) % 7;
    return w < 0 ? w + 7 : w;
}

QList<DayMath::DateSpan> DayMath::weekSpans(qint64 count, const QString& endingWith) {
    const qint64 n = dayNumber(endingWith);
    const qint64 monday = n - daysSinceMonday(n);
    QList<DateSpan> spans;
    if (count < 0) count = 0;
    if (count >= DayMath::maxSpanDays / 7) return spans;
    // Weeks reaching past the four-digit years (0000-01-01 to 9999-12-31) are cut at them, so every
    // day text given is canonical and sorts as its day; weeks wholly outside them are left out (a
    // day text may run on past the last day: "9999-12-99").
    const qint64 firstDay = qint64(daysFromCivil(0, 1, 1));
    const qint64 lastDay = qint64(daysFromCivil(kLastYear, 12, 31));
    spans.reserve(qsizetype(count + 1));
    for (qint64 k = count; k >= 0; --k) {
        const qint64 start = monday - 7 * k;
        if (start > lastDay || start + 6 < firstDay) continue;
        spans.append({dayString(std::max(start, firstDay)), dayString(std::min(start + 6, lastDay))});
    }
    return spans;
}

DayMath::DateSpan DayMath::DateSpan::fromJson(const json::Object& object) {
    return {object.get<QString>(QStringLiteral("start")), object.get<QString>(QStringLiteral("end"))};
}

QJsonObject DayMath::DateSpan::toJson() const {
    return json::ObjectBuilder().set(QStringLiteral("start"), start).set(QStringLiteral("end"), end);
}

}  // namespace orv
