/*
 * Converts between QDateTime and text through ICU formatters built for one call, and does day
 * arithmetic and comparisons with Qt alone. Dates cross between the two libraries as milliseconds
 * since the epoch. Fixed machine formats come from fixedFormatter with a zone chosen by the
 * caller; texts for people go through formatWith, which sets the current zone just before writing.
 * When a formatter cannot be made, the answer is an empty string or an absent date, not an
 * exception.
 */
#include "utils/DateFormatting.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <QCoreApplication>
#include <QLocale>
#include <cmath>
#include <limits>
#include <memory>

namespace qsw {
namespace {

const char* const kPosixLocale = "en_US_POSIX";

// The length is passed along, so a NUL inside the text does not cut it short.
icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
    // ICU's buffer need not end in a NUL, hence the explicit length. QString copies the
    // characters, so the result outlives `text`.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

UDate toUDate(const QDateTime& date) {
    return UDate(date.toMSecsSinceEpoch());
}

QDateTime fromUDate(UDate date) {
    // Rounds down on both sides of 1970: -0.5 becomes -1, where a plain cast would give 0.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(date)));
}

// The user's locale as ICU knows it. Qt names the POSIX locale "C", which ICU would read as an
// unknown language and format with root data.
icu::Locale userLocale() {
    const QString name = QLocale().name();
    if (name == QLatin1String("C")) return icu::Locale(kPosixLocale);
    return icu::Locale(name.toUtf8().constData());
}

// Detected anew each time: ICU's default zone is cached for the process, the user's is not.
std::unique_ptr<icu::TimeZone> currentTimeZone() {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::detectHostTimeZone());
}

std::unique_ptr<icu::TimeZone> gmtTimeZone() {
    // getGMT() answers a shared constant, while a formatter deletes the zone it adopts, so it must
    // be given a copy.
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone());
}

// A fixed-format formatter in "en_US_POSIX", made anew for every call. The ISO 8601 calendar is the
// proleptic Gregorian one with weeks starting on Monday and four days in the first week.
std::unique_ptr<icu::SimpleDateFormat> fixedFormatter(const char16_t* pattern, bool isoCalendar,
                                                      std::unique_ptr<icu::TimeZone> zone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(kPosixLocale);
    auto formatter = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), locale, status);
    if (U_FAILURE(status)) return nullptr;
    if (isoCalendar) {
        auto calendar = std::make_unique<icu::GregorianCalendar>(locale, status);
        if (U_FAILURE(status)) return nullptr;
        // Moves the switch from the Julian calendar out of reach; by default ICU reads days before
        // October 1582 as Julian.
        calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
        calendar->setFirstDayOfWeek(UCAL_MONDAY);
        calendar->setMinimalDaysInFirstWeek(4);
        formatter->adoptCalendar(calendar.release());
    }
    // Zone and strictness are held by the formatter's calendar, so both are set after
    // adoptCalendar; set earlier, they would go with the calendar it replaces.
    formatter->adoptTimeZone(zone.release());
    formatter->setLenient(false);
    return formatter;
}

// A date only when the pattern reads the whole text, as the platform's formatters require.
std::optional<QDateTime> parseWhole(icu::DateFormat& formatter, const QString& text) {
    const icu::UnicodeString source = toIcu(text);
    icu::ParsePosition position(0);
    const UDate date = formatter.parse(source, position);
    // "2025-03-07T13:05:09Z" read with the pattern ending in "ss" stops at index 19 of 20 and is
    // refused, though ICU itself reports no error.
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length()) return std::nullopt;
    return fromUDate(date);
}

// The caller keeps the formatter, which may be null and then gives an empty text; its zone is
// replaced and the new one belongs to it.
QString formatWith(icu::DateFormat* formatter, const QDateTime& date) {
    if (!formatter) return QString();
    formatter->adoptTimeZone(currentTimeZone().release());
    icu::UnicodeString out;
    formatter->format(toUDate(date), out);
    return fromIcu(out);
}

QString userStyleText(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
                      const QDateTime& date) {
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, userLocale()));
    return formatWith(formatter.get(), date);
}

QString shortTimeText(const QDateTime& date) {
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, userLocale()));
    return formatWith(formatter.get(), date);
}

// Without a matching translation the key itself comes back, so the keys are also the English text,
// leading space included.
QString localized(const char* key) {
    return QCoreApplication::translate("QSWDate", key);
}

}  // namespace

std::optional<QDateTime> dateFromISO8601String(const QString& text) {
    static const char16_t* const patterns[] = {
        u"yyyy-MM-dd'T'HH:mm:ss.SZ",
        u"yyyy-MM-dd'T'HH:mm:ssZ",
        u"yyyy-MM-dd'T'HH:mm:ss.S",
        u"yyyy-MM-dd'T'HH:mm:ss",
    };
    auto formatter = fixedFormatter(patterns[0], true, currentTimeZone());
    if (!formatter) return std::nullopt;
    for (const char16_t* pattern : patterns) {
        // Only the pattern changes between attempts; calendar, zone and strictness stay as
        // fixedFormatter set them.
        formatter->applyPattern(icu::UnicodeString(pattern));
        if (auto date = parseWhole(*formatter, text)) return date;
    }
    return std::nullopt;
}

