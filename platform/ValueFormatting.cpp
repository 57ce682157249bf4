/*
 * Turns day texts, numbers, currency codes and durations into fixed English wording. The day
 * labels read their text through dayComponents and join month words from the tables with plain
 * digits; compactNumber rounds a value itself and passes it to formatNumber, where ICU writes it
 * in en_US. Input that cannot be used ends in a fallback text or an empty optional. The shared
 * state is constant tables and function-local statics that are only read once built, so no call
 * depends on an earlier one.
 */
#include "platform/ValueFormatting.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/ucurr.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>

namespace orv {

namespace {

QString rangeSeparator() {
    return QStringLiteral(" \u2013 ");
}

constexpr std::array<const char16_t*, 12> kMonthAbbreviations = {
    u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr std::array<const char16_t*, 12> kMonthNames = {u"January",   u"February", u"March",    u"April",
                                                         u"May",       u"June",     u"July",     u"August",
                                                         u"September", u"October",  u"November", u"December"};
constexpr std::array<const char16_t*, 7> kWeekdayAbbreviations = {u"Mon", u"Tue", u"Wed", u"Thu",
                                                                  u"Fri", u"Sat", u"Sun"};

QString monthWord(const std::array<const char16_t*, 12>& words, qint64 month) {
    // Months count from 1 and the table from 0, so month 3 reads slot 2, "Mar". The check must
    // come first, because the cast would turn month 0 into a huge index.
    if (month < 1 || month > 12) return QString::number(month);
    return QString::fromUtf16(words[size_t(month - 1)]);
}

QString abbreviation(qint64 month) {
    return monthWord(kMonthAbbreviations, month);
}

QString number(qint64 n) {
    return QString::number(n);
}

const icu::Locale& enUS() {
    static const icu::Locale locale("en_US");
    return locale;
}

// Both sides hold UTF-16, so the characters are copied without conversion. The length is passed
// because ICU's buffer need not end in a zero.
QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace

// A text DayMath cannot read becomes January 1 of year 0, so the labels need no error path:
// mediumDayLabel writes "Jan 1, 0".
DayMath::Components dayComponents(const QString& day) {
    return DayMath::components(day).value_or(DayMath::Components{0, 1, 1});
}

QString shortDayLabel(const QString& day) {
    const auto c = dayComponents(day);
    return abbreviation(c.month) + u' ' + number(c.day);
}

QString mediumDayLabel(const QString& day) {
    const auto c = dayComponents(day);
    return abbreviation(c.month) + u' ' + number(c.day) + QStringLiteral(", ") + number(c.year);
}

QString monthYearLabel(const QString& day) {
    const auto c = dayComponents(day);
    return monthWord(kMonthNames, c.month) + u' ' + number(c.year);
}

QString weekdayDayLabel(const QString& day) {
    // The weekday table starts on Monday to match this count: 2024-03-05 is one day after a
    // Monday, so slot 1 gives "Tue".
    const qint64 weekday = DayMath::daysSinceMonday(DayMath::dayNumber(day));
    return QString::fromUtf16(kWeekdayAbbreviations[size_t(weekday)]) + QStringLiteral(", ") +
           mediumDayLabel(day);
}

QString dayRangeLabel(const QString& start, const QString& end, std::optional<qint64> currentYear) {
    const auto a = dayComponents(start);
    const auto b = dayComponents(end);
    QString out = abbreviation(a.month) + u' ' + number(a.day);
    // The texts are compared, not the parsed parts. A single day is written without a dash and
    // loses its year only when that equals a given currentYear.
    if (start == end) {
        if (!(currentYear && *currentYear == a.year)) out += QStringLiteral(", ") + number(a.year);
        return out;
    }
    // Without a currentYear the end year is shown. 2024-03-04 to 2024-03-10 reads "Mar 4 – 10"
    // with currentYear 2024 and "Mar 4 – 10, 2024" with 2025.
    const bool endYearShown = !(currentYear && *currentYear == b.year && a.year == b.year);
    if (a.year != b.year) {
        out += QStringLiteral(", ") + number(a.year) + rangeSeparator() + abbreviation(b.month) + u' ' +
               number(b.day) + QStringLiteral(", ") + number(b.year);
        return out;
    }
    out += rangeSeparator();
    // Both ends share a year from here on, so equal month numbers mean the same month and its word
    // is not repeated.
    if (a.month != b.month) out += abbreviation(b.month) + u' ';
    out += number(b.day);
    if (endYearShown) out += QStringLiteral(", ") + number(b.year);
    return out;
}

// Equal ends are not merged as in dayRangeLabel: the same day twice reads "Mar 4 – 4, 2024".
QString spanLabel(const QString& from, const QString& to) {
    const auto a = dayComponents(from);
    const auto b = dayComponents(to);
    QString out = abbreviation(a.month) + u' ' + number(a.day) + rangeSeparator();
    // Only the months are compared: a span over a year's turn into the same month reads as one month.
    if (a.month != b.month) out += abbreviation(b.month) + u' ';
    return out + number(b.day) + QStringLiteral(", ") + number(b.year);
}

QString ordinal(qint64 n) {
    // C++ remainders keep the sign of n, so negative numbers fall through to "th".
    const qint64 lastTwo = n % 100;
    const char* suffix = "th";
    // The teens are tested before the last digit: 111 leaves 11 and keeps "th", while 121 leaves
    // 21 and ends in 1, giving "st".
    if (lastTwo != 11 && lastTwo != 12 && lastTwo != 13) {
        switch (n % 10) {
            case 1:
                suffix = "st";
                break;
            case 2:
                suffix = "nd";
                break;
            case 3:
                suffix = "rd";
                break;
            default:
                break;
        }
    }
    return number(n) + QLatin1String(suffix);
}

QString joinedList(const QStringList& items) {
    if (items.isEmpty()) return QString();
    if (items.size() == 1) return items.first();
    // At least two items remain here, so end() - 1 is valid and the joined part is never empty of
    // items.
    return QStringList(items.begin(), items.end() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           items.last();
}

QString currencySymbol(const QString& currencyCode) {
    const QString fallback = QStringLiteral("$");
    // ICU reads only three-letter ISO codes; anything else leaves the en_US formatter on its default.
    if (currencyCode.size() != 3) return fallback;
    // isLetter alone would also accept letters outside ASCII.
    for (QChar c : currencyCode)
        if (c.unicode() > 0x7f || !c.isLetter()) return fallback;
    // ucurr_getName expects a zero-terminated code, hence the fourth slot.
    UChar code[4] = {currencyCode[0].unicode(), currencyCode[1].unicode(), currencyCode[2].unicode(), 0};
    UBool isChoiceFormat = false;
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    const UChar* name = ucurr_getName(code, "en_US", UCURR_SYMBOL_NAME, &isChoiceFormat, &length, &status);
    if (U_FAILURE(status) || !name || length <= 0) return fallback;
    return QString(reinterpret_cast<const QChar*>(name), length);
}

QString formatNumber(double value, int fractionDigits) {
    using namespace icu::number;
    // Formatting through a const LocalizedNumberFormatter is thread-safe; the common precisions are
    // built once.
    static const LocalizedNumberFormatter base =
        NumberFormatter::withLocale(enUS()).roundingMode(UNUM_ROUND_HALFEVEN).grouping(UNUM_GROUPING_AUTO);
    // The slot number equals the digit count, which the lookup below relies on.
    static const std::array<LocalizedNumberFormatter, 3> common = {
        base.precision(Precision::fixedFraction(0)), base.precision(Precision::fixedFraction(1)),
        base.precision(Precision::fixedFraction(2))};
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    if (fractionDigits >= 0 && fractionDigits < int(common.size())) {
        text = common[size_t(fractionDigits)].formatDouble(value, status).toString(status);
    } else {
        // Other digit counts build a formatter on each call. A count ICU refuses sets status and
        // ends in the fallback below.
        text = base.precision(Precision::fixedFraction(fractionDigits))
                   .formatDouble(value, status)
                   .toString(status);
    }
    if (U_FAILURE(status) || text.isEmpty())
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    return fromIcu(text);
}

std::optional<QString> compactNumber(std::optional<double> value) {
    if (!value) return std::nullopt;
    const double v = *value;
    if (v == 0) return QStringLiteral("0");
    // std::round takes halves away from zero, so 1234.5 becomes 1235 before formatNumber sees it;
    // its half-even rule alone would give "1,234".
    if (v >= 100) return formatNumber(std::round(v), 0);
    return formatNumber(std::round(v * 10) / 10, 1);
}

std::optional<QString> durationLabel(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0) return std::nullopt;
    // Rounding comes before the split into units, so 3599.6 becomes 3600 and reads "1h 0m", not
    // "59m 60s".
    const double rounded = std::round(*seconds);
    // Beyond a signed 64-bit count of seconds there is no meaningful duration to write.
    if (rounded >= 9.2e18) return std::nullopt;
    const qint64 s = qint64(rounded);
    if (s < 60) return number(s) + u's';
    if (s < 3600) return number(s / 60) + QStringLiteral("m ") + number(s % 60) + u's';
    // Seconds are cut off, not rounded: 7384 gives 2 hours, 184 seconds left over, and so "2h 3m".
    return number(s / 3600) + QStringLiteral("h ") + number(s % 3600 / 60) + u'm';
}

}  // namespace orv
