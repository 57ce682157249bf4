/*
 * Holds the formatters of days, ranges, ordinals, lists, numbers, currency symbols and durations
 * to exact texts. Tables of inputs and expected texts are walked in one loop, which adds the input
 * to the failure message so that the failing row can be found. The rows gather at the edges:
 * malformed days, year changes, rounding ties, negative zero and values that have no text.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

#include "platform/ValueFormatting.h"

using namespace orv;

namespace {

const QString kDash = QStringLiteral("\u2013");

// Expected texts below write " - " for the range separator (space, EN DASH, space) to stay readable.
QString withDash(const char* text) {
    // Only a hyphen between two spaces is replaced, so the minus signs and ISO days of a text
    // would stay as they are.
    return QString::fromUtf8(text).replace(QStringLiteral(" - "), u' ' + kDash + u' ');
}

TEST(ValueFormatting, DayLabels) {
    // The formatters share one signature, so each row can name its own. 1969-12-29 lies three days
    // before the Unix epoch and catches a weekday remainder that goes wrong on negative day
    // counts.
    const std::tuple<QString (*)(const QString&), const char*, const char*> cases[] = {
        {shortDayLabel, "2024-03-05", "Mar 5"},
        {mediumDayLabel, "2024-03-05", "Mar 5, 2024"},
        {monthYearLabel, "2024-03-05", "March 2024"},
        {monthYearLabel, "2024-12-31", "December 2024"},
        {weekdayDayLabel, "1970-01-01", "Thu, Jan 1, 1970"},
        {weekdayDayLabel, "2024-03-05", "Tue, Mar 5, 2024"},
        {weekdayDayLabel, "2024-03-10", "Sun, Mar 10, 2024"},
        {weekdayDayLabel, "1969-12-29", "Mon, Dec 29, 1969"},
        // A malformed day reads as (0, 1, 1).
        {shortDayLabel, "March 5", "Jan 1"},
        {mediumDayLabel, "March 5", "Jan 1, 0"},
        {monthYearLabel, "March 5", "January 0"},
        // No month word for month 13: the labels still write something.
        {shortDayLabel, "2024-13-05", "13 5"},
    };
    for (const auto& [label, day, expected] : cases)
        EXPECT_EQ(label(QString::fromLatin1(day)), QString::fromUtf8(expected)) << day;
    // Fields need no zero padding, but there must be exactly three: a fourth makes the whole day
    // malformed instead of being dropped.
    EXPECT_EQ(dayComponents(QStringLiteral("2024-3-5")), (DayMath::Components{2024, 3, 5}));
    EXPECT_EQ(dayComponents(QStringLiteral("2024-03-05-01")), (DayMath::Components{0, 1, 1}));
}

TEST(ValueFormatting, RangeAndSpanLabels) {
    struct Case {
        const char* start;
        const char* end;
        // With no value the year is written; with one it is left out when both days fall in that
        // year. Days in different years each carry their own.
        std::optional<qint64> currentYear;
        const char* expected;
    };
    const Case ranges[] = {
        {"2024-03-05", "2024-03-05", 2024, "Mar 5"},
        {"2023-03-05", "2023-03-05", 2024, "Mar 5, 2023"},
        {"2024-03-05", "2024-03-05", std::nullopt, "Mar 5, 2024"},
        {"2024-03-04", "2024-03-10", 2024, "Mar 4 - 10"},
        {"2024-03-04", "2024-03-10", std::nullopt, "Mar 4 - 10, 2024"},
        {"2024-03-04", "2024-03-10", 2025, "Mar 4 - 10, 2024"},
        {"2024-02-26", "2024-03-03", 2024, "Feb 26 - Mar 3"},
        {"2024-02-26", "2024-03-03", std::nullopt, "Feb 26 - Mar 3, 2024"},
        {"2023-12-25", "2024-01-01", 2024, "Dec 25, 2023 - Jan 1, 2024"},
        {"2023-12-25", "2024-01-01", std::nullopt, "Dec 25, 2023 - Jan 1, 2024"},
        // Same text only when the texts are equal: a loose form of the same day is a range.
        {"2024-03-05", "2024-3-5", 2024, "Mar 5 - 5"},
    };
    for (const Case& c : ranges)
        EXPECT_EQ(dayRangeLabel(QString::fromLatin1(c.start), QString::fromLatin1(c.end), c.currentYear),
                  withDash(c.expected))
            << c.start << " " << c.end;

    // Unlike dayRangeLabel, which writes both years for these same two days, this label names only
    // the end's year.
    EXPECT_EQ(spanLabel(QStringLiteral("2023-12-25"), QStringLiteral("2024-01-01")),
              withDash("Dec 25 - Jan 1, 2024"));
    EXPECT_EQ(spanLabel(QStringLiteral("2024-01-05"), QStringLiteral("2025-01-10")),
              withDash("Jan 5 - 10, 2025"));
    EXPECT_EQ(spanLabel(QStringLiteral("2024-03-04"), QStringLiteral("2024-03-10")),
              withDash("Mar 4 - 10, 2024"));
}

TEST(ValueFormatting, OrdinalsAndLists) {
    // The last digit picks the ending except after 11, 12 and 13, also within a hundred: 101 gives
    // "101st" but 111 gives "111th". Negative numbers take "th" whatever their digit.
    const std::pair<qint64, const char*> ordinals[] = {
        {1, "1st"},     {2, "2nd"},   {3, "3rd"},   {4, "4th"},     {11, "11th"},
        {12, "12th"},   {13, "13th"}, {21, "21st"}, {101, "101st"}, {111, "111th"},
        {112, "112th"}, {0, "0th"},   {-1, "-1th"}, {-22, "-22th"},
    };
    for (const auto& [n, expected] : ordinals) EXPECT_EQ(ordinal(n), QString::fromLatin1(expected)) << n;

    EXPECT_EQ(joinedList({}), QString());
    EXPECT_EQ(joinedList({"Downloads"}), QStringLiteral("Downloads"));
    EXPECT_EQ(joinedList({"Purchases", "Subscriptions"}), QStringLiteral("Purchases and Subscriptions"));
    EXPECT_EQ(joinedList({"Downloads", "Purchases", "Sessions"}),
              QStringLiteral("Downloads, Purchases and Sessions"));
}

TEST(ValueFormatting, NumbersAreEnUsWhateverTheLocale) {
    // The user's locale must not leak into the texts.
    const QLocale previous;
    // German writes 1.234,50, so a formatter using the default locale would fail here. The default
    // is process-wide and must be put back for later tests; EXPECT_EQ doesn't return on failure,
    // so the restore is still reached.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatNumber(1234.5, 2), QStringLiteral("1,234.50"));
    EXPECT_EQ(formatNumber(1234567.891, 0), QStringLiteral("1,234,568"));
    // 0.125, 2.5 and 3.5 are exact in binary and so true ties: 2.5 goes down to 2, 3.5 up to 4.
    EXPECT_EQ(formatNumber(0.125, 2), QStringLiteral("0.12"));  // half to even
    EXPECT_EQ(formatNumber(2.5, 0), QStringLiteral("2"));
    EXPECT_EQ(formatNumber(3.5, 0), QStringLiteral("4"));
    EXPECT_EQ(formatNumber(-1234.5, 1), QStringLiteral("-1,234.5"));
    EXPECT_EQ(formatNumber(7, 4), QStringLiteral("7.0000"));
    QLocale::setDefault(previous);

    EXPECT_EQ(currencySymbol(QStringLiteral("USD")), QStringLiteral("$"));
    EXPECT_EQ(currencySymbol(QStringLiteral("EUR")), QStringLiteral("€"));
    EXPECT_EQ(currencySymbol(QStringLiteral("GBP")), QStringLiteral("£"));
    EXPECT_EQ(currencySymbol(QStringLiteral("")), QStringLiteral("$"));
    EXPECT_EQ(currencySymbol(QStringLiteral("DOLLARS")), QStringLiteral("$"));
}

TEST(ValueFormatting, CompactNumbersAndDurations) {
    // The unrounded value picks the form: 99.96 is below 100 and keeps its decimal even though it
    // rounds to 100.0. So does -250, since the sign counts in that comparison.
    const std::pair<std::optional<double>, std::optional<QString>> compact[] = {
        {std::nullopt, std::nullopt},
        {0.0, "0"},
        {-0.0, "0"},
        {99.96, "100.0"},  // rounded to one decimal first, but written as a value below 100
        {100.0, "100"},
        {1234.5, "1,235"},
        {-250.0, "-250.0"},
        {99.94, "99.9"},
        {0.25, "0.3"},  // halves away from zero before formatting
    };
    for (const auto& [value, expected] : compact)
        EXPECT_EQ(compactNumber(value), expected) << value.value_or(-1);

    // Seconds are rounded before they are split, so 59.5 becomes 60 and gives "1m 0s", never
    // "60s". From an hour on the seconds are dropped: 7500 is 2 hours and 5 minutes.
    const std::pair<std::optional<double>, std::optional<QString>> durations[] = {
        {45.0, "45s"},
        {200.0, "3m 20s"},
        {7500.0, "2h 5m"},
        {59.5, "1m 0s"},
        {3599.5, "1h 0m"},
        {0.0, "0s"},
        {-0.0, "0s"},
        {-1.0, std::nullopt},
        {std::nullopt, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const auto& [value, expected] : durations)
        EXPECT_EQ(durationLabel(value), expected) << value.value_or(-1);
}

}  // namespace
