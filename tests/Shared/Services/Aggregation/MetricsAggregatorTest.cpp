/*
 * Checks how per-day metrics, keyed by ISO date, are condensed into the figures of one period.
 * Most tests build a small map of days, aggregate it over an inclusive from/through range and
 * compare sums, ratios, averages and latest readings. A day's report data flag decides whether its
 * report columns count, while integration, subscription and rating values count without it. An
 * optional later bound and a prebuilt rating series can be passed as well, and the rest covers the
 * baseline search, the reported test and the JSON form. Throughout, an empty optional means
 * unknown and must stay distinct from zero.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <initializer_list>
#include <utility>

#include "Services/Aggregation/MetricsAggregator.h"
#include "platform/JsonCoding.h"
#include "support/DailyMetricsBuilders.h"
#include "support/RecordTestSupport.h"

using namespace orv;

namespace {

using Values = std::initializer_list<std::pair<const char*, double>>;

// A day with report data holding the given columns.
DailyMetrics reported(Values values) {
    return orvtest::dayMetrics(values);
}

// A day the agent knows only from the ratings sweep or an integration.
DailyMetrics unreported(Values values) {
    // The false argument leaves the day without report data, so columns such as impressions or
    // sales stay out of the sums even when they hold values.
    return orvtest::dayMetrics(values, false);
}

// Compares equal to an empty optional of whatever value type, so the same name serves numbers,
// dates and rating entries.
constexpr std::nullopt_t absent = std::nullopt;

TEST(MetricsAggregator, SumsAndRatiosOfSumsOverASpanWithGaps) {
    // Day ratios 0.5 and 0.1 would average 0.3; the period's ratio is that of its sums.
    const DailyMetricsByDay daily = {
        {"2024-03-01", reported({{"impressions", 100},
                                 {"uniqueImpressions", 80},
                                 {"pageViews", 40},
                                 {"firstTimeDownloads", 10},
                                 {"redownloads", 4},
                                 {"restores", 50},
                                 {"preOrdersPlaced", 6},
                                 {"preOrdersCanceled", 1},
                                 {"preOrderDownloads", 2},
                                 {"units", 3},
                                 {"sales", 30},
                                 {"proceeds", 21},
                                 {"refunds", 1},
                                 {"refundedSales", 2},
                                 {"payingUsers", 5}})},
        // 2024-03-02 has no entry at all.
        {"2024-03-03", reported({{"impressions", 300},
                                 {"uniqueImpressions", 400},
                                 {"pageViews", 40},
                                 {"firstTimeDownloads", 6},
                                 {"sales", 20},
                                 {"payingUsers", 7}})},
        // Known only from the ratings sweep: adds nothing to the sums.
        {"2024-03-04", unreported({{"impressions", 999}, {"sales", 999}, {"payingUsers", 999}})},
        {"2024-03-09", reported({{"impressions", 5000}})},  // after the period
    };
    // Both ends are inclusive, so March 1 to March 5 is five days, although neither March 2 nor
    // March 5 has an entry.
    const auto a = MetricsAggregator::aggregate(daily, "2024-03-01", "2024-03-05");
    EXPECT_EQ(a.numDays, 5);
    // March 1 and March 3. The entry for March 4 exists but has no report data, so its 999s would
    // show up at once in the sums below.
    EXPECT_EQ(a.daysWithData, 2);
    const PeriodMetrics& m = a.metrics;
    EXPECT_EQ(m.impressions, 400);
    EXPECT_EQ(m.uniqueImpressions, 480);
    EXPECT_EQ(m.pageViews, 80);
    EXPECT_EQ(m.firstTimeDownloads, 16);
    EXPECT_EQ(m.totalDownloads, 20);  // restores are no download
    // Net of cancellations: 6 placed less 1 canceled.
    EXPECT_EQ(m.preOrders, 5);
    EXPECT_EQ(m.preOrderDownloads, 2);
    EXPECT_DOUBLE_EQ(*m.imprToPageView, 80.0 / 480);
    EXPECT_DOUBLE_EQ(*m.pageViewToDownload, 20.0 / 80);
    // The 2 downloads that came from pre-orders are taken out and the 5 net pre-orders put in,
    // which gives 23 / 480 and not 20 / 480.
    EXPECT_DOUBLE_EQ(*m.conversionRate, (20.0 - 2 + 5) / 480);
    EXPECT_EQ(m.units, 3);
    EXPECT_EQ(m.revenue, 50);
    EXPECT_EQ(m.revenuePerDay, 10);  // over all five days, not the two with data
    EXPECT_EQ(m.proceeds, 21);
    EXPECT_EQ(m.refunds, 1);
    EXPECT_EQ(m.refundedSales, 2);
    // Daily counts are added up, 5 + 7, so somebody who pays on two days counts twice. This is a
    // number of user days, not of distinct users.
    EXPECT_EQ(m.payingUserDays, 12);
    EXPECT_TRUE(a.unreportedDays.isEmpty());
}

TEST(MetricsAggregator, EmptySpanHasZeroSumsAndNoRatios) {
    const DailyMetricsByDay daily = {
        {"2024-03-01", reported({{"impressions", 10}, {"ratingCount", 40}})},
        {"2024-03-05", unreported({{"ratingCount", 42}})},
    };
    // The start lies after the end. That is accepted as a span of no days rather than treated as
    // an error.
    const auto a = MetricsAggregator::aggregate(daily, "2024-03-04", "2024-03-03");
    EXPECT_EQ(a.numDays, 0);
    EXPECT_EQ(a.daysWithData, 0);
    // The whole struct is compared, so a field that differs from its default and is not set here
    // fails the test.
    PeriodMetrics expected;
    // These three are optionals that are empty by default. With no days, and so none with a
    // pending report, they come out as a present zero.
    expected.proceeds = expected.refunds = expected.refundedSales = 0;
    expected.ratingCountBaseline = 40;  // the rating window still looks before the start
    EXPECT_EQ(a.metrics, expected);

    // The rating days reach to latestThrough even when the period itself has no days.
    const auto stretched = MetricsAggregator::aggregate(daily, "2024-03-04", "2024-03-03", "2024-03-06");
    // The later bound takes in March 5, whose count of 42 becomes the latest one. Without it that
    // day lies past the end and ratingCount stays empty, as in the comparison above.
    EXPECT_EQ(stretched.metrics.ratingCount, 42);
    EXPECT_EQ(stretched.metrics.ratingCountBaseline, 40);
    EXPECT_EQ(stretched.metrics.ratingWindowDownloads, 0);  // 03-02 to 03-05 hold no downloads
    // With zero days there is nothing to divide by, and the average is given as 0 instead of
    // infinity or NaN.
    EXPECT_EQ(stretched.metrics.revenuePerDay, 0);
}

// Splits the columns of one day in two groups: those that need report data (impressions,
// installations, store sessions) and those read regardless (subscriptions, ratings, app sessions,
// active users).
TEST(MetricsAggregator, DayWithoutReportDataStillGivesItsReadings) {
    DailyMetrics day = unreported({{"impressions", 50},
                                   {"activeSubscriptions", 9},
                                   {"ratingCount", 12},
                                   {"sessions", 30},
                                   {"activeUsers", 6},
                                   {"activeUsers7Day", 20},
                                   {"engagementDuration", 600},
                                   {"subscriptionRenewals", 2},
                                   {"introOffersEnded", 1},
                                   {"newUsers", 4},
                                   {"installations", 3},
                                   {"appStoreSessions", 8}});
    // A pending report on a day without report data must not reach unreportedDays, which is why
    // that map is expected to be empty.
    day.pendingReports = QStringList{"App Downloads Standard"};
    const auto a = MetricsAggregator::aggregate({{"2024-05-02", day}}, "2024-05-01", "2024-05-03");
    EXPECT_EQ(a.numDays, 3);
    EXPECT_EQ(a.daysWithData, 0);
    EXPECT_TRUE(a.unreportedDays.isEmpty());
    const PeriodMetrics& m = a.metrics;
    EXPECT_EQ(m.impressions, 0);
    // The day does hold 3 installations, yet the result is empty and not 0, because no counted day
    // supplied a value. Impressions, a plain number, can only fall back to 0.
    EXPECT_EQ(m.installations, absent);
    EXPECT_EQ(m.appStoreSessions, absent);
    EXPECT_EQ(m.crashes, absent);
    EXPECT_EQ(m.activationNewUsers, absent);  // activation wants report data
    EXPECT_EQ(m.activeSubscriptions, 9);
    EXPECT_EQ(m.ratingCount, 12);
    EXPECT_EQ(m.sessions, 30);
    EXPECT_EQ(m.activeUserDays, 6);
    EXPECT_EQ(m.engagementDuration, 600);
    EXPECT_EQ(m.subscriptionRenewals, 2);
    EXPECT_EQ(m.introOffersEnded, 1);
    // Empty because the day has no such value, unlike the renewals and ended offers above, which
    // were given.
    EXPECT_EQ(m.subscriptionRenewalsDue, absent);
    EXPECT_EQ(m.activeUsers, 6);
    EXPECT_EQ(m.activeUsers7Day, 20);
    EXPECT_EQ(m.activeUsers28Day, absent);
}

TEST(MetricsAggregator, SessionCrashDeviceAndOptInFigures) {
    struct Case {
        const char* name;
        DailyMetricsByDay daily;
        // The expected values in the rows below follow this order, so a new field must be added at
        // the same position in each row.
        std::optional<double> crashes, crashRate, crashingDevicesPerDay, sessions, perDevice, devicesPerDay,
            optInRate;
    };
    // In the fourth case sessions are 60 + 40 = 100 and crashes 3, a rate of 0.03. Crashing
    // devices average (2 + 4) / 2 = 3 over the two days with sessions, and devices (20 + 10) / 2 =
    // 15 over the two days with devices. Sessions per device use January 1 alone, 60 / 20 = 3. The
    // opt-in case is (4 + 7) / (10 + 10): the 90 users of January 2 have no matching opt-in value
    // and would distort the rate.
    const Case cases[] = {
        {"no session values: crashes on such a day are not counted",
         {{"2024-01-01", reported({{"crashes", 4}, {"crashingDevices", 2}})}},
         absent,
         absent,
         absent,
         absent,
         absent,
         absent,
         absent},
        {"sessions without crash values give a present zero",
         {{"2024-01-01", reported({{"appStoreSessions", 50}})},
          {"2024-01-02", reported({{"appStoreSessions", 30}})}},
         0.0,
         0.0,
         0.0,
         80.0,
         absent,
         absent,
         absent},
        {"zero sessions give no crash rate",
         {{"2024-01-01", reported({{"appStoreSessions", 0}, {"crashes", 1}})}},
         1.0,
         absent,
         0.0,
         0.0,
         absent,
         absent,
         absent},
        {"per-device sessions only from days that have both",
         {{"2024-01-01",
           reported(
               {{"appStoreSessions", 60}, {"uniqueDevices", 20}, {"crashes", 3}, {"crashingDevices", 2}})},
          {"2024-01-02", reported({{"appStoreSessions", 40}, {"crashingDevices", 4}})},
          {"2024-01-03", reported({{"uniqueDevices", 10}})}},
         3.0,
         0.03,
         3.0,
         100.0,
         3.0,
         15.0,
         absent},
        {"paired devices of zero give no per-device figure",
         {{"2024-01-01", reported({{"appStoreSessions", 60}, {"uniqueDevices", 0}})}},
         0.0,
         0.0,
         0.0,
         60.0,
         absent,
         0.0,
         absent},
        {"opt-in rate only from days with both values",
         {{"2024-01-01", reported({{"optInDownloadingUsers", 10}, {"usersOptingIn", 4}})},
          {"2024-01-02", reported({{"optInDownloadingUsers", 90}})},
          {"2024-01-03", reported({{"usersOptingIn", 7}, {"optInDownloadingUsers", 10}})}},
         absent,
         absent,
         absent,
         absent,
         absent,
         absent,
         11.0 / 20},
        {"opt-in denominator of zero",
         {{"2024-01-01", reported({{"optInDownloadingUsers", 0}, {"usersOptingIn", 0}})}},
         absent,
         absent,
         absent,
         absent,
         absent,
         absent,
         absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The range is seven days while the cases fill at most three. The per-day figures
        // therefore show that they divide by the days holding values, not by the length of the
        // period, unlike revenuePerDay.
        const PeriodMetrics m = MetricsAggregator::aggregate(c.daily, "2024-01-01", "2024-01-07").metrics;
        EXPECT_EQ(m.crashes, c.crashes);
        EXPECT_EQ(m.crashRate, c.crashRate);
        EXPECT_EQ(m.crashingDevicesPerDay, c.crashingDevicesPerDay);
        EXPECT_EQ(m.appStoreSessions, c.sessions);
        EXPECT_EQ(m.appStoreSessionsPerActiveDevice, c.perDevice);
        EXPECT_EQ(m.uniqueDevicesPerDay, c.devicesPerDay);
        EXPECT_EQ(m.newUserOptInRate, c.optInRate);
    }
}

// A zero denominator gives an empty ratio, while a zero numerator gives a real 0.0. With 20 unique
// impressions, no page views and 5 downloads, the first ratio is 0 / 20 = 0.0, the second has no
// value and conversion is 5 / 20 = 0.25.
TEST(MetricsAggregator, RatioDenominatorsOfZero) {
    struct Case {
        const char* name;
        Values values;
        std::optional<double> imprToPageView, pageViewToDownload, conversionRate;
    };
    const Case cases[] = {
        {"no unique impressions", {{"pageViews", 10}, {"firstTimeDownloads", 5}}, absent, 0.5, absent},
        {"no page views", {{"uniqueImpressions", 20}, {"firstTimeDownloads", 5}}, 0.0, absent, 0.25},
        {"nothing at all", {}, absent, absent, absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m =
            MetricsAggregator::aggregate({{"2024-01-01", reported(c.values)}}, "2024-01-01", "2024-01-01")
                .metrics;
        EXPECT_EQ(m.imprToPageView, c.imprToPageView);
        EXPECT_EQ(m.pageViewToDownload, c.pageViewToDownload);
        EXPECT_EQ(m.conversionRate, c.conversionRate);
    }
}

// An optional sum stays empty until some counted day has a value, and a value of 0 is enough to
// make it present. Later days without the column leave the sum as it is.
TEST(MetricsAggregator, OptionalSumsStartAtTheFirstPresentValue) {
    const DailyMetricsByDay daily = {
        {"2024-02-01", reported({{"deletions", 2}, {"firstTimeDownloads", 100}})},
        {"2024-02-02", reported({{"installations", 0},
                                 {"totalSessionDuration", 90},
                                 {"newUsers", 3},
                                 {"firstTimeDownloads", 5},
                                 {"redownloads", 2},
                                 {"restores", 1}})},
        {"2024-02-03",
         reported({{"installations", 4}, {"deletions", 1}, {"newUsers", 2}, {"firstTimeDownloads", 1}})},
        {"2024-02-04", unreported({{"subscriptionRenewalsDue", 5}, {"introOfferConversions", 0}})},
    };
    // February 4 has no report data, but its subscription columns are still summed.
    const PeriodMetrics m = MetricsAggregator::aggregate(daily, "2024-02-01", "2024-02-04").metrics;
    EXPECT_EQ(m.installations, 4);
    EXPECT_EQ(m.deletions, 3);
    EXPECT_EQ(m.totalSessionDuration, 90);
    // Activation counts only the days that report new users.
    EXPECT_EQ(m.activationNewUsers, 5);
    // February 2 gives 5 + 2 + 1 and February 3 gives 1. Restores count here, unlike in
    // totalDownloads, and the 100 downloads of February 1 are left out because that day reports no
    // new users; counting them would make activation look far too low.
    EXPECT_EQ(m.activationInstalls, 9);
    EXPECT_EQ(m.subscriptionRenewalsDue, 5);
    // The one value found is 0, so the sum is a present zero, unlike the renewals below that no
    // day mentions.
    EXPECT_EQ(m.introOfferConversions, 0);
    EXPECT_EQ(m.subscriptionRenewals, absent);
    EXPECT_EQ(m.sessions, absent);
    EXPECT_EQ(m.engagementDuration, absent);
}

TEST(MetricsAggregator, SnapshotsComeFromTheLatestDayThatHasThem) {
    const DailyMetricsByDay daily = {
        {"2024-04-01", reported({{"activeSubscriptions", 10},
                                 {"paidSubscriptions", 8},
                                 {"freeTrials", 2},
                                 {"activeUsers", 100},
                                 {"activeUsers28Day", 900}})},
        {"2024-04-02", reported({{"activeSubscriptions", 12}, {"activeUsers7Day", 300}})},
        {"2024-04-03", reported({{"paidSubscriptions", 99}, {"activeUsers", 120}})},
        {"2024-04-05", unreported({{"activeUsers", 130}, {"activeSubscriptions", 50}})},
    };
    // Ends on April 4, so the values of April 5 are out of reach until the later bound is given.
    const PeriodMetrics m = MetricsAggregator::aggregate(daily, "2024-04-01", "2024-04-04").metrics;
    // The day holding activeSubscriptions gives all three, its missing ones included.
    EXPECT_EQ(m.activeSubscriptions, 12);
    // April 1 has 8 and April 3 has 99, but neither may be mixed in: the subscription figures must
    // describe a single day, here April 2.
    EXPECT_EQ(m.paidSubscriptions, absent);
    EXPECT_EQ(m.freeTrials, absent);
    // Active user columns are looked up one by one, so they may come from different days: 120 from
    // April 3, 300 from April 2 and 900 from April 1.
    EXPECT_EQ(m.activeUsers, 120);
    EXPECT_EQ(m.activeUsers7Day, 300);
    EXPECT_EQ(m.activeUsers28Day, 900);

    // latestThrough moves the active users but not the subscription snapshot.
    const PeriodMetrics stretched =
        MetricsAggregator::aggregate(daily, "2024-04-01", "2024-04-04", "2024-04-30").metrics;
    // April 5 now supplies 130 active users. It also holds 50 active subscriptions, which must not
    // replace the 12 found within the period.
    EXPECT_EQ(stretched.activeUsers, 130);
    EXPECT_EQ(stretched.activeSubscriptions, 12);
}

// A pending report is translated into the columns it would fill, and the result counts per column
// how often it was pending. Columns that the sales reports already covered on that day are
// skipped.
TEST(MetricsAggregator, UnreportedDaysCountPendingColumns) {
    auto pending = [](QStringList reports, QSet<QString> sales = {}) {
        DailyMetrics day;
        day.pendingReports = std::move(reports);
        // An empty set leaves the field unset, so the day looks like one for which no sales
        // coverage was recorded.
        if (!sales.isEmpty()) day.salesReportMetrics = std::move(sales);
        return day;
    };
    DailyMetrics notReported = pending({"App Downloads Standard"});
    // If this day were counted, the four download columns below would be 2 instead of 1.
    notReported.hasReportData = false;
    const DailyMetricsByDay daily = {
        {"2024-06-01", pending({"App Store Purchases Standard"}, {"sales", "proceeds", "units"})},
        {"2024-06-02",
         pending({"App Store Purchases Standard", "App Store Purchases Standard", "No Such Report"})},
        {"2024-06-03", pending({"App Downloads Standard"})},
        {"2024-06-04", notReported},
    };
    const auto a = MetricsAggregator::aggregate(daily, "2024-06-01", "2024-06-04");
    // June 1 adds 1 to payingUsers, refunds and refundedSales. June 2 adds 2 to all six purchase
    // columns because its report is listed twice, which makes 3 and 2. The unknown report name
    // adds nothing and causes no failure.
    const QMap<QString, int> expected = {
        {"payingUsers", 3},
        {"refunds", 3},
        {"refundedSales", 3},  // pending twice on 06-02
        {"units", 2},
        {"proceeds", 2},
        {"sales", 2},  // the sales reports covered 06-01
        {"firstTimeDownloads", 1},
        {"redownloads", 1},
        {"restores", 1},
        {"preOrderDownloads", 1},
    };
    EXPECT_EQ(a.unreportedDays, expected);
    // A pending report does not stop a day from counting as one with data; June 4 is excluded by
    // its flag alone.
    EXPECT_EQ(a.daysWithData, 3);
}

// The baseline is the last rating count before the period, and the latest is the last count inside
// it or up to latestThrough. Downloads are summed between those two days, so they exist only when
// both counts do.
TEST(MetricsAggregator, RatingWindowBaselineIsBeforeThePeriod) {
    const DailyMetricsByDay daily = {
        {"2024-07-01", reported({{"ratingCount", 100}, {"firstTimeDownloads", 1000}})},
        {"2024-07-02", reported({{"firstTimeDownloads", 20}})},
        {"2024-07-03", unreported({{"firstTimeDownloads", 30}})},  // report data is not consulted
        {"2024-07-05", reported({{"ratingCount", 110}, {"firstTimeDownloads", 50}})},
        {"2024-07-06", reported({{"firstTimeDownloads", 7}})},
        {"2024-07-09", reported({{"ratingCount", 120}, {"firstTimeDownloads", 9}})},
    };
    // Days without a rating count are left out and the rest keep date order. This is an assertion
    // that stops the test, since the cases below reuse the series.
    const auto series = MetricsAggregator::ratingCountSeries(daily);
    ASSERT_EQ(series, (MetricsAggregator::RatingCountSeries{
                          {"2024-07-01", 100}, {"2024-07-05", 110}, {"2024-07-09", 120}}));

    struct Case {
        const char* name;
        const char* from;
        const char* through;
        std::optional<QString> latestThrough;
        std::optional<double> latest, baseline, downloads;
    };
    // In the first case the baseline is July 1 and the latest count July 5, so downloads are 20 +
    // 30 + 50 = 100; the 7 of July 6 come after the latest count. With latestThrough the window is
    // July 6 to July 9, 7 + 9 = 16.
    const Case cases[] = {
        // The window's downloads run from the day after the baseline, even before the period.
        {"period after the first count", "2024-07-04", "2024-07-06", absent, 110, 100, 100},
        {"a count on the first day is the latest, not the baseline", "2024-07-05", "2024-07-07", absent, 110,
         100, 100},
        {"no earlier count", "2024-07-01", "2024-07-03", absent, 100, absent, absent},
        {"no count in the period", "2024-07-06", "2024-07-08", absent, absent, 110, absent},
        {"latestThrough reaches a later count", "2024-07-06", "2024-07-08", QString("2024-07-31"), 120, 110,
         16},
        {"a period before every count", "2024-06-01", "2024-06-30", absent, absent, absent, absent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A prepared series must give the same answers as counts read from the map. It spans all
        // days, so the aggregation has to apply the period's bounds to it itself.
        for (bool withSeries : {false, true}) {
            SCOPED_TRACE(withSeries ? "with series" : "from the map");
            const auto m = MetricsAggregator::aggregate(daily, c.from, c.through, c.latestThrough,
                                                        withSeries ? std::optional(series) : std::nullopt)
                               .metrics;
            EXPECT_EQ(m.ratingCount, c.latest);
            EXPECT_EQ(m.ratingCountBaseline, c.baseline);
            EXPECT_EQ(m.ratingWindowDownloads, c.downloads);
        }
    }
}

// The search is strict: an entry dated exactly on the given day does not qualify. For January 9
// the result is therefore the entry of January 5, and for January 3, the first entry, there is
// none.
TEST(MetricsAggregator, RatingBaselineSearch) {
    const MetricsAggregator::RatingCountSeries series = {
        {"2024-01-03", 1}, {"2024-01-05", 2}, {"2024-01-09", 3}};
    struct Case {
        const char* before;
        std::optional<MetricsAggregator::RatingCountEntry> expected;
    };
    const Case cases[] = {
        {"2024-01-01", absent},
        {"2024-01-03", absent},
        {"2024-01-04", MetricsAggregator::RatingCountEntry{"2024-01-03", 1}},
        {"2024-01-09", MetricsAggregator::RatingCountEntry{"2024-01-05", 2}},
        {"2025-01-01", MetricsAggregator::RatingCountEntry{"2024-01-09", 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(MetricsAggregator::ratingBaseline(c.before, series), c.expected);
    }
    EXPECT_EQ(MetricsAggregator::ratingBaseline("2024-01-04", {}), absent);
}

// A metric is unreported when every column it is built from was pending on all days of the span.
// Revenue rests on the sales column: pending on 5 of 5 days gives false, on 4 of 5 true. For
// totalDownloads one reported column is enough.
TEST(MetricsAggregator, IsReported) {
    struct Case {
        const char* name;
        MetricKey key;
        QMap<QString, int> unreported;
        int days;
        bool expected;
    };
    const Case cases[] = {
        {"revenue pending on every day", MetricKey::revenue, {{"sales", 5}}, 5, false},
        {"revenue reported on one day", MetricKey::revenue, {{"sales", 4}}, 5, true},
        {"another column pending", MetricKey::revenue, {{"proceeds", 5}}, 5, true},
        {"one of two columns reported", MetricKey::totalDownloads, {{"firstTimeDownloads", 3}}, 3, true},
        {"both columns pending",
         MetricKey::totalDownloads,
         {{"firstTimeDownloads", 3}, {"redownloads", 3}},
         3,
         false},
        {"a computed metric", MetricKey::conversionRate, {{"uniqueImpressions", 3}}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MetricsAggregator::isReported(c.key, c.unreported, c.days), c.expected);
    }
    // Pins the size of the metric-to-column table, so adding or dropping a metric there needs a
    // matching change here.
    EXPECT_EQ(MetricsAggregator::reportedColumnsByMetric().size(), 10);
}

TEST(SpanAggregate, JsonForm) {
    SpanAggregate span;
    span.metrics.impressions = 12;
    span.metrics.revenuePerDay = 1.5;
    span.metrics.proceeds = 0;
    span.metrics.conversionRate = 0.25;
    span.daysWithData = 7;
    span.partial = true;
    span.start = "2024-01-01";
    span.end = "2024-01-07";
    EXPECT_EQ(orvtest::roundTrip(span), span);

    const QJsonObject metrics = span.toJson().value("metrics").toObject();
    // Absent optionals are left out of the object instead of being written as null, so the size
    // tells how many are present.
    EXPECT_EQ(metrics.size(), 15);  // 13 plain numbers and the two present optionals
    EXPECT_FALSE(metrics.contains("refunds"));
    // The fallback of -1 tells a stored zero from a missing key, which would otherwise both read
    // as 0.
    EXPECT_EQ(metrics.value("proceeds").toDouble(-1), 0);

    // Holds just the plain numbers, which decoding requires. A new required field has to be added
    // here, or the documents meant to decode will fail.
    QJsonObject plain;
    for (const char* key : {"impressions", "uniqueImpressions", "pageViews", "firstTimeDownloads",
                            "totalDownloads", "preOrders", "preOrderDownloads", "units", "revenue",
                            "revenuePerDay", "payingUserDays", "activationInstalls", "activeUserDays"})
        plain.insert(key, 0);
    const QByteArray plainText = QJsonDocument(plain).toJson(QJsonDocument::Compact);
    QJsonObject withoutUnits = plain;
    withoutUnits.remove("units");
    const QByteArray missingUnits = QJsonDocument(withoutUnits).toJson(QJsonDocument::Compact);
    const QByteArray ok =
        R"({"metrics":)" + plainText + R"(,"daysWithData":0,"partial":false,"start":"a","end":"b"})";
    // Dropping the closing brace of the metrics object makes room for one more key, and the added
    // text closes it again.
    const QByteArray nullRatio =
        R"({"metrics":)" + plainText.chopped(1) +
        R"(,"crashRate":null},"daysWithData":0,"partial":false,"start":"a","end":"b","extra":1})";
    const QByteArray noUnits =
        R"({"metrics":)" + missingUnits + R"(,"daysWithData":0,"partial":false,"start":"a","end":"b"})";
    const QByteArray noPartial = R"({"metrics":)" + plainText + R"(,"daysWithData":0,"start":"a","end":"b"})";
    // A missing required key is reported with its full path, so a nested one reads metrics.units.
    // Optionals may be null or missing, and an unknown key is ignored.
    orvtest::expectDecoding<SpanAggregate>(
        {
            {"plain numbers only", ok.constData(), orvtest::decodes},
            {"null optional, unknown key", nullRatio.constData(), orvtest::decodes},
            {"missing plain number", noUnits.constData(), orvtest::keyNotFound, "metrics.units"},
            {"missing partial", noPartial.constData(), orvtest::keyNotFound, "partial"},
        },
        [](const SpanAggregate& s) {
            EXPECT_EQ(s.metrics.crashRate, absent);
            EXPECT_EQ(s.metrics.proceeds, absent);
            EXPECT_EQ(s.start, "a");
        });
}

}  // namespace