QString iso8601FractionalString(const QDateTime& date) {
    // "XXXXX" writes a zero offset as "Z", and the GMT zone makes the offset zero for every date.
    auto formatter = fixedFormatter(u"yyyy-MM-dd'T'HH:mm:ss.SSSXXXXX", true, gmtTimeZone());
    if (!formatter) return QString();
    icu::UnicodeString out;
    formatter->format(toUDate(date), out);
    return fromIcu(out);
}

std::optional<QDateTime> dateFromRFC822String(const QString& text) {
    auto formatter = fixedFormatter(u"EEE, dd MMM yyyy HH:mm:ss zzz", false, gmtTimeZone());
    if (!formatter) return std::nullopt;
    return parseWhole(*formatter, text);
}

QString currentYearText(const QDateTime& now) {
    UErrorCode status = U_ZERO_ERROR;
    // The locale also picks the calendar: under th_TH, 2025 is written as 2568.
    icu::SimpleDateFormat formatter(icu::UnicodeString(u"yyyy"), userLocale(), status);
    if (U_FAILURE(status)) return QString();
    return formatWith(&formatter, now);
}

QDateTime startOfDay(const QDateTime& date) {
    // Where a clock change skips midnight, Qt answers the first moment of the day that exists.
    return date.toLocalTime().date().startOfDay(Qt::LocalTime);
}

QDateTime endOfDay(const QDateTime& date) {
    // The result falls on a whole second, so 23:59:59.500 is already after it.
    return startOfNextDay(date).addSecs(-1);
}

QDateTime startOfNextDay(const QDateTime& date) {
    // Taken from the next calendar day rather than by adding 24 hours, so clock changes are honoured.
    return date.toLocalTime().date().addDays(1).startOfDay(Qt::LocalTime);
}

bool isAfter(const QDateTime& date, const QDateTime& other) {
    // QDateTime compares points in time, so the two dates may have different time specs.
    return date > other;
}

bool isBefore(const QDateTime& date, const QDateTime& other) {
    return date < other;
}

bool isBeforeNoon(const QDateTime& date) {
    return date.toLocalTime().time().hour() < 12;
}

QDateTime addingDays(const QDateTime& date, qint64 days) {
    const QDateTime moved = date.toLocalTime().addDays(days);
    // The fallback is the argument untouched, so it keeps its own time spec instead of becoming
    // local.
    return moved.isValid() ? moved : date;
}

qint64 daysSince(const QDateTime& date, const QDateTime& other) {
    const QDate day = date.toLocalTime().date();
    const QDate otherDay = other.toLocalTime().date();
    if (!day.isValid() || !otherDay.isValid()) return 0;
    // Times of day do not count: from 23:50 to 00:10 the next day is 1, from 00:10 to 23:50 of one
    // day is 0.
    return otherDay.daysTo(day);
}

QString localDescription(const QDateTime& date) {
    return userStyleText(icu::DateFormat::kFull, icu::DateFormat::kFull, date);
}

QString friendlyText(const QDateTime& date, bool includingTime, const QDateTime& now) {
    const QDate day = date.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    QString word;
    if (day == today) {
        word = QStringLiteral("Today");
    } else if (day == today.addDays(-1)) {
        word = QStringLiteral("Yesterday");
    } else {
        // Tomorrow and later days also end here, as only today and the day before have a word.
        return userStyleText(icu::DateFormat::kMedium,
                             includingTime ? icu::DateFormat::kShort : icu::DateFormat::kNone, date);
    }
    return includingTime ? word + QStringLiteral(" at ") + shortTimeText(date) : word;
}

QString timeAgoText(const QDateTime& date, const QDateTime& now) {
    const double seconds = std::fabs(double(date.msecsTo(now)) / 1000.0);
    if (seconds < 60) return localized("Just Now");
    if (seconds < 3600) {
        // Fractions are cut off, so 119 seconds give "1 Min Ago" and 120 give "2 Mins Ago". The
        // count runs from 1 to 59, as shorter distances have already returned.
        const qint64 minutes = qint64(seconds / 60);
        return QString::number(minutes) + localized(minutes == 1 ? " Min Ago" : " Mins Ago");
    }
    if (seconds < 86400) {
        const qint64 hours = qint64(seconds / 3600);
        return QString::number(hours) + localized(hours == 1 ? " Hour Ago" : " Hours Ago");
    }
    return userStyleText(icu::DateFormat::kMedium, icu::DateFormat::kShort, date);
}

}  // namespace qsw
