// The page conversion detectors: the scan's windows and edges, and the cards' texts.
#include <gtest/gtest.h>

#include <cmath>

#include "Services/Insights/InsightReview.h"
#include "Services/Insights/PageConversionDeclineDetector.h"
#include "Services/Insights/PageConversionIncreaseDetector.h"
#include "Services/Insights/PageConversionScan.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DetectorInputs.h"

using namespace orv;
using namespace orvtest;

namespace {

const QString kFirst = "2025-01-01";

// `count` days from `first`, each with `views` page views and downloads at `rate` per view.
void conversionDays(InsightReviewInput& input, const QString& first, int count, double views, double rate) {
    // Each day is replaced as a whole, so a later call over the same days overrides an earlier one
    // and also clears other fields set on them.
    for (int k = 0; k < count; ++k)
        input.daily[dayPlus(first, k)] =
            dayMetrics({{"pageViews", views}, {"firstTimeDownloads", views * rate}, {"redownloads", 0}});
}

// 28 days at 16 downloads per 100 views, then 14 at 12: a drop on the last day, read three days later.
InsightReviewInput droppedApp(int days = 42) {
    // Offset 41 is the last day with data, Feb 11. Today is offset 44, the first day on which that
    // day counts as read.
    InsightReviewInput input = inputFor(dayPlus(kFirst, 41 + 3));
    // A smaller `days` cuts the history at its front and leaves the drop where it is: 41 starts at
    // offset 1 and gives 27 days before the drop instead of 28.
    conversionDays(input, dayPlus(kFirst, 42 - days), days - 14, 500, 0.16);
    conversionDays(input, dayPlus(kFirst, 28), 14, 500, 0.12);
    return input;
}

}  // namespace

TEST(PageConversionScan, TextsOfWeeksAndRates) {
    // Only whole weeks count, so 13 days are still one week. Small numbers are spelled out, while
    // 16 is written in digits.
    const std::pair<int, QString> weeks[] = {{7, "one week"},    {13, "one week"},    {14, "two weeks"},
                                             {28, "four weeks"}, {56, "eight weeks"}, {112, "16 weeks"}};
    for (const auto& [days, text] : weeks) EXPECT_EQ(PageConversionScan::weeksText(days), text) << days;
    // The pair holds downloads first, then views. 0.0346 is 3.46 per 100 and rounds to 3.5;
    // 0.00049 is 0.049 and rounds to a plain 0.
    const std::pair<double, QString> rates[] = {{0.03, "3"}, {0.0346, "3.5"}, {0.16, "16"}, {0.00049, "0"}};
    for (const auto& [rate, text] : rates)
        EXPECT_EQ(PageConversionScan::per100Text({rate * 10000, 10000}), text) << rate;
}

TEST(PageConversionDeclineDetector, CardOfAnEpisode) {
    PageConversionScan::Episode episode;
    episode.day = "2025-03-30";
    episode.start = "2025-03-17";
    // The span runs on to Apr 2, past the episode's day. The text and the chart stop at Mar 30,
    // the 14th day from the start, and the whole span goes into pageConversionRun.
    episode.span = {"2025-03-17", "2025-04-02"};
    episode.days = 14;
    // 1,600 of 10,000 is 16 per 100 before, and 600 of 5,000 is 12 after. The comparison period is
    // twice as long as the episode: 28 days against 14, hence Feb 17 to Mar 16.
    episode.before = {1600, 10000};
    episode.after = {600, 5000};
    const Insight card = PageConversionDeclineDetector::insight(episode, inputFor("2025-04-05"));
    EXPECT_EQ(card.rawKind, "conversionRateDropped");
    EXPECT_EQ(card.severity, Insight::Severity::problem);
    EXPECT_EQ(card.title, "Page conversion rate dropped");
    EXPECT_EQ(
        card.detail,
        "From Mar 17 \u2013 30, 2025, your product page got 5,000 views and 600 downloads: 12 downloads per "
        "100 views, down from 16 in the four weeks before. The drop held in both weeks. Downloads can "
        "happen without a page visit, so this isn\u2019t the share of visitors who downloaded. Check recent "
        "changes to your listing, price, traffic sources and supported devices.");
    ASSERT_TRUE(card.presentation);
    EXPECT_EQ(card.presentation->summary,
              "Downloads per product-page view fell from 16% to 12% and stayed lower for two weeks. Review "
              "listing, price and traffic changes.");
    ASSERT_TRUE(card.presentation->chart);
    EXPECT_TRUE(card.presentation->isWellFormed());
    ASSERT_EQ(card.presentation->chart->points.size(), 2);
    EXPECT_EQ(card.presentation->chart->points[0].label, "Feb 17\u2013Mar 16");
    EXPECT_EQ(card.presentation->chart->points[1].label, "Mar 17\u2013Mar 30");
    EXPECT_DOUBLE_EQ(card.presentation->chart->points[0].value, 0.16);
    EXPECT_EQ(card.pageConversionRun, episode.span);
    EXPECT_EQ(card.createdAt, kNow);

    // At 28 days the comparison becomes eight weeks and the halves are two weeks each, so the
    // wording changes. The counts still fall from 16 to 12: the words for the direction come from
    // the detector that builds the card, not from the numbers.
    episode.days = 28;
    const Insight rose = PageConversionIncreaseDetector::insight(episode, inputFor("2025-04-05"));
    EXPECT_EQ(rose.rawKind, "conversionRateRose");
    EXPECT_EQ(rose.severity, Insight::Severity::opportunity);
    EXPECT_EQ(rose.title, "Page conversion rate increased");
    EXPECT_TRUE(
        rose.detail.contains("12 downloads per 100 views, up from 16 in the eight weeks before. The "
                             "increase held in both halves of those four weeks. "));
    EXPECT_TRUE(rose.detail.endsWith("supported devices to see what helped."));
    ASSERT_TRUE(rose.presentation);
    EXPECT_EQ(rose.presentation->summary,
              "Downloads per product-page view rose from 16% to 12% and stayed higher for four weeks. Review "
              "listing, price and traffic changes.");
}

