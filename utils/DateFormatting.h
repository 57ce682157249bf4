#pragma once
// Date helpers of the package: reading and writing dates in fixed machine formats (ISO 8601 and
// the RFC 822 form of HTTP and feeds), day arithmetic in the user's calendar, and two short human
// texts ("Today"/"Yesterday" and "5 Mins Ago").
//
// Fixed formats always use the "en_US_POSIX" locale, so month names, weekday names and digits never
// follow the user's settings. The user's calendar, time zone and locale are read at every call and
// never cached; nothing is shared between calls, so every function may run on any thread.
//
// A date is an absolute point in time; the functions accept a QDateTime of any time spec and
// answer dates in local time unless they say otherwise. Arguments must be valid dates.
#include <QDateTime>
#include <QString>
#include <optional>

namespace qsw {

// Reads an ISO 8601 text, trying "yyyy-MM-dd'T'HH:mm:ss.SZ", "yyyy-MM-dd'T'HH:mm:ssZ",
// "yyyy-MM-dd'T'HH:mm:ss.S" and "yyyy-MM-dd'T'HH:mm:ss" in that order. The last two carry no zone
// and are read in the current time zone. Absent when no pattern reads the whole text.
std::optional<QDateTime> dateFromISO8601String(const QString& text);

// The date in UTC with milliseconds, e.g. "2025-03-07T13:05:09.120Z".
QString iso8601FractionalString(const QDateTime& date);

// Reads "EEE, dd MMM yyyy HH:mm:ss zzz", e.g. "Fri, 07 Mar 2025 13:05:09 GMT"; a zone that cannot
// be read counts as GMT. Absent when the text does not parse.
std::optional<QDateTime> dateFromRFC822String(const QString& text);

// The year of `now` in four digits, in the user's locale, calendar and time zone.
QString currentYearText(const QDateTime& now = QDateTime::currentDateTime());

// Day arithmetic in the user's calendar and time zone.
QDateTime startOfDay(const QDateTime& date);
// Start of the day plus one day minus one second: 23:59:59 on an ordinary day.
QDateTime endOfDay(const QDateTime& date);
QDateTime startOfNextDay(const QDateTime& date);
// Strict comparisons: a date is neither after nor before itself.
bool isAfter(const QDateTime& date, const QDateTime& other);
bool isBefore(const QDateTime& date, const QDateTime& other);
// Whether the local hour of the date is below 12.
bool isBeforeNoon(const QDateTime& date);
// The date moved by `days` calendar days, keeping its local time of day; the date itself when the
// calendar cannot compute it.
QDateTime addingDays(const QDateTime& date, qint64 days);
// Whole calendar days from `other`'s day to `date`'s day (positive when `date`'s day is later); 0
// when the calendar gives no count.
qint64 daysSince(const QDateTime& date, const QDateTime& other);

// The full description of the date (full date and time styles) in the user's locale.
QString localDescription(const QDateTime& date);

// "Today" or "Yesterday" (not localised), followed by " at " and the short time when
// `includingTime` is true; any other day is written in the user's medium date style (and short
// time style when `includingTime`).
QString friendlyText(const QDateTime& date, bool includingTime,
                     const QDateTime& now = QDateTime::currentDateTime());

// "Just Now" below a minute, "N Min(s) Ago" below an hour, "N Hour(s) Ago" below a day, else the
// medium date and short time. The distance counts either way, so a future date reads as past. The
// suffixes go through the application's translations under the context "QSWDate".
QString timeAgoText(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace qsw
