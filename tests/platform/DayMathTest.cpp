#include <gtest/gtest.h>

#include <QDate>
#include <limits>

#include "platform/DayMath.h"
#include "platform/JsonCoding.h"

using namespace orv;

namespace {

TEST(DayMath, DayNumbersAndDayStringsRoundTrip) {
    const std::pair<const char*, qint64> cases[] = {
        {"1970-01-01", 0},     {"1969-12-31", -1},      {"2000-03-01", 11017},
        {"2024-02-29", 19782}, {"0000-01-01", -719528}, {"9999-12-31", 2932896},
    };
    for (const auto& [day, number] : cases) {
        EXPECT_EQ(DayMath::dayNumber(QString::fromLatin1(day)), number) << day;
        EXPECT_EQ(DayMath::dayString(number), QString::fromLatin1(day)) << number;
    }
    // Outside 0000-9999 the year keeps all its digits or its sign; a minus sign is a separator in
    // the split reading, so -001 reads as year 1.
    EXPECT_EQ(DayMath::dayString(2932897), QStringLiteral("10000-01-01"));
    EXPECT_EQ(DayMath::dayString(-719529), QStringLiteral("-001-12-31"));
    EXPECT_EQ(DayMath::dayNumber(QStringLiteral("-001-12-31")),
              DayMath::dayNumber(QStringLiteral("0001-12-31")));
}

// Every day from 0000-01-01 to the last one a 64-bit day number holds reads back from its string,
// the days past 9999-12-31 (five and more digits of year) included.
TEST(DayMath, EveryDayFromYearZeroOnReadsBackFromItsString) {
    constexpr qint64 last = std::numeric_limits<qint64>::max();
    const qint64 days[] = {-719528,  0,        2932896,   2932897,   2932897 + 366,
                           3652425,  36524250, 1LL << 40, 1LL << 62, last - 400 * 146097,
                           last - 1, last};
    for (const qint64 day : days) {
        const QString text = DayMath::dayString(day);
        EXPECT_EQ(DayMath::dayNumber(text), day) << text.toStdString();
    }
    // Where the arithmetic changes width (years of 2^40, about 2^40 * 365 days) the calendar runs on.
    for (qint64 day = (1LL << 40) * 365 - 400; day < (1LL << 40) * 365 + 400; ++day) {
        const QString text = DayMath::dayString(day);
        ASSERT_EQ(DayMath::dayNumber(text), day) << text.toStdString();
    }
    EXPECT_EQ(DayMath::dayNumber(QStringLiteral("1099511627776-01-01")) -
                  DayMath::dayNumber(QStringLiteral("1099511627775-12-31")),
              1);
    EXPECT_EQ(DayMath::dayNumber(QStringLiteral("1099511627775-99-99")),
              DayMath::dayNumber(QStringLiteral("1099511627783-03-01")) + 98);
    EXPECT_EQ(DayMath::dayString(last), QStringLiteral("25252734927768524-07-27"));
    // One day further does not fit: no day, rather than a wrapped-around one.
    EXPECT_EQ(DayMath::dayNumber(QStringLiteral("25252734927768524-07-28")), 0);
    EXPECT_EQ(DayMath::lastDayOfMonth(QStringLiteral("25252734927768524-07-01")), QString());
    EXPECT_EQ(DayMath::lastDayOfMonth(QStringLiteral("10000-02-10")), QStringLiteral("10000-02-29"));
    EXPECT_EQ(DayMath::daysSinceMonday(last), DayMath::daysSinceMonday(last - 7));
    // The run-on day past the last four-digit year is still no canonical day.
    EXPECT_FALSE(DayMath::isCanonicalDay(QStringLiteral("9999-12-99")));
    EXPECT_FALSE(DayMath::isCanonicalDay(QStringLiteral("10000-01-01")));
}

// Against Qt's own calendar: every day of 1900-2100 and a day in every 97 over years 1 to 9999.
TEST(DayMath, DaysAgreeWithQtsCalendar) {
    const qint64 julianOf1970 = QDate(1970, 1, 1).toJulianDay();
    const auto check = [&](qint64 day) {
        const QString text = QDate::fromJulianDay(day + julianOf1970).toString(Qt::ISODate);
        ASSERT_EQ(DayMath::dayString(day), text) << day;
        ASSERT_EQ(DayMath::dayNumber(text), day) << text.toStdString();
    };
    for (qint64 day = DayMath::dayNumber(QStringLiteral("1900-01-01"));
         day <= DayMath::dayNumber(QStringLiteral("2100-12-31")); ++day)
        check(day);
    for (qint64 day = DayMath::dayNumber(QStringLiteral("0001-01-01"));
         day <= DayMath::dayNumber(QStringLiteral("9999-12-31")); day += 97)
        check(day);
}

TEST(DayMath, LooseAndOverflowingDaysReadAsTheCalendarRunsOn) {
    const auto n = [](const char* text) { return DayMath::dayNumber(QString::fromLatin1(text)); };
    EXPECT_EQ(n("2024-02-30"), n("2024-03-01"));
    EXPECT_EQ(n("2024-13-01"), n("2025-01-01"));
    EXPECT_EQ(n("2024-00-10"), n("2023-12-10"));
    for (const char* loose : {"2024-3-5", "2024--03-05", "+2024-03-05", "-2024-03-05"})
        EXPECT_EQ(n(loose), n("2024-03-05")) << loose;
    for (const char* bad : {"", "abc", "2024-03-05T00:00", "2024-03", "2024-03-05-01", "2024- 3-05"})
        EXPECT_EQ(n(bad), 0) << bad;
    // Numbers too large for any calendar read as unreadable rather than wrapping around.
    EXPECT_EQ(n("9223372036854775807-01-01"), 0);
    EXPECT_EQ(n("2024-01-99999999999999999999"), 0);
}

TEST(DayMath, DayRangesAndMonths) {
    EXPECT_EQ(DayMath::days(QStringLiteral("2024-02-28"), QStringLiteral("2024-03-01")),
              QStringList({"2024-02-28", "2024-02-29", "2024-03-01"}));
    EXPECT_EQ(DayMath::days(QStringLiteral("2024-03-05"), QStringLiteral("2024-03-05")),
              QStringList({"2024-03-05"}));
    EXPECT_TRUE(DayMath::days(QStringLiteral("2024-03-05"), QStringLiteral("2024-03-04")).isEmpty());
    EXPECT_EQ(DayMath::days(QStringLiteral("2024-03-04"), QStringLiteral("2024-3-5")),
              QStringList({"2024-03-04", "2024-03-05"}));
    EXPECT_EQ(DayMath::days(QStringLiteral("junk"), QStringLiteral("1970-01-02")),
              QStringList({"1970-01-01", "1970-01-02"}));

    EXPECT_EQ(DayMath::year(QStringLiteral("2024-03-05")), 2024);
    EXPECT_EQ(DayMath::year(QStringLiteral("-001-12-31")), -1);
    EXPECT_EQ(DayMath::year(QStringLiteral("")), 0);
    EXPECT_EQ(DayMath::month(QStringLiteral("2024-3-5")), 3);
    EXPECT_EQ(DayMath::dayOfMonth(QStringLiteral("2024-03")), 0);

    EXPECT_EQ(DayMath::lastDayOfMonth(QStringLiteral("1900-02-01")), QStringLiteral("1900-02-28"));
    EXPECT_EQ(DayMath::lastDayOfMonth(QStringLiteral("2000-02-01")), QStringLiteral("2000-02-29"));
    EXPECT_EQ(DayMath::lastDayOfMonth(QStringLiteral("2024-12-05")), QStringLiteral("2024-12-31"));

    const std::tuple<const char*, qint64, const char*> added[] = {
        {"2024-01-31", 1, "2024-02-29"}, {"2023-01-31", 1, "2023-02-28"},  {"2024-03-31", -1, "2024-02-29"},
        {"2024-12-15", 1, "2025-01-15"}, {"2024-02-29", 12, "2025-02-28"},
    };
    for (const auto& [day, months, expected] : added)
        EXPECT_EQ(DayMath::addingMonths(months, QString::fromLatin1(day)), QString::fromLatin1(expected))
            << day;
}

// Far-off texts once overflowed the month arithmetic and made spans of billions of days. Every
// operation keeps to what four-two-two digits can say and answers its "nothing" for the rest.
TEST(DayMath, FarOffDaysAndSpansFailClearly) {
    const auto q = [](const char* text) { return QString::fromLatin1(text); };
    const struct {
        const char* name;
        const char* text;
    } farOff[] = {
        {"huge month", "2024-9223372036854775807-01"},
        {"huge day", "2024-01-9223372036854775807"},
        {"year past the 64-bit days", "922337203685477580-01-01"},
        {"month past 99", "2024-100-01"},
        {"day past 99", "2024-01-100"},
    };
    for (const auto& c : farOff) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DayMath::dayNumber(q(c.text)), 0);
        EXPECT_EQ(DayMath::addingMonths(1, q(c.text)), QString());
        EXPECT_EQ(DayMath::lastDayOfMonth(q(c.text)), QString());
    }
    // The far edge of what reads still runs on.
    EXPECT_EQ(DayMath::dayNumber(q("2024-99-99")), DayMath::dayNumber(q("2032-03-01")) + 98);
    EXPECT_EQ(DayMath::lastDayOfMonth(q("2024-99-01")), q("2032-03-31"));

    const std::tuple<const char*, qint64, const char*> added[] = {
        {"last day there is", 12 * 7975, "9999-12-31"},
        {"past year 9999", 12 * 7976, ""},
        {"before year 0", -12 * 2025, ""},
        {"months at the 64-bit edge", std::numeric_limits<qint64>::max(), ""},
        {"negative edge", std::numeric_limits<qint64>::min(), ""},
    };
    for (const auto& [name, months, expected] : added)
        EXPECT_EQ(DayMath::addingMonths(months, q("2024-12-31")), q(expected)) << name;

    // Spans: up to 36,600 days are listed, longer ones give nothing.
    const qint64 start = DayMath::dayNumber(q("2000-01-01"));
    EXPECT_EQ(DayMath::days(q("2000-01-01"), DayMath::dayString(start + 36599)).size(), 36600);
    EXPECT_TRUE(DayMath::days(q("2000-01-01"), DayMath::dayString(start + 36600)).isEmpty());
    EXPECT_TRUE(DayMath::days(q("0000-01-01"), q("9999-99-99")).isEmpty());
    const QString lastDay = DayMath::dayString(std::numeric_limits<qint64>::max());
    EXPECT_TRUE(DayMath::days(q("0000-01-01"), lastDay).isEmpty());
    EXPECT_TRUE(DayMath::weekSpans(3, lastDay).isEmpty());
    EXPECT_EQ(DayMath::weekSpans(5227, q("2024-01-07")).size(), 5228);
    EXPECT_TRUE(DayMath::weekSpans(5228, q("2024-01-07")).isEmpty());
    EXPECT_TRUE(DayMath::weekSpans(std::numeric_limits<qint64>::max(), q("2024-01-07")).isEmpty());
}