TEST(PageConversionDeclineDetector, HistoryLengthAndUnreadDays) {
    const auto found = PageConversionDeclineDetector().detect(droppedApp());
    ASSERT_EQ(found.size(), 1);
    // The card's day is the last day of the two weeks that showed the drop, not the day on which
    // the drop began.
    EXPECT_EQ(found[0].day, dayPlus(kFirst, 41));
    EXPECT_EQ(found[0].pageConversionRun->start, dayPlus(kFirst, 28));
    EXPECT_TRUE(
        found[0].detail.startsWith("From Jan 29 \u2013 Feb 11, 2025, your product page got 7,000 views "
                                   "and 840 downloads: 12 downloads per 100 views, down from 16"));
    EXPECT_TRUE(PageConversionIncreaseDetector().detect(droppedApp()).isEmpty());

    // The scan needs 28 days before and 14 after, 42 in all. One day less at the front leaves no
    // window to compare.
    EXPECT_TRUE(PageConversionDeclineDetector().detect(droppedApp(41)).isEmpty());
    InsightReviewInput early = droppedApp();
    early.today = dayPlus(kFirst, 41 + 2);  // the last day is not read yet
    EXPECT_TRUE(PageConversionDeclineDetector().detect(early).isEmpty());
    EXPECT_TRUE(PageConversionDeclineDetector().detect(inputFor("2025-06-01")).isEmpty());
}

TEST(PageConversionDeclineDetector, APendingPageViewsDayBreaksItsWindows) {
    InsightReviewInput input = droppedApp();
    // This is a reference into the map, so the edits below change the input in place. Offset 35
    // lies inside the only 14 days that can show the drop, so losing it loses the episode.
    DailyMetrics& day = input.daily[dayPlus(kFirst, 35)];
    day.pendingReports = QStringList{"App Store Discovery and Engagement Standard"};
    EXPECT_TRUE(PageConversionDeclineDetector().detect(input).isEmpty());
    // Page views that came from the sales report count even while the engagement report is
    // pending, so the day can be read again.
    day.salesReportMetrics = QSet<QString>{"pageViews"};
    EXPECT_EQ(PageConversionDeclineDetector().detect(input).size(), 1);
    for (const double bad : {double(NAN), -1.0, double(INFINITY)}) {
        day.pageViews = bad;
        EXPECT_TRUE(PageConversionDeclineDetector().detect(input).isEmpty()) << bad;
    }
}

TEST(PageConversionDeclineDetector, OneExtremeDayPerHalfIsNoDrop) {
    InsightReviewInput input = droppedApp();
    conversionDays(input, dayPlus(kFirst, 28), 14, 500, 0.16);
    // Offsets 30 and 38 put one odd day in each week. Pooled, the two weeks have 1,160 downloads
    // on 10,000 views, or 11.6 per 100, which is even lower than the 12 that counts as a drop
    // elsewhere. Two days alone must not carry an episode.
    for (const int k : {30, 38})
        input.daily[dayPlus(kFirst, k)] =
            dayMetrics({{"pageViews", 2000}, {"firstTimeDownloads", 100}, {"redownloads", 0}});
    EXPECT_TRUE(PageConversionDeclineDetector().detect(input).isEmpty());
}

