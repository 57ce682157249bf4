// A sales file's splits summed by month: each month's days and each category's sum as adding the
// month's days gives it, for the metric and dimension asked; a section cut short reads as nothing.
#include <gtest/gtest.h>

#include "Model/Sales/SalesMonthSums.h"

using namespace orv;

namespace {

TEST(SalesMonthSums, EachMonthSumsItsDaysSplits) {
    SalesMetricsFile::Days days;
    // Two days of January, one of February (with another metric too), one of April.
    for (const auto& [date, cents] :
         {std::pair{"2024-01-30", 10}, {"2024-01-31", 25}, {"2024-02-01", 7}, {"2024-04-15", 1}}) {
        SalesReportDay& day = days[QString::fromLatin1(date)];
        day.add(DailyMetric::proceeds, cents / 100.0, QStringLiteral("US"), QStringLiteral("iPhone"));
        day.add(DailyMetric::proceeds, 0.1, QStringLiteral("DE"), QStringLiteral("iPad"));
        if (QString::fromLatin1(date).startsWith("2024-02"))
            day.add(DailyMetric::units, 3, QStringLiteral("FR"), std::nullopt);
    }
    const QByteArray section = SalesMonthSums::encode(days);
    const auto proceeds =
        SalesMonthSums::decode(section, DailyMetric::proceeds, BreakdownDimension::territory);
    ASSERT_TRUE(proceeds);
    ASSERT_EQ(proceeds->months.size(), 3u);
    const auto sum = [](std::initializer_list<double> values) {
        ExactSum total;
        for (const double value : values) total.add(value);
        return total;
    };
    EXPECT_EQ(
        proceeds->months[0],
        (SalesMonthSums::Month{
            "2024-01", {"2024-01-30", "2024-01-31"}, {{"DE", sum({0.1, 0.1})}, {"US", sum({0.10, 0.25})}}}));
    EXPECT_EQ(proceeds->months[1].month, "2024-02");
    EXPECT_EQ(proceeds->months[2].days, QStringList{"2024-04-15"});
    const auto devices = SalesMonthSums::decode(section, DailyMetric::proceeds, BreakdownDimension::device);
    ASSERT_TRUE(devices);
    EXPECT_EQ(devices->months[0].sums.front().first, "iPad");
    // A split no day has: the months, without sums.
    const auto units = SalesMonthSums::decode(section, DailyMetric::units, BreakdownDimension::device);
    ASSERT_TRUE(units);
    EXPECT_EQ(units->months.size(), 3u);
    for (const auto& month : units->months) EXPECT_TRUE(month.sums.empty()) << month.month.toStdString();
    EXPECT_EQ(
        SalesMonthSums::decode(section, DailyMetric::units, BreakdownDimension::territory)->months[1].sums,
        (std::vector<std::pair<QString, ExactSum>>{{"FR", sum({3})}}));

    for (qsizetype cut = 0; cut < section.size(); cut += 7)
        EXPECT_FALSE(
            SalesMonthSums::decode(section.left(cut), DailyMetric::proceeds, BreakdownDimension::territory))
            << cut;
    EXPECT_EQ(
        SalesMonthSums::decode(SalesMonthSums::encode({}), DailyMetric::proceeds, BreakdownDimension::device),
        SalesMonthSums());
}

}  // namespace
