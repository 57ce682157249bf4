/*
 * Checks how MetricsAggregator cuts a map of days into daily, weekly, monthly, yearly and event
 * rows, and how it merges rows into one. Small builders create days and events, the aggregator
 * returns PeriodRow lists, and shapes() reduces those to start, end, partial flag and label so
 * that whole lists compare at once. Figures, day counts and attached events are then checked on
 * single rows. Two limits recur: the last reported day, where month, year and data-bound event
 * rows end, and an optional today, which lets events after that day be shown.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "Model/Metrics/AppEvent.h"
#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Aggregation/PeriodRow.h"
#include "platform/DayMath.h"
#include "support/DailyMetricsBuilders.h"

using namespace orv;

namespace {

constexpr std::nullopt_t absent = std::nullopt;

DailyMetrics day(orvtest::MetricValues values, bool hasReportData = true) {
    return orvtest::dayMetrics(values, hasReportData);
}

// One reported day with 10 impressions for every day from `from` through `through`.
DailyMetricsByDay reportedDays(const QString& from, const QString& through) {
    DailyMetricsByDay daily;
    // Both ends are included, so reportedDays("2024-03-15", "2024-03-31") would give 17 days.
    for (const QString& d : DayMath::days(from, through)) daily[d] = day({{"impressions", 10}});
    return daily;
}

// The type is the same for every event built here, so the label is what tells two events on one
// date apart.
AppEvent event(const QString& date, const QString& label) {
    AppEvent e;
    e.date = date;
    e.label = label;
    e.type = EventType::campaign;
    return e;
}

// start, end, partial, label of every row.
struct Shape {
    QString start, end;
    bool partial;
    QString label;
    // EXPECT_EQ on a QList<Shape> needs this comparison; being defaulted, it covers all four
    // fields.
    bool operator==(const Shape&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Shape. Without it a failed comparison would not print readable rows.
void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.start.toStdString() << ".." << s.end.toStdString() << (s.partial ? " partial " : " ")
        << s.label.toStdString();
}

QList<Shape> shapes(const QList<PeriodRow>& rows) {
    QList<Shape> out;
    for (const PeriodRow& row : rows) out.append({row.start, row.end, row.partial, row.label});
    return out;
}

TEST(MetricsAggregatorRows, EventDaysWithoutData) {
    const DailyMetricsByDay daily = {{"2024-03-02", day({})}, {"2024-03-04", day({})}};
    const QList<AppEvent> events = {event("2024-03-06", "after data"),    event("2024-03-01", "before data"),
                                    event("2024-03-04", "on a data day"), event("2024-03-03", "gap"),
                                    event("2024-03-09", "after today"),   event("2024-03-03", "gap again")};
    // The result keeps the order of the events and their duplicates, so 03-03 appears twice and
    // after 03-06. 03-01 is dropped because it lies before the first data day, 03-04 because it
    // has data, and 03-09 because it is after today.
    EXPECT_EQ(MetricsAggregator::eventDaysWithoutData(events, daily, "2024-03-08"),
              QStringList({"2024-03-06", "2024-03-03", "2024-03-03"}));
    EXPECT_TRUE(MetricsAggregator::eventDaysWithoutData(events, {}, "2024-03-08").isEmpty());
}

TEST(MetricsAggregatorRows, DailyRows) {
    const DailyMetricsByDay daily = {
        {"2024-03-01", day({{"ratingCount", 100}})},
        {"2024-03-02", day({{"firstTimeDownloads", 400}, {"impressions", 7}})},
        {"2024-03-04", day({{"ratingCount", 104}, {"firstTimeDownloads", 100}})},
    };
    const QList<AppEvent> events = {event("2024-03-03", "sale"), event("2024-03-04", "release"),
                                    event("2024-03-03", "post"), event("2024-03-09", "future")};

    // Three data days plus 03-03 make four rows. The two events on 03-03 share one row, and the
    // event on 03-09 gets none because it is after today.
    const auto rows = MetricsAggregator::dailyRows(daily, events, QString("2024-03-08"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(shapes(rows), (QList<Shape>{{"2024-03-01", "2024-03-01", false, "Fri, Mar 1, 2024"},
                                          {"2024-03-02", "2024-03-02", false, "Sat, Mar 2, 2024"},
                                          {"2024-03-03", "2024-03-03", false, "Sun, Mar 3, 2024"},
                                          {"2024-03-04", "2024-03-04", false, "Mon, Mar 4, 2024"}}));
    EXPECT_EQ(rows[1].metrics.impressions, 7);
    EXPECT_EQ(rows[1].smoothedRatingsPerThousand, absent);  // no rating count in its week yet
    // The figure looks back beyond the row's own day: the baseline is the 100 of 03-01, and the
    // downloads are 400 from 03-02 plus 100 from 03-04.
    EXPECT_EQ(rows[3].smoothedRatingsPerThousand, 8.0);     // 4 ratings over 500 downloads
    EXPECT_EQ(rows[3].metrics.ratingCount, 104);
    EXPECT_EQ(rows[3].events, QList<AppEvent>({events[1]}));
    // The event day without data: one day, no data, its events in their given order.
    EXPECT_EQ(rows[2].kind, RowKind::day);
    EXPECT_EQ(rows[2].numDays, 1);
    EXPECT_EQ(rows[2].daysWithData, 0);
    EXPECT_EQ(rows[2].metrics.ratingCount, absent);
    EXPECT_EQ(rows[2].smoothedRatingsPerThousand, absent);
    EXPECT_EQ(rows[2].events, QList<AppEvent>({events[0], events[2]}));

    // Without today (events not shown) only the map's days have rows.
    EXPECT_EQ(MetricsAggregator::dailyRows(daily, events, absent).size(), 3);
    // Events alone never create rows here; an empty map gives an empty list.
    EXPECT_TRUE(MetricsAggregator::dailyRows({}, events, QString("2024-03-08")).isEmpty());
}

TEST(MetricsAggregatorRows, WeeklyRows) {
    // Today is Sunday 2024-06-16. Data starts eight weeks back, on Wednesday 2024-04-24.
    DailyMetricsByDay daily = reportedDays("2024-04-24", "2024-05-05");
    // The two ranges leave 05-06 through 05-19 empty, which makes two whole weeks without data in
    // the middle.
    daily.merge(reportedDays("2024-05-20", "2024-06-16"));
    const QList<AppEvent> events = {event("2024-06-16", "sunday"), event("2024-06-10", "monday"),
                                    event("2024-06-09", "previous sunday"), event("2024-04-01", "long ago")};

    // 52 earlier weeks are asked for, but those before the first data are cut off, leaving the
    // weeks that start from 04-22 through 06-10. The event of 04-01 does not bring an earlier week
    // back.
    const auto rows = MetricsAggregator::weeklyRows(daily, events, 52, "2024-06-16");
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows.first().start, "2024-04-22");
    EXPECT_EQ(rows.first().label, "Apr 22 – 28, 2024");
    // The first week keeps its full Monday to Sunday span although data covers only Wednesday
    // 04-24 through Sunday 04-28.
    EXPECT_EQ(rows.first().daysWithData, 5);
    EXPECT_EQ(rows.first().numDays, 7);
    EXPECT_EQ(rows[2].start, "2024-05-06");  // a week without data after the first data stays
    EXPECT_EQ(rows[2].daysWithData, 0);
    EXPECT_EQ(rows.last().start, "2024-06-10");
    EXPECT_EQ(rows.last().end, "2024-06-16");
    EXPECT_EQ(rows.last().kind, RowKind::week);
    // The current week is partial even on its Sunday; the others are whole.
    EXPECT_TRUE(rows.last().partial);
    EXPECT_FALSE(rows[rows.size() - 2].partial);
    // Both edges of the week belong to it, and the events stay in their given order, here Sunday
    // before Monday.
    EXPECT_EQ(rows.last().events, QList<AppEvent>({events[0], events[1]}));
    EXPECT_EQ(rows[rows.size() - 2].events, QList<AppEvent>({events[2]}));

    // A count of 0 gives the current week alone.
    const auto current = MetricsAggregator::weeklyRows(daily, events, 0, "2024-06-12");
    // The count is of weeks before the current one, which is added on top; so 0 gives one row and
    // 3 gives four.
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(shapes(current), (QList<Shape>{{"2024-06-10", "2024-06-16", true, "Jun 10 – 16, 2024"}}));
    // Today is Wednesday 06-12 in this call, yet data days through Sunday 06-16 are counted: the
    // week's end is the limit, not today.
    EXPECT_EQ(current.first().daysWithData, 7);

    // Without any data every week stays.
    EXPECT_EQ(MetricsAggregator::weeklyRows({}, {}, 3, "2024-06-16").size(), 4);
}

TEST(MetricsAggregatorRows, MonthlyRows) {
    DailyMetricsByDay daily = reportedDays("2024-03-15", "2024-05-10");
    // Being unreported, this day does not extend the last row, but its rating count can still be
    // read.
    daily["2024-05-12"] = day({{"ratingCount", 77}}, false);  // after the last reported day
    const QList<AppEvent> events = {event("2024-04-30", "april"), event("2024-05-20", "after last day"),
                                    event("2024-07-02", "july"), event("2024-07-25", "after today")};

    const auto plain = MetricsAggregator::monthlyRows(daily, events, absent);
    // March starts at the first data day and May stops at the last reported day, so both are
    // partial.
    EXPECT_EQ(shapes(plain), (QList<Shape>{{"2024-03-15", "2024-03-31", true, "March 2024"},
                                           {"2024-04-01", "2024-04-30", false, "April 2024"},
                                           {"2024-05-01", "2024-05-10", true, "May 2024"}}));
    // 03-15 through 03-31 is 31 - 15 + 1 = 17 days; numDays follows the clipped span, not the
    // calendar month.
    EXPECT_EQ(plain[0].daysWithData, 17);
    EXPECT_EQ(plain[0].numDays, 17);
    EXPECT_EQ(plain[1].events, QList<AppEvent>({events[0]}));
    EXPECT_TRUE(plain[2].events.isEmpty());       // without today, only events through the last day
    EXPECT_EQ(plain[2].metrics.ratingCount, 77);  // read through the month's end
    EXPECT_EQ(plain[2].kind, RowKind::month);

    const auto withToday = MetricsAggregator::monthlyRows(daily, events, QString("2024-07-20"));
    // The event on 07-02 extends the list past the data. June gets a row too, so the months run on
    // without a gap, and July ends at today. The event on 07-25 is after today and is ignored.
    ASSERT_EQ(withToday.size(), 5);
    EXPECT_EQ(withToday[2].events, QList<AppEvent>({events[1]}));  // shown up to today in its month
    EXPECT_EQ(shapes(withToday.mid(3)), (QList<Shape>{{"2024-06-01", "2024-06-30", false, "June 2024"},
                                                      {"2024-07-01", "2024-07-20", true, "July 2024"}}));
    EXPECT_TRUE(withToday[3].events.isEmpty());
    EXPECT_EQ(withToday[3].daysWithData, 0);
    EXPECT_EQ(withToday[4].events, QList<AppEvent>({events[2]}));

    // No event after the last data month: no further months.
    EXPECT_EQ(MetricsAggregator::monthlyRows(daily, {events[0]}, QString("2024-07-20")).size(), 3);
    // Without data there is no first month to start from, so events do not produce rows.
    EXPECT_TRUE(MetricsAggregator::monthlyRows({}, events, QString("2024-07-20")).isEmpty());
}

TEST(MetricsAggregatorRows, MonthlyRowsEndAtTheLastFourDigitYear) {
    // A key that is no day sorts after every day; the month walk stops where the days leave
    // four-digit years instead of running on.
    const DailyMetricsByDay daily = {{"9999-11-05", day({})}, {"zzzz", day({})}};
    const auto rows = MetricsAggregator::monthlyRows(daily, {}, absent);
    // November and December 9999 remain. As text, "10000-01-01" sorts before "zzzz", so comparing
    // keys alone would not end the walk.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.last().end, "9999-12-31");
}

TEST(MetricsAggregatorRows, YearlyRows) {
    DailyMetricsByDay daily = reportedDays("2023-06-01", "2024-02-10");
    daily["2024-02-12"] = day({{"ratingCount", 5}}, false);
    const auto rows = MetricsAggregator::yearlyRows(daily);
    // The first year is clipped at the first data day and the last at the last reported day, so
    // both are partial.
    EXPECT_EQ(shapes(rows), (QList<Shape>{{"2023-06-01", "2023-12-31", true, "2023"},
                                          {"2024-01-01", "2024-02-10", true, "2024"}}));
    // June through December has 30 + 31 + 31 + 30 + 31 + 30 + 31 = 214 days.
    EXPECT_EQ(rows[0].daysWithData, 214);
    // This count comes from 02-12, two days after the row's end: the last year reads counts
    // through the last key.
    EXPECT_EQ(rows[1].metrics.ratingCount, 5);
    EXPECT_EQ(rows[1].kind, RowKind::year);
    EXPECT_TRUE(rows[1].events.isEmpty());

    const auto whole = MetricsAggregator::yearlyRows(reportedDays("2022-01-01", "2022-12-31"));
    EXPECT_EQ(shapes(whole), (QList<Shape>{{"2022-01-01", "2022-12-31", false, "2022"}}));
    EXPECT_TRUE(MetricsAggregator::yearlyRows({}).isEmpty());
}

TEST(MetricsAggregatorRows, CombineKeepsOnlyTheSummableFigures) {
    // No rows give an absent result rather than an empty row.
    EXPECT_EQ(MetricsAggregator::combine({}), absent);

    DailyMetricsByDay daily = {
        {"2024-06-03", day({{"impressions", 100},
                            {"uniqueImpressions", 50},
                            {"pageViews", 20},
                            {"firstTimeDownloads", 8},
                            {"redownloads", 2},
                            {"preOrdersPlaced", 3},
                            {"preOrderDownloads", 1},
                            {"units", 4},
                            {"sales", 30},
                            {"proceeds", 20},
                            {"appStoreSessions", 40},
                            {"activeSubscriptions", 9},
                            {"payingUsers", 2}})},
        {"2024-06-12", day({{"impressions", 300},
                            {"uniqueImpressions", 150},
                            {"pageViews", 20},
                            {"firstTimeDownloads", 10},
                            {"sales", 10}})},
    };
    // One earlier week plus the current one: 06-03 to 06-09 and 06-10 to 06-16, with one data day
    // in each.
    const auto rows = MetricsAggregator::weeklyRows(daily, {}, 1, "2024-06-12");
    ASSERT_EQ(rows.size(), 2);

    const auto one = MetricsAggregator::combine({rows[0]});
    // An assertion rather than an expectation, so that the test stops before an empty optional is
    // dereferenced.
    ASSERT_TRUE(one);
    EXPECT_EQ(one->start, "2024-06-03");
    EXPECT_EQ(one->end, "2024-06-09");
    EXPECT_FALSE(one->partial);
    EXPECT_EQ(one->daysWithData, 1);
    // Fields not set below stay at their defaults, and the whole struct is compared, so a figure
    // that combine() should have dropped makes the check fail.
    PeriodMetrics expected;
    expected.impressions = 100;
    expected.uniqueImpressions = 50;
    expected.pageViews = 20;
    expected.firstTimeDownloads = 8;
    // First-time downloads and redownloads together: 8 + 2.
    expected.totalDownloads = 10;
    expected.preOrders = 3;
    expected.preOrderDownloads = 1;
    expected.revenue = 30;
    expected.proceeds = 20;
    expected.refunds = 0;
    expected.refundedSales = 0;
    // Page views are divided by unique impressions (50), not by impressions (100).
    expected.imprToPageView = 20.0 / 50;
    expected.pageViewToDownload = 10.0 / 20;
    // Pre-orders count when they are placed, so their later downloads are taken out again: 10 - 1
    // + 3 = 12, and 12 / 50 = 0.24.
    expected.conversionRate = (10.0 - 1 + 3) / 50;
    EXPECT_EQ(one->metrics, expected);  // units, sessions, subscriptions, per-day figures dropped

    const auto both = MetricsAggregator::combine(rows);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->start, "2024-06-03");
    EXPECT_EQ(both->end, "2024-06-16");
    // One partial row is enough here to make the combined row partial.
    EXPECT_TRUE(both->partial);
    EXPECT_EQ(both->daysWithData, 2);
    EXPECT_EQ(both->metrics.revenue, 40);
    // The second week has no proceeds, which leaves the first week's 20 standing instead of making
    // the sum absent.
    EXPECT_EQ(both->metrics.proceeds, 20);
    // Ratios are recomputed from the summed figures, not averaged: 40 / 200 = 0.2, whereas the
    // mean of 20 / 50 and 20 / 150 would be about 0.27.
    EXPECT_DOUBLE_EQ(*both->metrics.imprToPageView, 40.0 / 200);
    EXPECT_DOUBLE_EQ(*both->metrics.conversionRate, (20.0 - 1 + 3) / 200);

    PeriodRow bare;
    // A sum with no value in any row stays absent and does not become 0.
    EXPECT_EQ(MetricsAggregator::combine({bare})->metrics.proceeds, absent);
}

TEST(MetricsAggregatorEventRows, NoEventsGiveCalendarYears) {
    DailyMetricsByDay daily = reportedDays("2022-11-20", "2024-03-05");
    daily["2024-03-07"] = day({{"ratingCount", 9}}, false);  // the last key, after the last reported day
    const auto rows = MetricsAggregator::eventRows(daily, {}, QString("2024-04-01"));
    // The label and the flag say different things. The label marks a year the data does not fill,
    // while the flag is set only on the last, still open row, so 2022 has the label without the
    // flag.
    EXPECT_EQ(shapes(rows), (QList<Shape>{{"2022-11-20", "2022-12-31", false, "2022 (partial)"},
                                          {"2023-01-01", "2023-12-31", false, "2023"},
                                          {"2024-01-01", "2024-03-05", true, "2024 (partial)"}}));
    // Rows for calendar years still have the event kind; an absent event is what sets them apart.
    for (const PeriodRow& row : rows) {
        EXPECT_EQ(row.kind, RowKind::event);
        EXPECT_EQ(row.event, absent);
    }
    EXPECT_EQ(rows[1].daysWithData, 365);
    EXPECT_EQ(rows[2].metrics.ratingCount, 9);  // the last year reads through the last key
    // Only the last year reads ahead. The count of 2024-03-07 must not leak back into an earlier
    // year.
    EXPECT_EQ(rows[0].metrics.ratingCount, absent);
    EXPECT_TRUE(MetricsAggregator::eventRows({}, {}, QString("2024-04-01")).isEmpty());
}

TEST(MetricsAggregatorEventRows, Intervals) {
    DailyMetricsByDay daily = reportedDays("2023-10-01", "2024-03-31");
    daily["2024-04-02"] = day({{"ratingCount", 3}}, false);
    struct Case {
        const char* name;
        QList<AppEvent> events;
        // Absent means that events after the last reported day are left out.
        std::optional<QString> today;
        QList<Shape> expected;
    };
    // Events may come in any order; an interval runs from its event to the day before the next
    // one. Days from the first data up to the first event become calendar-year rows. With two
    // events on one day the first interval would end before it starts, so it gets no row. History
    // stops at the last reported day: with the first event on 04-10, 04-01 through 04-09 belong to
    // no row. Only the last row is partial.
    const Case cases[] = {
        {"history years, then one row per interval",
         {event("2024-02-01", "2.0"), event("2024-01-10", "1.5")},
         absent,
         {{"2023-10-01", "2023-12-31", false, "2023 (partial)"},
          {"2024-01-01", "2024-01-09", false, "2024 (partial)"},
          {"2024-01-10", "2024-01-31", false, "1.5"},
          {"2024-02-01", "2024-03-31", true, "2.0"}}},
        {"an event on the first day of data leaves no history",
         {event("2023-10-01", "launch")},
         absent,
         {{"2023-10-01", "2024-03-31", true, "launch"}}},
        {"two events on one day: the first gets no row",
         {event("2024-03-01", "a"), event("2024-03-01", "b")},
         absent,
         {{"2023-10-01", "2023-12-31", false, "2023 (partial)"},
          {"2024-01-01", "2024-02-29", false, "2024 (partial)"},
          {"2024-03-01", "2024-03-31", true, "b"}}},
        {"events after the last reported day run to today",
         {event("2024-04-10", "late"), event("2024-04-20", "later"), event("2024-05-01", "future")},
         QString("2024-04-25"),
         {{"2023-10-01", "2023-12-31", false, "2023 (partial)"},
          {"2024-01-01", "2024-03-31", false, "2024 (partial)"},
          {"2024-04-10", "2024-04-19", false, "late"},
          {"2024-04-20", "2024-04-25", true, "later"}}},
        {"without today an event after the last reported day is not considered",
         {event("2024-04-10", "late")},
         absent,
         {{"2023-10-01", "2023-12-31", false, "2023 (partial)"},
          {"2024-01-01", "2024-03-31", true, "2024 (partial)"}}},
        {"an event before the data",
         {event("2023-09-20", "early")},
         absent,
         {{"2023-09-20", "2024-03-31", true, "early"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shapes(MetricsAggregator::eventRows(daily, c.events, c.today)), c.expected);
    }
}

TEST(MetricsAggregatorEventRows, RowContents) {
    DailyMetricsByDay daily = reportedDays("2024-01-01", "2024-01-31");
    daily["2024-02-03"] = day({{"ratingCount", 3}}, false);
    const AppEvent before = event("2023-12-01", "early");
    const AppEvent middle = event("2024-01-20", "mid");
    const AppEvent late = event("2024-02-05", "late");

    // The events are passed newest first, yet the rows must come out by date.
    const auto rows = MetricsAggregator::eventRows(daily, {late, middle, before}, QString("2024-02-10"));
    ASSERT_EQ(rows.size(), 3);
    // Before the data: days without entries.
    EXPECT_EQ(rows[0].event, before);
    // The row runs from 2023-12-01 to the day before the next event: 31 days of December plus 19
    // of January. Only the January days have data.
    EXPECT_EQ(rows[0].numDays, 50);
    EXPECT_EQ(rows[0].daysWithData, 19);
    // Not the last event: no reading past its end.
    EXPECT_EQ(rows[1].event, middle);
    // The next event is on 02-05, but the row ends at the last reported day, so 02-01 through
    // 02-04 fall in no row.
    EXPECT_EQ(rows[1].end, "2024-01-31");
    // The count of 02-03 exists but is not used here, because a later event follows.
    EXPECT_EQ(rows[1].metrics.ratingCount, absent);
    EXPECT_FALSE(rows[1].partial);
    // After the last reported day: runs to today without latestThrough.
    EXPECT_EQ(rows[2].event, late);
    EXPECT_EQ(rows[2].end, "2024-02-10");
    EXPECT_EQ(rows[2].daysWithData, 0);
    EXPECT_TRUE(rows[2].partial);
    // The row carries its event in the event field; the events list stays empty.
    EXPECT_TRUE(rows[2].events.isEmpty());
    EXPECT_EQ(rows[2].smoothedRatingsPerThousand, absent);

    // The last event within the data reads its rating count through the last key.
    const auto last = MetricsAggregator::eventRows(daily, {middle}, absent);
    // One history row for 01-01 through 01-19 comes first, then the row of the event.
    ASSERT_EQ(last.size(), 2);
    EXPECT_EQ(last[1].end, "2024-01-31");
    // The same event now reads the count of 02-03, past its unchanged end of 01-31, because no
    // later event follows.
    EXPECT_EQ(last[1].metrics.ratingCount, 3);
}

}  // namespace