TEST(DayMath, WeekSpansRunMondayToSundayOldestFirst) {
    using Span = DayMath::DateSpan;
    const auto spans = [](qint64 count, const char* day) {
        return DayMath::weekSpans(count, QString::fromLatin1(day));
    };
    EXPECT_EQ(spans(0, "2024-01-07"), QList<Span>({{"2024-01-01", "2024-01-07"}}));
    EXPECT_EQ(spans(0, "2024-01-08"), QList<Span>({{"2024-01-08", "2024-01-14"}}));
    EXPECT_EQ(spans(0, "1970-01-01"), QList<Span>({{"1969-12-29", "1970-01-04"}}));
    EXPECT_EQ(spans(2, "2024-01-10"), QList<Span>({{"2023-12-25", "2023-12-31"},
                                                   {"2024-01-01", "2024-01-07"},
                                                   {"2024-01-08", "2024-01-14"}}));
    // At the edges of the readable years the weeks are cut there instead of naming days that no
    // reader takes back ("10000-01-02" read as 1970-01-01).
    EXPECT_EQ(spans(1, "9999-12-31"),
              QList<Span>({{"9999-12-20", "9999-12-26"}, {"9999-12-27", "9999-12-31"}}));
    EXPECT_EQ(spans(1, "0000-01-05"),
              QList<Span>({{"0000-01-01", "0000-01-02"}, {"0000-01-03", "0000-01-09"}}));
    EXPECT_EQ(spans(0, "0000-01-01"), QList<Span>({{"0000-01-01", "0000-01-02"}}));
    // A day running on past the last one (December 99th) keeps only the weeks up to the last day.
    EXPECT_EQ(spans(12, "9999-12-99"), QList<Span>({{"9999-12-13", "9999-12-19"},
                                                    {"9999-12-20", "9999-12-26"},
                                                    {"9999-12-27", "9999-12-31"}}));
}

using Span = DayMath::DateSpan;

TEST(DayMath, DateSpanJsonNeedsBothEnds) {
    const Span span{QStringLiteral("2024-03-04"), QStringLiteral("2024-03-10")};
    const QByteArray bytes = json::encodeDocument(span, false);
    EXPECT_EQ(json::decodeDocument<Span>(bytes), span);
    EXPECT_EQ(json::decodeDocument<Span>(R"({"start":"a","end":"b","extra":1})"), (Span{"a", "b"}));
    EXPECT_THROW(json::decodeDocument<Span>(R"({"start":"2024-03-04"})"), json::DecodingError);
}

}  // namespace
