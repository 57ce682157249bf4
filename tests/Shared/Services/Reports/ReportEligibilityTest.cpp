// When a finished period's report may be written: the open period, the one-day wait for late data,
// the window per cadence, and which pending reports count.
#include <gtest/gtest.h>

#include "Catalog/ReportSpec.h"
#include "Services/Reports/ReportEligibility.h"
#include "platform/DayMath.h"
#include "support/DailyMetricsBuilders.h"

namespace orv {
namespace {

using orvtest::dayMetrics;

// The period ends on Mar 8, so Mar 9 is the first day on which its report can be due.
const ReportPeriod kWeek{ReportCadence::weekly, "2026-03-02", "2026-03-08"};

// All seven days are present with one value each; tests then spoil single days in their own copy.
DailyMetricsByDay fullWeek() {
    DailyMetricsByDay daily;
    for (const QString& day : DayMath::days(kWeek.start, kWeek.end))
        daily[day] = dayMetrics({{"impressions", 5}});
    return daily;
}

TEST(ReportEligibility, WeekAskedAcrossItsWindow) {
    DailyMetricsByDay gap = fullWeek();
    // The day keeps its entry in the map but is marked as having no report data.
    gap["2026-03-05"].hasReportData = false;
    struct Case {
        const char* today;
        bool withGap;
        ReportEligibility expected;
    };
    // A complete week is due the day after it ends. With a gap it waits one more day and is then
    // due on Mar 10 with the missing day listed. The 7-day window counts from the end: Mar 8 + 7 =
    // Mar 15 is the last day in it, Mar 16 is out.
    const Case cases[] = {
        {"2026-03-08", false, ReportEligibility::notDue("period still open")},
        {"2026-03-09", false, ReportEligibility::due({})},
        {"2026-03-09", true, ReportEligibility::notDue("waiting for complete data through 2026-03-08")},
        {"2026-03-10", true, ReportEligibility::due({"2026-03-05"})},
        {"2026-03-15", true, ReportEligibility::due({"2026-03-05"})},
        {"2026-03-16", false, ReportEligibility::notDue("outside the 7-day window")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportEligibility::of(kWeek, c.today, c.withGap ? gap : fullWeek(), false), c.expected)
            << c.today;
}

TEST(ReportEligibility, RecordedFirstThenNoData) {
    // On Mar 8 the week is also still open, so this answer shows that the recorded flag is looked
    // at first.
    EXPECT_EQ(ReportEligibility::of(kWeek, "2026-03-08", fullWeek(), true),
              ReportEligibility::notDue("already recorded"));
    // The one-day wait is over by Mar 10, yet an empty map does not make a report due with seven
    // missing days; it has a reason of its own.
    EXPECT_EQ(ReportEligibility::of(kWeek, "2026-03-10", {}, false),
              ReportEligibility::notDue("no data in the period"));
}

TEST(ReportEligibility, WindowsOfMonthsAndYears) {
    const ReportPeriod month{ReportCadence::monthly, "2026-02-01", "2026-02-28"};
    DailyMetricsByDay daily;
    // Days built without any metric value still count as reported days, since the month comes out
    // as due below.
    for (const QString& day : DayMath::days(month.start, month.end)) daily[day] = dayMetrics({});
    // Feb 28 + 14 days = Mar 14, the last day of the monthly window.
    EXPECT_TRUE(ReportEligibility::of(month, "2026-03-14", daily, false).isDue);
    EXPECT_EQ(ReportEligibility::of(month, "2026-03-15", daily, false),
              ReportEligibility::notDue("outside the 14-day window"));
    const ReportPeriod year{ReportCadence::annual, "2025-01-01", "2025-12-31"};
    for (const QString& day : DayMath::days(year.start, year.end)) daily[day] = dayMetrics({});
    // The annual window closes 31 days after Dec 31, so Jan 31 is in and Feb 1 is out.
    EXPECT_TRUE(ReportEligibility::of(year, "2026-01-31", daily, false).isDue);
    EXPECT_FALSE(ReportEligibility::of(year, "2026-02-01", daily, false).isDue);
}

TEST(ReportEligibility, OnlyPendingDailyReportsWait) {
    DailyMetricsByDay daily = fullWeek();
    // A pending name that belongs to no known report does not hold the week back.
    daily["2026-03-04"].pendingReports = QStringList{"Not a report of the catalogue"};
    EXPECT_EQ(ReportEligibility::of(kWeek, "2026-03-09", daily, false), ReportEligibility::due({}));
    // Looking the name up by metric key keeps the test in step with the catalogue if a report is
    // renamed.
    daily["2026-03-04"].pendingReports =
        QStringList{ReportSpec::reportNameByMetricKey().value("firstTimeDownloads")};
    EXPECT_FALSE(ReportEligibility::of(kWeek, "2026-03-09", daily, false).isDue);
    // After the wait the report is due with an empty list: a day with a pending report still has
    // data and is not named as missing.
    EXPECT_EQ(ReportEligibility::of(kWeek, "2026-03-10", daily, false), ReportEligibility::due({}));
}

}  // namespace
}  // namespace orv