TEST(PageConversionDeclineDetector, FourWeeksWhenTwoHaveTooFewViews) {
    // Ten views a day: two weeks expect 22.4 downloads, four weeks 44.8.
    InsightReviewInput input = inputFor(dayPlus(kFirst, 83 + 3));
    conversionDays(input, kFirst, 56, 10, 0.16);
    // The last four weeks have 280 views and 11.2 downloads against the 44.8 expected. The eight
    // weeks before them supply the earlier rate, so this case needs all 84 days.
    conversionDays(input, dayPlus(kFirst, 56), 28, 10, 0.04);
    const auto found = PageConversionDeclineDetector().detect(input);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].day, dayPlus(kFirst, 83));
    EXPECT_TRUE(
        found[0].detail.contains("down from 16 in the eight weeks before. The drop held in both halves of "
                                 "those four weeks. "));
}

TEST(PageConversionDeclineDetector, RecoveryNeedsBothHalvesBackAndSixtyDays) {
    // After the drop, two weeks at 90% and 80% of the earlier rate keep the episode open to the data's end;
    // at 90% and 86% it closes before the week that follows.
    struct Case {
        // 0.128 is 80% of the earlier 0.16 and 0.1376 is 86% of it. The first week back is at
        // 0.144, or 90%, in both cases, so the second week alone decides.
        double secondHalf;
        bool open;
    };
    for (const Case c : {Case{0.128, true}, Case{0.1376, false}}) {
        InsightReviewInput input = droppedApp();
        conversionDays(input, dayPlus(kFirst, 42), 7, 500, 0.144);
        conversionDays(input, dayPlus(kFirst, 49), 7, 500, c.secondHalf);
        // The closed case gets a week of data after the recovery, so that an end before the last
        // day can be told from one on it.
        if (!c.open) conversionDays(input, dayPlus(kFirst, 56), 7, 500, 0.16);
        // Days are ISO strings in an ordered map, so the last key is the latest day.
        const QString last = input.daily.rbegin()->first;
        input.today = dayPlus(last, 3);
        const auto found = PageConversionDeclineDetector().detect(input);
        ASSERT_EQ(found.size(), 1) << c.secondHalf;
        EXPECT_EQ(found[0].pageConversionRun->end == last, c.open) << c.secondHalf;
    }
    // Found 60 days ago it is told; 61 days ago not, even while open.
    InsightReviewInput input = droppedApp();
    // The age counts from offset 41, where the drop was found. Its first day, offset 28, is by
    // then 73 days back and does not matter.
    input.today = dayPlus(kFirst, 41 + 60);
    EXPECT_EQ(PageConversionDeclineDetector().detect(input).size(), 1);
    input.today = dayPlus(kFirst, 41 + 61);
    EXPECT_TRUE(PageConversionDeclineDetector().detect(input).isEmpty());
}

TEST(PageConversionIncreaseDetector, ARiseOnFewerDownloadsADayIsDropped) {
    struct Case {
        double views;
        bool told;
    };
    for (const Case c : {Case{700, true}, Case{400, false}}) {
        InsightReviewInput input = inputFor(dayPlus(kFirst, 41 + 3));
        conversionDays(input, kFirst, 28, 1000, 0.10);
        // Before the change the app gets 1,000 x 0.10 = 100 downloads a day. 700 views at 0.15
        // give 105, so the rise is told; 400 give 60, and the better rate hides a loss.
        conversionDays(input, dayPlus(kFirst, 28), 14, c.views, 0.15);
        const auto found = PageConversionIncreaseDetector().detect(input);
        EXPECT_EQ(found.size(), c.told ? 1 : 0) << c.views;
        EXPECT_TRUE(PageConversionDeclineDetector().detect(input).isEmpty());
    }
}

TEST(PageConversionDeclineDetector, SameInputSameJson) {
    const InsightReviewInput input = droppedApp();
    const auto first = PageConversionDeclineDetector().detect(input);
    const auto second = PageConversionDeclineDetector().detect(input);
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    // The comparison covers the whole card, its id and creation time included where the JSON has
    // them, so detection may not depend on the clock or on an unstable order.
    EXPECT_EQ(first[0].toJson(), second[0].toJson());
    EXPECT_TRUE(InsightReview::allDetectors().size() > 0);
}
