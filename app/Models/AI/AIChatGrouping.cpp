/*
 * Sorts saved chats into titled age groups and words the age of a single chat. All comparisons go
 * through the local calendar day of a moment in the given zone, so the same two moments can be a
 * day apart in one zone and on one day in another. bucketTitle tries days, weeks, months and years
 * in that order, each step relying on the earlier ones having returned, and groups merges
 * neighbours that got the same title.
 */
#include "app/Models/AI/AIChatGrouping.h"

#include <QLocale>
#include <algorithm>

namespace orv {

namespace {

QDate localDay(const QDateTime& date, const AIChatGrouping::Calendar& calendar) {
    return date.toTimeZone(calendar.zone).date();
}

QDate weekStart(QDate day, Qt::DayOfWeek first) {
    // Adding 7 keeps the dividend positive, since % in C++ takes its sign. For a Wednesday (3) and
    // weeks starting on Sunday (7) this is (3 - 7 + 7) % 7 = 3 days back.
    const int back = (day.dayOfWeek() - int(first) + 7) % 7;
    return day.addDays(-back);
}

}  // namespace

AIChatGrouping::Calendar AIChatGrouping::Calendar::current() {
    return Calendar{QTimeZone::systemTimeZone(), QLocale().firstDayOfWeek()};
}

qint64 AIChatGrouping::dayDistance(const QDateTime& from, const QDateTime& to, const Calendar& calendar) {
    const QDate a = localDay(from, calendar);
    const QDate b = localDay(to, calendar);
    // An undated chat counts as distance 0 and so lands under "Today".
    if (!a.isValid() || !b.isValid()) return 0;
    return a.daysTo(b);
}

QString AIChatGrouping::bucketTitle(const QDateTime& date, const QDateTime& now, const Calendar& calendar) {
    const qint64 days = dayDistance(date, now, calendar);
    // Also takes dates later than now, whose distance is negative.
    if (days < 1) return QStringLiteral("Today");
    if (days == 1) return QStringLiteral("Yesterday");
    if (days <= 6) return QString::number(days) + QStringLiteral(" days ago");
    const QDate then = localDay(date, calendar);
    const QDate today = localDay(now, calendar);
    // Both ends are week starts, so the division is exact, and with at least 7 days between them
    // the result is at least 1. With Monday weeks, Sunday 4 May 2025 seen from Monday 12 May is 8
    // days but 2 weeks ago.
    const qint64 weeks =
        weekStart(then, calendar.firstDayOfWeek).daysTo(weekStart(today, calendar.firstDayOfWeek)) / 7;
    if (weeks < 2) return QStringLiteral("Last week");
    if (weeks <= 4) return QString::number(weeks) + QStringLiteral(" weeks ago");
    // Counts month changes, not lengths. It can be 0 for the 1st seen from the end of the same
    // month, which still reads "Last month".
    const int months = (today.year() * 12 + today.month()) - (then.year() * 12 + then.month());
    if (months < 2) return QStringLiteral("Last month");
    if (months <= 11) return QString::number(months) + QStringLiteral(" months ago");
    // At least 12 months lie between, so this is 1 or more. December 2023 seen from January 2025
    // gives 2.
    const int years = today.year() - then.year();
    if (years < 2) return QStringLiteral("Last year");
    return QString::number(years) + QStringLiteral(" years ago");
}

QList<AIChatGrouping::Group> AIChatGrouping::groups(const QList<AIChat>& chats, const QDateTime& now,
                                                    const Calendar& calendar) {
    QList<AIChat> sorted = chats;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AIChat& a, const AIChat& b) { return a.createdAt > b.createdAt; });
    QList<Group> result;
    for (const AIChat& chat : sorted) {
        const QString title = bucketTitle(chat.createdAt, now, calendar);
        // Comparing with the last group is enough because the chats are sorted by creation date,
        // which puts equal titles next to each other.
        if (result.isEmpty() || result.last().title != title) result.append(Group{title, {}});
        result.last().chats.append(chat);
    }
    return result;
}

QString AIChatGrouping::ageText(const QDateTime& date, const QDateTime& now, const Calendar& calendar) {
    const qint64 days = dayDistance(date, now, calendar);
    if (days < 1) return timeText(date, calendar);
    if (days == 1) return QStringLiteral("1 day ago");
    return QString::number(days) + QStringLiteral(" days ago");
}

QString AIChatGrouping::timeText(const QDateTime& date, const Calendar& calendar) {
    const QTime time = date.toTimeZone(calendar.zone).time();
    const int hour = time.isValid() ? time.hour() : 0;
    const int minute = time.isValid() ? time.minute() : 0;
    // Hours 0 and 12 both show as 12, and 13 shows as 1. An invalid time was taken as 0:00 above
    // and reads "12:00am".
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(twelve) + QLatin1Char(':') +
           QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')) +
           (hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

}  // namespace orv
