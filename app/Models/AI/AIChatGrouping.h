#pragma once
// The chat history's grouping by age ("Today", "Yesterday", "3 days ago", "Last week", "2 months
// ago", ...) and the age text under each chat's title. Days, weeks, months and years are counted
// between the starts of calendar periods in the user's time zone (not as elapsed time), so a chat of
// 8 days ago is "Last week" or "2 weeks ago" depending on the weekday and the week's first day.
//
// Pure; any thread.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include "app/Models/AI/AIChat.h"

namespace orv {

struct AIChatGrouping {
    AIChatGrouping() = delete;

    // What the grouping needs of the user's calendar.
    struct Calendar {
        QTimeZone zone = QTimeZone::systemTimeZone();
        Qt::DayOfWeek firstDayOfWeek = Qt::Monday;
        // The system time zone and the locale's first day of the week.
        static Calendar current();
    };

    struct Group {
        QString title;
        QList<AIChat> chats;
        bool operator==(const Group&) const = default;
    };

    // Newest-created first (ties keep their order); consecutive chats with the same bucket title share
    // a group.
    static QList<Group> groups(const QList<AIChat>& chats, const QDateTime& now, const Calendar& calendar);
    static QString bucketTitle(const QDateTime& date, const QDateTime& now, const Calendar& calendar);
    // Whole days from the start of the first date's day to the start of the second's; negative when
    // the first is later.
    static qint64 dayDistance(const QDateTime& from, const QDateTime& to, const Calendar& calendar);
    // "9:05am" today, "1 day ago", "45 days ago".
    static QString ageText(const QDateTime& date, const QDateTime& now, const Calendar& calendar);
    // "12:00am", "9:05am", "12:30pm".
    static QString timeText(const QDateTime& date, const Calendar& calendar);
};

}  // namespace orv
