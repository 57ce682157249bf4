/*
 * Checks date parsing, display texts and calendar arithmetic under chosen time zones and locales.
 * Each test sets up a ScopedZone before it builds local times, because local() gives a different
 * instant in each zone while utc() names a fixed one. The relative texts take "now" as an
 * argument, so their results do not hang on the clock.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <ctime>

#include "support/TestSupport.h"
#include "utils/DateFormatting.h"

namespace {

// Switches the process's time zone (and the default locale) for one test and restores both after.
class ScopedZone {
public:
    // The old values are saved in the initializer list, before the body overwrites them. Zone and
    // default locale belong to the whole process, so code on other threads sees the change too.
    explicit ScopedZone(const char* zone,
                        const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
        : m_hadZone(qEnvironmentVariableIsSet("TZ")), m_oldZone(qgetenv("TZ")), m_oldLocale(QLocale()) {
        qputenv("TZ", zone);
        // Makes the C library take up the new TZ value; the destructor needs the same call after
        // restoring it.
        tzset();
        QLocale::setDefault(locale);
    }
    ~ScopedZone() {
        if (m_hadZone)
            qputenv("TZ", m_oldZone);
        else
            qunsetenv("TZ");
        tzset();
        QLocale::setDefault(m_oldLocale);
    }

private:
    // Kept apart from the value because qgetenv() gives an empty array for an unset variable, and
    // an empty TZ does not mean the same as none.
    bool m_hadZone;
    QByteArray m_oldZone;
    QLocale m_oldLocale;
};

using orvtest::utc;

// Depends on the zone in force, so call it only while the intended ScopedZone is alive.
QDateTime local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

TEST(DateFormatting, ReadsTheFourIsoFormsAndNothingElse) {
    ScopedZone zone("America/New_York");
    // An empty expected value means the text must be rejected. An offset is taken off to reach
    // UTC: 13:05:09-0530 becomes 18:35:09, and the fraction ".5" is 500 ms.
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2025-03-07T13:05:09.5+0100", utc(2025, 3, 7, 12, 5, 9, 500)},
        {"2025-03-07T13:05:09.120Z", utc(2025, 3, 7, 13, 5, 9, 120)},
        {"2025-03-07T13:05:09+0100", utc(2025, 3, 7, 12, 5, 9)},
        {"2025-03-07T13:05:09-0530", utc(2025, 3, 7, 18, 35, 9)},
        // No zone: read in the current one.
        {"2025-03-07T13:05:09.5", local(2025, 3, 7, 13, 5, 9, 500)},
        {"2025-03-07T13:05:09", local(2025, 3, 7, 13, 5, 9)},
        {"2025-03-07", std::nullopt},
        {"", std::nullopt},
        {"2025-03-07 13:05:09", std::nullopt},
        {"2025-13-07T13:05:09", std::nullopt},
        {"2025-03-07T13:05:09+0100 trailing", std::nullopt},
        {"not a date", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = qsw::dateFromISO8601String(QString::fromUtf8(c.text));
        // Stops here on a mismatch, so the expected value below is never read when it is empty.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch()) << c.text;
        }
    }
}

TEST(DateFormatting, FractionalIsoIsUtcWithMillisecondsAndRoundTrips) {
    for (const char* zoneName : {"UTC", "Asia/Kolkata", "America/Los_Angeles"}) {
        ScopedZone zone(zoneName);
        // fromMSecsSinceEpoch() gives a local time, so the formatter has to convert: in Kolkata
        // this instant reads 05:30:01.500 on the clock.
        EXPECT_EQ(qsw::iso8601FractionalString(QDateTime::fromMSecsSinceEpoch(1500)),
                  QStringLiteral("1970-01-01T00:00:01.500Z"))
            << zoneName;
        const QDateTime when = utc(2025, 3, 7, 13, 5, 9, 120);
        const QString text = qsw::iso8601FractionalString(when.toLocalTime());
        EXPECT_EQ(text, QStringLiteral("2025-03-07T13:05:09.120Z")) << zoneName;
        EXPECT_EQ(qsw::dateFromISO8601String(text), when) << zoneName;
    }
}

TEST(DateFormatting, ReadsRfc822WithEnglishNamesWhateverTheLocale) {
    // With German as the default locale, a parser that followed it would accept "Fr" and "Mär" and
    // refuse the English names.
    ScopedZone zone("Europe/Berlin", QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(qsw::dateFromRFC822String("Fri, 07 Mar 2025 13:05:09 GMT"), utc(2025, 3, 7, 13, 5, 9));
    // PST is eight hours behind UTC, so 13:05:09 becomes 21:05:09.
    EXPECT_EQ(qsw::dateFromRFC822String("Fri, 07 Mar 2025 13:05:09 PST"), utc(2025, 3, 7, 21, 5, 9));
    EXPECT_EQ(qsw::dateFromRFC822String("Fri, 07 Mar 2025 13:05:09 +0200"), utc(2025, 3, 7, 11, 5, 9));
    EXPECT_FALSE(qsw::dateFromRFC822String("Fr, 07 Mär 2025 13:05:09 GMT"));
    // The weekday is required, even though the rest fixes the date.
    EXPECT_FALSE(qsw::dateFromRFC822String("07 Mar 2025 13:05:09 GMT"));
    EXPECT_FALSE(qsw::dateFromRFC822String(""));
}

TEST(DateFormatting, TimeAgoThresholdsAreStrict) {
    ScopedZone zone("UTC");
    const QDateTime now = utc(2025, 3, 7, 13, 5, 9);
    // Units are cut, not rounded: 119 seconds is still one minute. The wording changes exactly at
    // 60 seconds, 60 minutes and 24 hours, and -90000 stands for a time 90 seconds ahead.
    const struct {
        qint64 msAgo;
        const char* expected;
    } cases[] = {
        {0, "Just Now"},          {59900, "Just Now"},
        {60000, "1 Min Ago"},     {119000, "1 Min Ago"},
        {120000, "2 Mins Ago"},   {3599000, "59 Mins Ago"},
        {3600000, "1 Hour Ago"},  {7199000, "1 Hour Ago"},
        {7200000, "2 Hours Ago"}, {86399000, "23 Hours Ago"},
        {-90000, "1 Min Ago"},  // the future reads like the past
    };
    for (const auto& c : cases)
        EXPECT_EQ(qsw::timeAgoText(now.addMSecs(-c.msAgo), now), QString::fromUtf8(c.expected)) << c.msAgo;

    // A day or more: the dated form, not an hour count.
    const QString dated = qsw::timeAgoText(now.addSecs(-86400), now);
    EXPECT_TRUE(dated.startsWith(QStringLiteral("Mar 6, 2025"))) << dated.toStdString();
}

TEST(DateFormatting, FriendlyTextNamesTodayAndYesterdayOnly) {
    ScopedZone zone("America/New_York");
    // Half past midnight separates calendar days from elapsed time: 23:50 is only 40 minutes back
    // and already "Yesterday", while 00:00 on the 6th is more than 24 hours back and still is.
    const QDateTime now = local(2025, 3, 7, 0, 30, 0);
    EXPECT_EQ(qsw::friendlyText(local(2025, 3, 7, 0, 10, 0), false, now), QStringLiteral("Today"));
    EXPECT_EQ(qsw::friendlyText(local(2025, 3, 6, 23, 50, 0), false, now), QStringLiteral("Yesterday"));
    EXPECT_EQ(qsw::friendlyText(local(2025, 3, 6, 0, 0, 0), false, now), QStringLiteral("Yesterday"));
    EXPECT_EQ(qsw::friendlyText(local(2025, 3, 5, 23, 59, 59), false, now), QStringLiteral("Mar 5, 2025"));

    // The short time follows " at "; the space before the day period is the locale's own.
    const QString withTime = qsw::friendlyText(local(2025, 3, 7, 15, 5, 0), true, now.addSecs(20 * 3600));
    // Adding 20 hours moves "now" to 20:30 on the same day, so 15:05 is earlier today.
    EXPECT_TRUE(withTime.startsWith(QStringLiteral("Today at 3:05"))) << withTime.toStdString();
    EXPECT_TRUE(withTime.endsWith(QStringLiteral("PM"))) << withTime.toStdString();
    const QString older = qsw::friendlyText(local(2025, 3, 1, 15, 5, 0), true, now);
    EXPECT_TRUE(older.startsWith(QStringLiteral("Mar 1, 2025"))) << older.toStdString();
    EXPECT_TRUE(older.contains(QStringLiteral("3:05"))) << older.toStdString();
}

TEST(DateFormatting, DayArithmeticFollowsTheLocalCalendar) {
    ScopedZone zone("America/New_York");
    const QDateTime justAfterMidnight = local(2025, 3, 7, 0, 10, 0);
    const QDateTime lateYesterday = local(2025, 3, 6, 23, 50, 0);
    // Twenty minutes apart, yet one day, because a midnight lies between. The sign is that of the
    // first date minus the second.
    EXPECT_EQ(qsw::daysSince(justAfterMidnight, lateYesterday), 1);
    EXPECT_EQ(qsw::daysSince(lateYesterday, justAfterMidnight), -1);
    EXPECT_EQ(qsw::daysSince(justAfterMidnight, justAfterMidnight), 0);
    // Days are counted in local time even when the arguments come in UTC.
    EXPECT_EQ(qsw::daysSince(justAfterMidnight.toUTC(), lateYesterday.toUTC()), 1);

    // Both comparisons are strict: a time is neither after nor before itself.
    EXPECT_FALSE(qsw::isAfter(justAfterMidnight, justAfterMidnight));
    EXPECT_FALSE(qsw::isBefore(justAfterMidnight, justAfterMidnight));
    EXPECT_TRUE(qsw::isAfter(justAfterMidnight, lateYesterday));
    EXPECT_TRUE(qsw::isBefore(lateYesterday, justAfterMidnight));

    EXPECT_TRUE(qsw::isBeforeNoon(local(2025, 3, 7, 11, 59, 59)));
    EXPECT_FALSE(qsw::isBeforeNoon(local(2025, 3, 7, 12, 0, 0)));

    const QDateTime afternoon = local(2025, 3, 7, 15, 5, 9);
    EXPECT_EQ(qsw::startOfDay(afternoon.toUTC()), local(2025, 3, 7, 0, 0, 0));
    // The end of a day is its last whole second, so 23:59:59.500 lies after it; startOfNextDay()
    // gives a bound without that gap.
    EXPECT_EQ(qsw::endOfDay(afternoon), local(2025, 3, 7, 23, 59, 59));
    EXPECT_EQ(qsw::startOfNextDay(afternoon), local(2025, 3, 8, 0, 0, 0));

    // 9 March 2025 has 23 hours there: moving by days keeps the time of day, not a 24-hour step.
    const QDateTime noonBefore = local(2025, 3, 8, 12, 0, 0);
    const QDateTime noonAfter = qsw::addingDays(noonBefore, 1);
    EXPECT_EQ(noonAfter, local(2025, 3, 9, 12, 0, 0));
    // Noon is 17:00 UTC on the 8th and 16:00 UTC on the 9th, after clocks go forward.
    EXPECT_EQ(noonBefore.secsTo(noonAfter), 23 * 3600);
    EXPECT_EQ(qsw::addingDays(noonAfter, -1), noonBefore);
    // Adding 24 hours less a second to this day's midnight would land at 00:59:59 on the 10th.
    EXPECT_EQ(qsw::endOfDay(local(2025, 3, 9, 8, 0, 0)), local(2025, 3, 9, 23, 59, 59));
}

TEST(DateFormatting, UserLocaleTexts) {
    // The expected English texts rely on the US English locale that ScopedZone sets by default.
    ScopedZone zone("UTC");
    const QDateTime when = utc(2025, 3, 7, 13, 5, 9);
    EXPECT_EQ(qsw::currentYearText(when), QStringLiteral("2025"));
    const QString description = qsw::localDescription(when);
    EXPECT_TRUE(description.startsWith(QStringLiteral("Friday, March 7, 2025"))) << description.toStdString();
}

}  // namespace
