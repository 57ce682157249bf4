// The "At a Glance" figures computed from day maps: which items appear, partial periods, rating
// interpolation, net subscriptions, annual weekly buckets and the prior label.
#include <gtest/gtest.h>

#include "Catalog/ReportSpec.h"
#include "Services/Reports/ReportHighlightsComputation.h"
#include "platform/DayMath.h"
#include "support/DailyMetricsBuilders.h"

namespace orv {
namespace {

using orvtest::dayMetrics;
using Metric = ReportHighlights::Metric;

using Bucket = std::pair<QString, QString>;

// The prior period is the seven days before it, Feb 23 to Mar 1.
const ReportPeriod kWeek{ReportCadence::weekly, "2026-03-02", "2026-03-08"};

ReportDigestInput input(DailyMetricsByDay daily, ReportPeriod period = kWeek) {
    ReportDigestInput in;
    in.appName = "Tide";
    in.currency = "USD";
    in.period = period;
    in.today = "2026-03-10";
    in.daily = std::move(daily);
    return in;
}

// Keeps the order of the items, so comparing the lists checks both which items appear and where.
QList<Metric> metrics(const ReportHighlights& highlights) {
    QList<Metric> list;
    for (const auto& item : highlights.items) list.append(item.metric);
    return list;
}

TEST(ReportHighlightsComputation, EmptyDayMapKeepsThreeUnknownItems) {
    const ReportHighlights h = ReportHighlightsComputation::compute(input({}));
    // Ratings stay in the list when the map is empty. With data but no rating count, as in the
    // next test, the item is dropped.
    EXPECT_EQ(metrics(h), (QList<Metric>{Metric::downloads, Metric::pageCR, Metric::ratings}));
    for (const auto& item : h.items) {
        EXPECT_FALSE(item.value || item.prior);
        // Downloads and page conversion are partial because their days are missing. Ratings are
        // not marked, neither for this period nor for the prior one.
        const bool partial = item.metric != Metric::ratings;
        EXPECT_EQ(item.partial, partial);
        EXPECT_EQ(item.priorPartial, partial);
        ASSERT_TRUE(item.trend);
        // The trend has a point for each day even without data; the points carry no value. In a
        // daily trend endDay stays empty, as a point covers one day.
        ASSERT_EQ(item.trend->size(), 7);
        EXPECT_FALSE(item.trend->first().value);
        EXPECT_FALSE(item.trend->first().endDay);
    }
    EXPECT_EQ(h.items[2].trendIsRatingCount, true);
    EXPECT_EQ(h.priorLabel, QString::fromUtf8("Feb 23 – Mar 1, 2026"));
    EXPECT_EQ(h.trendInterval, ReportHighlights::TrendInterval::daily);
}

TEST(ReportHighlightsComputation, WeekAgainstPriorWeek) {
    DailyMetricsByDay daily;
    // 7 * (150 + 7) = 1,099; the next statement raises one day's redownloads from 7 to 8.
    for (const QString& day : DayMath::days("2026-02-23", "2026-03-01"))
        daily[day] = dayMetrics({{"firstTimeDownloads", 150}, {"redownloads", 7}, {"pageViews", 1000}});
    daily["2026-02-23"].redownloads = 8;  // 1,100 in all
    // 7 * (170 + 6) = 1,232, and the two extra first-time downloads on the last day make 1,234.
    for (const QString& day : DayMath::days("2026-03-02", "2026-03-08"))
        daily[day] = dayMetrics({{"firstTimeDownloads", 170}, {"redownloads", 6}, {"pageViews", 1000}});
    daily["2026-03-08"].firstTimeDownloads = 172;  // 1,234 in all
    const ReportHighlights h = ReportHighlightsComputation::compute(input(daily));
    EXPECT_EQ(metrics(h), (QList<Metric>{Metric::downloads, Metric::pageCR}));
    const auto& downloads = h.items[0];
    EXPECT_EQ(downloads.value, 1234);
    EXPECT_EQ(downloads.prior, 1100);
    EXPECT_FALSE(downloads.partial || downloads.priorPartial);
    // (1234 - 1100) / 1100 = 12.18%, shown with one decimal.
    EXPECT_EQ(downloads.changeText(), QString::fromUtf8("↑ 12.2%"));
    // The last day counts both kinds of download: 172 + 6.
    EXPECT_EQ(downloads.trend->last().value, 178);
    // Page conversion is the week's downloads over its page views, 7 * 1000, taken from the totals
    // and not as a mean of daily rates.
    EXPECT_NEAR(*h.items[1].value, 1234.0 / 7000, 1e-12);

    // A pending download report on one day: that day's point and the whole period go partial.
    daily["2026-03-04"].pendingReports =
        QStringList{ReportSpec::reportNameByMetricKey().value("firstTimeDownloads")};
    // Set on the same day as the pending download report, to show that only metrics fed by that
    // report lose their point.
    daily["2026-03-04"].activeSubscriptions = 40;
    const ReportHighlights pending = ReportHighlightsComputation::compute(input(daily));
    EXPECT_TRUE(pending.items[0].partial);
    EXPECT_FALSE(pending.items[0].priorPartial);
    // Index 0 is Mar 2, so index 2 is the pending Mar 4 and index 1 the unaffected day before it.
    EXPECT_FALSE(pending.items[0].trend->at(2).value);
    EXPECT_TRUE(pending.items[0].trend->at(1).value);
    EXPECT_EQ(pending.items[2].metric, Metric::subscriptions);
    EXPECT_EQ(pending.items[2].trend->at(2).value, 40);
}

TEST(ReportHighlightsComputation, RatingCountsAreInterpolatedBetweenRecordings) {
    DailyMetricsByDay daily;
    // From 100 on Mar 1 to 130 on Mar 4 are three days, so the estimate grows by 10 a day: 110 on
    // Mar 2 and 120 on Mar 3.
    daily["2026-03-01"] = dayMetrics({{"ratingCount", 100}});
    daily["2026-03-04"] = dayMetrics({{"ratingCount", 130}});
    daily["2026-03-03"] = dayMetrics({{"ratingCount", std::nan("")}});  // ignored
    const ReportHighlights h = ReportHighlightsComputation::compute(input(daily));
    const auto& ratings = h.items[2];
    ASSERT_EQ(ratings.metric, Metric::ratings);
    // New ratings are the last count in the period less the last one before it: 130 - 100.
    EXPECT_EQ(ratings.value, 30);
    EXPECT_EQ((*ratings.trend)[0].value, 110);
    EXPECT_EQ((*ratings.trend)[0].estimated, true);
    EXPECT_EQ((*ratings.trend)[1].value, 120);
    // Mar 4 has a reading of its own, which is used as it is and not flagged as estimated.
    EXPECT_EQ((*ratings.trend)[2].value, 130);
    EXPECT_FALSE((*ratings.trend)[2].estimated);
    EXPECT_FALSE((*ratings.trend)[3].value);  // nothing recorded after

    // Without the reading before the week there is nothing to interpolate from or to subtract, so
    // both the first points and the new-ratings value are unknown.
    daily.erase("2026-03-01");
    const ReportHighlights later = ReportHighlightsComputation::compute(input(daily));
    EXPECT_FALSE((*later.items[2].trend)[0].value);
    EXPECT_FALSE(later.items[2].value);  // no count before the period
}

TEST(ReportHighlightsComputation, NetSubscriptionsSalesAndTheFiveItemCap) {
    DailyMetricsByDay daily;
    // appStoreSessions is filled in as well, yet the list below ends after five items with none
    // for it.
    daily["2026-03-03"] =
        dayMetrics({{"activeSubscriptions", 200}, {"refundedSales", 4}, {"appStoreSessions", 9}});
    daily["2026-03-06"] = dayMetrics({{"activeSubscriptions", 230}, {"ratingCount", 5}});
    const ReportHighlights h = ReportHighlightsComputation::compute(input(daily));
    EXPECT_EQ(metrics(h), (QList<Metric>{Metric::downloads, Metric::pageCR, Metric::ratings, Metric::sales,
                                         Metric::subscriptions}));
    const auto& subscriptions = h.items[4];
    // No reading exists before the week, so the change runs from the first reading inside it to
    // the last: 230 - 200. The prior change therefore stays unknown.
    EXPECT_EQ(subscriptions.value, 30);
    EXPECT_EQ(subscriptions.subscriptionCount, 230);
    EXPECT_FALSE(subscriptions.prior);
    EXPECT_EQ(subscriptions.trendIsSubscriptionCount, true);
    EXPECT_EQ(h.items[3].value, 0);  // only refunds: a sales item all the same

    // One reading in the period and none before: no change, but a count.
    daily.erase("2026-03-03");
    // Erasing Mar 3 also took away the refund behind the sales item, so the subscriptions item is
    // reached through last() and not by a fixed index.
    const ReportHighlights single = ReportHighlightsComputation::compute(input(daily));
    EXPECT_FALSE(single.items.last().value);
    EXPECT_EQ(single.items.last().subscriptionCount, 230);
}

TEST(ReportHighlightsComputation, AnnualTrendRunsInMondayWeeks) {
    const ReportPeriod year{ReportCadence::annual, "2025-01-01", "2025-12-31"};
    const auto buckets = ReportHighlightsComputation::trendBuckets(year);
    // Jan 1, 2025 is a Wednesday, so the first bucket has 5 days. Then come 51 full weeks and a
    // last one of 3 days: 5 + 357 + 3 = 365. The outer buckets are cut at the year's ends and not
    // stretched into the neighbouring years.
    ASSERT_EQ(buckets.size(), 53);
    EXPECT_EQ(buckets.first(), (Bucket("2025-01-01", "2025-01-05")));
    EXPECT_EQ(buckets[1], (Bucket("2025-01-06", "2025-01-12")));
    EXPECT_EQ(buckets.last(), (Bucket("2025-12-29", "2025-12-31")));
    // A period whose start lies after its end gives no buckets.
    EXPECT_TRUE(ReportHighlightsComputation::trendBuckets({ReportCadence::weekly, "2025-01-08", "2025-01-07"})
                    .isEmpty());

    DailyMetricsByDay daily;
    // The only day with data belongs to the prior year, so the map is not empty and the ratings
    // item is not kept.
    daily["2024-12-30"] = dayMetrics({{"firstTimeDownloads", 1}});
    const ReportHighlights h = ReportHighlightsComputation::compute(input(daily, year));
    EXPECT_EQ(h.priorLabel, "2024");
    EXPECT_EQ(h.trendInterval, ReportHighlights::TrendInterval::weekly);
    // Weekly points carry the last day of their bucket, unlike daily ones.
    EXPECT_EQ(h.items[0].trend->first().endDay, "2025-01-05");
    EXPECT_EQ(h.items.size(), 2);  // no rating count anywhere
}

TEST(ReportHighlightsComputation, PriorLabels) {
    // A prior week that crosses New Year shows the year on both ends; within one year it is
    // written once, at the end.
    EXPECT_EQ(
        ReportHighlightsComputation::compute(input({}, {ReportCadence::weekly, "2026-01-05", "2026-01-11"}))
            .priorLabel,
        QString::fromUtf8("Dec 29, 2025 – Jan 4, 2026"));
    // The period before a month is the whole calendar month before it, whatever its length.
    EXPECT_EQ(
        ReportHighlightsComputation::compute(input({}, {ReportCadence::monthly, "2025-03-01", "2025-03-31"}))
            .priorLabel,
        "February 2025");
}

}  // namespace
}  // namespace orv
