#pragma once
// Calendar days as the whole data model keys them: a day string "yyyy-MM-dd" and its day number,
// the signed count of days since 1970-01-01 (day 0, a Thursday). Plain proleptic Gregorian days
// with no time of day, time zone or locale, so a day written by one program reads the same in the
// others. Every operation is pure, stateless and safe from any thread; none throws or logs.
//
// dayString() and dayNumber() run for every metric row, chart point and detector window, so they
// use integer arithmetic only and take a character-level fast path for canonical strings.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

namespace json {
class Object;
}

class DayMath {
public:
    DayMath() = delete;

    // Year, month and day of month exactly as read from a text; not checked against the calendar.
    struct Components {
        qint64 year = 0;
        qint64 month = 0;
        qint64 day = 0;
        bool operator==(const Components&) const = default;
    };

    // An inclusive range of days; Monday to Sunday when it comes from weekSpans().
    struct DateSpan {
        QString start;
        QString end;

        bool operator==(const DateSpan&) const = default;
        // {"start": ..., "end": ...}: both keys written, both required on reading, others ignored.
        static DateSpan fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    // The longest span of days the span helpers enumerate (about a hundred years); a longer one
    // gives nothing, so far-off ends cannot make a list without bound.
    static constexpr qint64 maxSpanDays = 36600;

    // The canonical string of a day number. Years 0000 to 9999 give exactly ten characters; other
    // years keep all their digits (10000-01-01) or carry a minus sign within the width (-001-12-31).
    // dayNumber() reads the string of every day from 0000-01-01 on back as that day; a minus sign
    // is a separator to it, so -001-12-31 reads as year 1.
    static QString dayString(qint64 dayNumber);

    // The day number of a day text; 0 (1970-01-01) when it is no readable day. Month and day of
    // month run on past their ends (2024-02-30 is 2024-03-01, month 13 is January of the next
    // year). Readable means a month and day of month from 0 to 99, what two digits can say, and a
    // year of four digits in the fixed-width form or of any length in the split reading
    // (10000-01-01), as long as the day's number fits in 64 bits: 2024-100-01 and
    // 9223372036854775807-01-01 read as 0. Callers that must tell a bad day from 1970-01-01 check
    // the text themselves.
    static qint64 dayNumber(const QString& text);

    // Exactly "yyyy-MM-dd" that reads back unchanged: a real calendar day, so text order is day order.
    static bool isCanonicalDay(const QString& text);

    // The fast reading: exactly "dddd-dd-dd" in ASCII digits.
    static std::optional<Components> fixedWidthComponents(const QString& text);
    // The split reading: exactly three pieces between runs of "-", each ASCII digits with an
    // optional leading "+". So 2024-3-5, 2024--03-05, +2024-03-05 and -2024-03-05 all read as
    // 5 March 2024; trailing text such as a time makes the reading fail.
    static std::optional<Components> components(const QString& text);

    // Every day from `from` through `through`, both included, in canonical form; empty when the
    // last day is before the first, and empty when the span is longer than 36,600 days (a century
    // and a bit: no history is that long, and a list of every readable day would take gigabytes).
    // An unreadable end counts as 1970-01-01.
    static QStringList days(const QString& from, const QString& through);

    // The parts of a day text; 0 for what does not read. year() reads the first four characters.
    static qint64 year(const QString& of);
    static qint64 month(const QString& of);
    static qint64 dayOfMonth(const QString& of);

    // The last day of the day's month; the empty text when `day` is not readable (see dayNumber).
    static QString lastDayOfMonth(const QString& day);
    // The day `months` months later (earlier when negative), its day of month clamped to the target
    // month: 2024-01-31 plus 1 is 2024-02-29. The empty text when `to` is not readable or the
    // result falls outside the years 0000 to 9999.
    static QString addingMonths(qint64 months, const QString& to);

    // 0 for a Monday through 6 for a Sunday.
    static qint64 daysSinceMonday(qint64 dayNumber);

    // `count` + 1 Monday-to-Sunday weeks without gaps, oldest first, the last one holding
    // `endingWith`. A negative count is taken as 0; a count of 5,228 weeks or more (past the
    // longest span days() lists) gives an empty list. The weeks holding 0000-01-01 and 9999-12-31
    // are cut to start or end there, and weeks wholly outside the years 0000 to 9999 are left out:
    // every day text given has ten characters, so text order stays day order.
    static QList<DateSpan> weekSpans(qint64 count, const QString& endingWith);
};

}  // namespace orv
