/*
 * Checks the static helpers of MetricsAggregator that turn two values into a change text, derive a
 * smoothed rating figure from a map of days, and find the latest count or reported day. The first
 * two tests walk a table of cases, and SCOPED_TRACE puts the case name into a failure message. Day
 * maps are built in place through day(), so the tests share no mutable state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "Services/Aggregation/MetricsAggregator.h"
#include "platform/DayMath.h"
#include "support/DailyMetricsBuilders.h"

using namespace orv;

namespace {

using Direction = MetricsAggregator::ChangeDirection;
constexpr std::nullopt_t absent = std::nullopt;

// A day counts as reported unless false is passed, so a case about missing reports has to say so
// explicitly.
DailyMetrics day(orvtest::MetricValues values, bool hasReportData = true) {
    return orvtest::dayMetrics(values, hasReportData);
}

TEST(MetricsAggregatorChangeText, Table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        MetricKind kind;
        const char* currency;
        double from, to;
        // Follows the sign of the change even where the delta text cannot show it: 0 to -5 is down
        // although its delta reads "0".
        Direction direction;
        const char* delta;
        const char* values;
    };
    // Kinds other than rate give a percentage of the earlier value's size: 1200 to 1500 is 300 /
    // 1200 = +25%, and -0.4 to 10 is 10.4 / 0.4 = +2600%. A rate gives the difference in
    // percentage points, so 0.04 to 0.0525 is +1.25pp, and a rate starting at zero needs no
    // special text. A count starting at zero has nothing to divide by and reads "new" or "0".
    // Deltas use the unrounded values: 2.5 to 3.49 is +40% though both show as 3.
    const Case cases[] = {
        {"count unchanged at zero", MetricKind::count, "USD", 0, 0, Direction::unchanged, "0", "0 → 0"},
        {"count from zero", MetricKind::count, "USD", 0, 5, Direction::up, "new", "0 → 5"},
        {"count from zero to below", MetricKind::count, "USD", 0, -5, Direction::down, "0", "0 → -5"},
        {"count rise, grouped", MetricKind::count, "USD", 1200, 1500, Direction::up, "+25%", "1,200 → 1,500"},
        {"count fall", MetricKind::count, "USD", 1200, 1080, Direction::down, "-10%", "1,200 → 1,080"},
        {"count rounds halves away from zero", MetricKind::count, "USD", 2.5, 3.49, Direction::up, "+40%",
         "3 → 3"},
        {"small negative rounds to plain zero", MetricKind::duration, "USD", -0.4, 10, Direction::up,
         "+2600%", "0 → 10"},
        {"ratio", MetricKind::ratio, "USD", 4, 4, Direction::unchanged, "+0%", "4 → 4"},
        {"rate rise", MetricKind::rate, "USD", 0.04, 0.0525, Direction::up, "+1.25pp", "4.00% → 5.25%"},
        {"rate fall", MetricKind::rate, "USD", 0.05, 0.046, Direction::down, "-0.40pp", "5.00% → 4.60%"},
        {"rate equal", MetricKind::rate, "USD", 0.1, 0.1, Direction::unchanged, "+0.00pp", "10.00% → 10.00%"},
        {"rate from zero", MetricKind::rate, "USD", 0, 0.02, Direction::up, "+2.00pp", "0.00% → 2.00%"},
        {"money", MetricKind::money, "USD", 12.5, 20, Direction::up, "+60%", "$12.50 → $20.00"},
        {"money in euros", MetricKind::money, "EUR", 1000, 900, Direction::down, "-10%",
         "€1,000.00 → €900.00"},
        // The percentage is of the earlier value's size, so a rise reads as a rise.
        {"money from a negative value", MetricKind::money, "USD", -3, 1, Direction::up, "+133%",
         "-$3.00 → $1.00"},
        {"money to a more negative value", MetricKind::money, "USD", -2, -3, Direction::down, "-50%",
         "-$2.00 → -$3.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto change = MetricsAggregator::changeText(c.kind, c.currency, c.from, c.to);
        EXPECT_EQ(change.direction, c.direction);
        // The expected literals hold an arrow and a euro sign, so they must be decoded as UTF-8 to
        // match.
        EXPECT_EQ(change.delta, QString::fromUtf8(c.delta));
        EXPECT_EQ(change.values, QString::fromUtf8(c.values));
    }
    // NaN compares false with everything, so it is neither a rise nor a fall. One check has it as
    // the earlier value, the other as the later one.
    EXPECT_EQ(MetricsAggregator::changeText(MetricKind::count, "USD", nan, 4).direction,
              Direction::unchanged);
    EXPECT_EQ(MetricsAggregator::changeText(MetricKind::rate, "USD", 0.1, nan).direction,
              Direction::unchanged);
}

struct SmoothedCase {
    const char* name;
    DailyMetricsByDay daily;
    const char* endingOn;
    // Absent and 0.0 are different results: absent means no figure can be given, 0.0 means there
    // were no new ratings on balance.
    std::optional<double> expected;
};

TEST(MetricsAggregatorSmoothedRatings, Table) {
    // The figure is new ratings per thousand first-time downloads, over the seven days ending on
    // endingOn. The baseline is the last count before that week, or else the first count inside
    // it. Downloads run from the day after the baseline through the day of the latest count. In
    // the second case that is 30 ratings over 500 + 500 downloads, giving 30; the 999 downloads on
    // 06-10 come after the last count and stay out. In the third, 06-03 is the baseline, so its
    // 900 downloads are left out and 5 over 250 gives 20.
    const SmoothedCase cases[] = {
        {"ten new ratings over 500 downloads",
         {{"2024-06-01", day({{"ratingCount", 100}})},
          {"2024-06-04", day({{"firstTimeDownloads", 200}})},
          {"2024-06-06", day({{"firstTimeDownloads", 300}, {"ratingCount", 110}})}},
         "2024-06-06",
         20.0},
        // Window 06-04..06-10 starts after 06-01: the baseline is 06-01 and the downloads run from 06-02.
        {"the week before the end; older downloads count from the baseline on",
         {{"2024-06-01", day({{"ratingCount", 100}})},
          {"2024-06-02", day({{"firstTimeDownloads", 500}})},
          {"2024-06-05", day({{"ratingCount", 130}, {"firstTimeDownloads", 500}})},
          {"2024-06-10", day({{"firstTimeDownloads", 999}})}},
         "2024-06-10",
         30.0},
        {"the baseline moves into the week when a count precedes it",
         {{"2024-06-01", day({{"ratingCount", 100}})},
          {"2024-06-03", day({{"ratingCount", 120}, {"firstTimeDownloads", 900}})},
          {"2024-06-12", day({{"ratingCount", 125}, {"firstTimeDownloads", 250}})}},
         "2024-06-12",
         20.0},
        {"a store correction gives zero",
         {{"2024-06-01", day({{"ratingCount", 100}})},
          {"2024-06-03", day({{"ratingCount", 95}, {"firstTimeDownloads", 50}})}},
         "2024-06-03",
         0.0},
        {"ratings without downloads",
         {{"2024-06-01", day({{"ratingCount", 100}})}, {"2024-06-03", day({{"ratingCount", 105}})}},
         "2024-06-03",
         absent},
        {"no report data in the window",
         {{"2024-06-01", day({{"ratingCount", 100}})},
          {"2024-06-03", day({{"ratingCount", 105}, {"firstTimeDownloads", 50}}, false)}},
         "2024-06-03",
         absent},
        {"the end on the first counted day",
         {{"2024-06-01", day({{"ratingCount", 100}})}},
         "2024-06-01",
         absent},
        {"no rating counts at all",
         {{"2024-06-01", day({{"firstTimeDownloads", 100}})}},
         "2024-06-01",
         absent},
    };
    for (const SmoothedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MetricsAggregator::smoothedRatingsPerThousand(c.daily, c.endingOn), c.expected);
        // The overload that takes a ready-made count series must agree with the one that works
        // from the map alone, including when the result is absent.
        EXPECT_EQ(MetricsAggregator::smoothedRatingsPerThousand(
                      c.daily, c.endingOn, MetricsAggregator::ratingCountSeries(c.daily)),
                  c.expected);
    }
}

TEST(MetricsAggregatorHelpers, LatestCountsAndLastReportedDay) {
    const DailyMetricsByDay mixed = {
        {"2024-01-01", day({{"ratingCount", 7}})},
        {"2024-01-02", day({{"activeUsers", 3}})},
        {"2024-01-03", day({}, false)},
    };
    // The newest day with a count wins, not the newest day: two later days without one do not hide
    // the 7.
    EXPECT_EQ(MetricsAggregator::latestRatingCount(mixed), 7);
    EXPECT_EQ(MetricsAggregator::lastReportedDay(mixed), QString("2024-01-02"));
    EXPECT_TRUE(MetricsAggregator::hasAnyIntegrationMetrics(mixed));

    const DailyMetricsByDay unreported = {{"2024-02-01", day({}, false)},
                                          {"2024-02-09", day({{"engagementDuration", 5}}, false)}};
    // With no reported day in the map, the last key is the fallback.
    EXPECT_EQ(MetricsAggregator::lastReportedDay(unreported), QString("2024-02-09"));
    EXPECT_EQ(MetricsAggregator::latestRatingCount(unreported), absent);
    // An engagementDuration on an unreported day is not enough to count as integration data.
    EXPECT_FALSE(MetricsAggregator::hasAnyIntegrationMetrics(unreported));

    EXPECT_EQ(MetricsAggregator::lastReportedDay({}), absent);
    // The value is 0 on purpose in this loop: the presence of the key decides, not its size.
    for (const char* key : {"activeUsers7Day", "activeUsers28Day", "newUsers", "sessions"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(MetricsAggregator::hasAnyIntegrationMetrics({{"2024-01-01", day({{key, 0}})}}));
    }
}

}  // namespace
