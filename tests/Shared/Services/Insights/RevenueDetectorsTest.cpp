// The revenue detectors: record days and months, the first sale, proceeds changes, refunds and commission.
#include <gtest/gtest.h>

#include <cmath>

#include "Services/Insights/BestRevenueDayDetector.h"
#include "Services/Insights/BestRevenueMonthDetector.h"
#include "Services/Insights/CommissionRateDetector.h"
#include "Services/Insights/FirstSaleDetector.h"
#include "Services/Insights/ProceedsChangeDetector.h"
#include "Services/Insights/RefundSpikeDetector.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DetectorInputs.h"

using namespace orv;
using namespace orvtest;

namespace {

// 2024 is a leap year, so offset 250 from here is Sep 7, the day the day-record test puts its peak
// on, and 121 days run exactly to the end of April.
const QString kFirst = "2024-01-01";

// `count` days from `first` with the given proceeds (and sales of the same amount).
void proceedsDays(InsightReviewInput& input, const QString& first, int count, double proceeds) {
    // Assigning the whole entry replaces a day that is already there. The later, higher days are
    // therefore written at offsets past the flat stretch, not on top of it.
    for (int k = 0; k < count; ++k)
        input.daily[dayPlus(first, k)] = dayMetrics({{"proceeds", proceeds}, {"sales", proceeds}});
}

// The record and first-sale detectors stay silent unless the sales history is complete, so their
// tests start from this input and clear the flag to check that silence.
InsightReviewInput sold(const QString& today) {
    InsightReviewInput input = inputFor(today);
    input.hasCompleteSalesHistory = true;
    return input;
}

}  // namespace

TEST(BestRevenueDayDetector, PeaksThatCount) {
    struct Case {
        double usual;
        double peak;
        bool told;
    };
    // A peak has to beat the previous best by a margin. From nothing, $10 is told and $9.99 is
    // not; from $100, $110 is told and $109.99 is not.
    for (const Case c :
         {Case{0, 9.99, false}, Case{0, 10, true}, Case{100, 110, true}, Case{100, 109.99, false}}) {
        InsightReviewInput input = sold(dayPlus(kFirst, 252));
        proceedsDays(input, kFirst, 250, c.usual);
        proceedsDays(input, dayPlus(kFirst, 250), 1, c.peak);
        EXPECT_EQ(BestRevenueDayDetector().detect(input).size(), c.told ? 1 : 0) << c.usual << " " << c.peak;
        // The same days without a complete history give no card, even where the peak was told a
        // line earlier: an earlier, higher day could be absent from the data.
        input.hasCompleteSalesHistory = false;
        EXPECT_TRUE(BestRevenueDayDetector().detect(input).isEmpty());
    }
    // Two record days in a row, $115 on Sep 7 and $120 on Sep 8, make one card, not two. Its day
    // is the start of the streak, while its text speaks of the highest day.
    InsightReviewInput input = sold(dayPlus(kFirst, 254));
    proceedsDays(input, kFirst, 250, 100);
    proceedsDays(input, dayPlus(kFirst, 250), 1, 115);
    proceedsDays(input, dayPlus(kFirst, 251), 1, 120);
    const auto cards = BestRevenueDayDetector().detect(input);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].day, "2024-09-07");
    // The earlier 250 days tie at $100, and the text names the latest of them, Sep 6. The best to
    // beat comes from before the streak, so it is $100.00 and not the $115 of Sep 7.
    EXPECT_EQ(cards[0].detail.toStdString(),
              "You earned $120.00 in proceeds on Sep 8, 2024, after Apple\u2019s commission and refunds. "
              "Your previous "
              "best was $100.00, on Sep 6, 2024. It topped a streak of record days that began Sep 7.");
    // The span includes both ends, and the card carries the trend in place of an ordinary chart.
    EXPECT_EQ(cards[0].recordRun, (DayMath::DateSpan{"2024-09-07", "2024-09-08"}));
    ASSERT_TRUE(cards[0].presentation->recordTrend);
    EXPECT_FALSE(cards[0].presentation->chart);
    EXPECT_EQ(cards[0].presentation->recordTrend->points.last().day, "2024-09-08");

    // Begun 31 days before today: not told.
    input.today = dayPlus(kFirst, 250 + 31);
    // The age counts from the start of the streak. Today is 31 days after Sep 7 but 30 after the
    // $120 day, and the card is gone; one day earlier it is still told.
    EXPECT_TRUE(BestRevenueDayDetector().detect(input).isEmpty());
    input.today = dayPlus(kFirst, 250 + 30);
    EXPECT_EQ(BestRevenueDayDetector().detect(input).size(), 1);
}

// January to April are 31 + 29 + 31 + 30 = 121 days at $10, and May is 31 days at $20, or $620.
// January and March tie at $310, and the text names the later one. The card is dated to the last
// day of the record month, from which its age is counted.
TEST(BestRevenueMonthDetector, ARecordMonth) {
    InsightReviewInput input = sold("2024-06-15");
    proceedsDays(input, "2024-01-01", 121, 10);  // January to April
    proceedsDays(input, "2024-05-01", 31, 20);
    const auto cards = BestRevenueMonthDetector().detect(input);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].day, "2024-05-31");
    EXPECT_EQ(cards[0].title, "Your best revenue month on record");
    EXPECT_EQ(cards[0].detail.toStdString(),
              "You earned $620.00 in proceeds in May 2024, after Apple\u2019s commission and refunds. Your "
              "previous "
              "best was $310.00, in March 2024. This compares every month since January 2024.");
    input.today = "2024-07-01";  // ended 31 days ago
    EXPECT_TRUE(BestRevenueMonthDetector().detect(input).isEmpty());
}

// Zero and NaN figures are no sale, so the two February days are passed over. On Mar 1 sales is
// NaN but $4.99 was refunded: something was sold that day, so it is the first sale and the
// refunded amount is the one shown.
TEST(FirstSaleDetector, TheFirstDayWithSales) {
    InsightReviewInput input = sold("2025-03-31");
    input.appName = "Foo";
    input.daily["2025-02-27"] = dayMetrics({{"sales", 0}, {"refundedSales", 0}});
    input.daily["2025-02-28"] = dayMetrics({{"sales", NAN}, {"refundedSales", NAN}});
    input.daily["2025-03-01"] = dayMetrics({{"sales", NAN}, {"refundedSales", 4.99}});
    input.daily["2025-03-02"] = dayMetrics({{"sales", 10}, {"refundedSales", 0}});
    const auto cards = FirstSaleDetector().detect(input);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].day, "2025-03-01");
    EXPECT_EQ(cards[0].title, "You made your first sale!");
    EXPECT_EQ(cards[0].detail, "Foo recorded $4.99 in sales. Congratulations!");
    EXPECT_FALSE(cards[0].presentation);

    input.today = "2025-04-01";  // 31 days later
    EXPECT_TRUE(FirstSaleDetector().detect(input).isEmpty());
    input.today = "2025-03-31";
    // A day still waiting for its purchases report is not settled enough to name, so the first
    // sale moves on to Mar 2. The limit on age is unaffected, as today is back within 30 days.
    input.daily["2025-03-01"].pendingReports = QStringList{"App Store Purchases Standard"};
    const auto settled = FirstSaleDetector().detect(input);
    ASSERT_EQ(settled.size(), 1);
    EXPECT_EQ(settled[0].day, "2025-03-02");
    input.hasCompleteSalesHistory = false;
    EXPECT_TRUE(FirstSaleDetector().detect(input).isEmpty());
}

TEST(ProceedsChangeDetector, TextHelpers) {
    // A half rounds up, 12.25 to 12.3. Large counts lose their decimals and gain a thousands
    // separator, and NaN reads as zero instead of reaching the text.
    const std::pair<double, QString> counts[] = {
        {3, "3"}, {12.25, "12.3"}, {1234.4, "1,234"}, {0, "0"}, {NAN, "0"}};
    for (const auto& [value, text] : counts)
        EXPECT_EQ(ProceedsChangeDetector::countText(value), text) << value;
    // Whether cents are shown depends on the amount before rounding: 99.999 is under 100 and so
    // becomes $100.00, while 100 itself is $100. Negative amounts are shown as $0.00.
    const std::pair<double, QString> money[] = {
        {99.999, "$100.00"}, {100, "$100"}, {1234.5, "$1,235"}, {-5, "$0.00"}};
    for (const auto& [value, text] : money)
        EXPECT_EQ(ProceedsChangeDetector::moneyText(value), text) << value;
}

TEST(ProceedsChangeDetector, WhichCauseCarriedTheChange) {
    using Explanation = ProceedsChangeDetector::Explanation;
    using Cause = Explanation::Cause;
    // Proceeds, purchases left after refunds, refunds and downloads per day. That is $2.00 a
    // purchase and one purchase per 20 downloads, the ratios the cases below change one at a time
    // or together.
    const ProceedsChangeDetector::Means before{100, 50, 0, 1000};
    // Purchases and downloads hold still while proceeds halve, so the whole drop lies in what a
    // purchase earned: 50 / 50 = $1.00 against $2.00.
    const Explanation price{before, {50, 50, 0, 1000}};
    EXPECT_EQ(price.causes(), (std::vector<Cause>{Cause::perPurchase}));
    EXPECT_EQ(price.sentences(false),
              (std::pair<QString, QString>{
                  "Mostly because each purchase earned about $1.00 after Apple\u2019s cut, down "
                  "from $2.00. A price change, a sale, a different mix of plans or a change in "
                  "Apple\u2019s commission can each do this.",
                  " Each purchase earned less."}));
    // Purchases halve too, but only in step with downloads: 25 / 500 is the same one in 20, and 50
    // / 25 is still $2.00. The cause named is therefore downloads, not purchases.
    const Explanation downloads{before, {50, 25, 0, 500}};
    EXPECT_EQ(downloads.causes(), (std::vector<Cause>{Cause::downloads}));
    EXPECT_EQ(downloads.sentences(false).second, " Mostly fewer downloads.");
    // Downloads, purchases per download and earnings per purchase each fall to 0.8 of what they
    // were, and 0.8 × 0.8 × 0.8 = 0.512. With three equal shares no cause leads, so the list and
    // the short sentence are empty.
    const Explanation spread{before, {51.2, 32, 0, 800}};
    EXPECT_TRUE(spread.causes().empty());
    EXPECT_EQ(spread.sentences(false),
              (std::pair<QString, QString>{
                  "No one cause stands out. Downloads went from about 1,000 to 800 a day, "
                  "purchases from about 50 to 32 a day, and each purchase earned about $1.60 "
                  "instead of $2.00.",
                  ""}));
    // Without downloads, purchases are compared directly, refunded ones included: 25 + 5 = 30
    // against 50. The noted shares follow from logarithms: ln(30/50) is about -0.51 and ln(25/30),
    // the part refunded, about -0.18, so purchases carry 0.51 / 0.69 = 0.74. Earnings per kept
    // purchase rose from $2.00 to $2.40 and do not explain a drop.
    const Explanation noDownloads{{100, 50, 0, std::nullopt}, {60, 25, 5, std::nullopt}};
    EXPECT_EQ(noDownloads.causes(), (std::vector<Cause>{Cause::purchases}));  // shares 0.74 and 0.26
    EXPECT_EQ(noDownloads.sentences(false).second, " Mostly fewer purchases.");
}

TEST(ProceedsChangeDetector, ADropInDailyProceeds) {
    InsightReviewInput input = sold(dayPlus(kFirst, 98));
    input.appName = "Foo";
    // Offset 84 is Mar 25, so two weeks at $20 follow twelve at $50. Earnings stay at $2.00 a
    // purchase (50 / 25 and 20 / 10), which leaves the number of purchases as the cause. The text
    // sets the first of the two weeks against the 28 days before it: 1 - 20 / 50 = 60%.
    for (int k = 0; k < 98; ++k)
        input.daily[dayPlus(kFirst, k)] =
            dayMetrics({{"proceeds", k < 84 ? 50.0 : 20.0}, {"units", k < 84 ? 25.0 : 10.0}, {"refunds", 0}});
    const auto cards = ProceedsChangeDetector().detect(input);
    ASSERT_EQ(cards.size(), 1);
    const Insight& card = cards[0];
    EXPECT_EQ(card.rawKind, "proceedsDropped");
    EXPECT_EQ(card.day, dayPlus(kFirst, 84));
    EXPECT_EQ(card.title, "Proceeds dropped");
    ASSERT_TRUE(card.presentation);
    EXPECT_EQ(card.presentation->summary.toStdString(), "Proceeds dropped 60%. Mostly fewer purchases.");
    EXPECT_TRUE(
        card.detail.startsWith("From Mar 25 \u2013 31, 2024, Foo earned about $20.00 a day in proceeds, down "
                               "60% from about $50.00 a day in the four weeks ending Mar 24, 2024. "))
        << card.detail.toStdString();
    // The same drop is no longer told 61 days after it began, and an input without days gives no
    // card.
    input.today = dayPlus(kFirst, 84 + 61);
    EXPECT_TRUE(ProceedsChangeDetector().detect(input).isEmpty());
    EXPECT_TRUE(ProceedsChangeDetector().detect(sold("2025-01-01")).isEmpty());
}

namespace {

// February with 25 purchases a day at `baselineRate` refunded, then Mar 1-7 with 20 purchases and 3 refunds.
InsightReviewInput refundWeek(double baselineRate, int baselineDays = 28) {
    InsightReviewInput input = inputFor("2025-03-10");
    // A shorter baseline loses its earliest days, so it still ends on Feb 28, right before the
    // week under test: 20 days start on Feb 9.
    for (int k = 28 - baselineDays; k < 28; ++k)
        input.daily[dayPlus("2025-02-01", k)] = dayMetrics(
            {{"units", 25 * (1 - baselineRate)}, {"refunds", 25 * baselineRate}, {"refundedSales", 0}});
    // The week adds up to 3 refunds and 20 purchases, or 15%. Units are net of refunds, so they
    // are written as purchases less refunds, and 3 × 9.99 gives the $29.97 in the text.
    const double refunds[] = {1, 1, 1, 0, 0, 0, 0};
    const double purchases[] = {3, 3, 3, 3, 3, 3, 2};
    for (int k = 0; k < 7; ++k)
        input.daily[dayPlus("2025-03-01", k)] = dayMetrics({{"units", purchases[k] - refunds[k]},
                                                            {"refunds", refunds[k]},
                                                            {"refundedSales", refunds[k] * 9.99}});
    return input;
}

}  // namespace

TEST(RefundSpikeDetector, ThreeOfTwentyAgainstTheMonthBefore) {
    const auto cards = RefundSpikeDetector().detect(refundWeek(0.04));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].day, "2025-03-01");
    EXPECT_EQ(cards[0].title, "Refunds increased");
    EXPECT_EQ(
        cards[0].detail.toStdString(),
        "3 of the 20 purchases from Mar 1 \u2013 7, 2025 were refunded (15%), compared with about 4% in the "
        "four "
        "weeks before, for a total of $29.97. Refund increases usually follow a release, a price change or a "
        "subscription people didn\u2019t expect, so start with what shipped that week.");
    ASSERT_TRUE(cards[0].presentation && cards[0].presentation->chart);
    EXPECT_EQ(cards[0].presentation->chart->style, InsightChart::Style::threeWeeks);
    EXPECT_TRUE(cards[0].presentation->isWellFormed());

    // Against 6% the same week is up 9 points, or 2.5 times, and is not told; against 4% it is up
    // 11 points, or 3.75 times, and is. The baseline also needs 21 days with data: 20 are too few.
    EXPECT_TRUE(RefundSpikeDetector().detect(refundWeek(0.06)).isEmpty());
    EXPECT_TRUE(RefundSpikeDetector().detect(refundWeek(0.04, 20)).isEmpty());
    EXPECT_EQ(RefundSpikeDetector().detect(refundWeek(0.04, 21)).size(), 1);
    // The erased days had no refunds, so the rate would even rise, to 3 of 14. The card goes all
    // the same, because five days stand in for the week.
    InsightReviewInput sparse = refundWeek(0.04);
    sparse.daily.erase("2025-03-05");
    sparse.daily.erase("2025-03-06");
    EXPECT_TRUE(RefundSpikeDetector().detect(sparse).isEmpty());
    // The age counts from the first day of the week: Mar 31 is 30 days after Mar 1 and still told,
    // Apr 1 is not.
    InsightReviewInput late = refundWeek(0.04);
    late.today = "2025-03-31";
    EXPECT_EQ(RefundSpikeDetector().detect(late).size(), 1);
    late.today = "2025-04-01";
    EXPECT_TRUE(RefundSpikeDetector().detect(late).isEmpty());
    EXPECT_TRUE(RefundSpikeDetector().detect(inputFor("2025-03-10")).isEmpty());
}

namespace {

// Ten dollars of sales a day keeping 70% until `day`, then twenty a day keeping `keptAfter`.
InsightReviewInput commission(const QString& day, double keptAfter, const QString& today = "2025-04-30") {
    InsightReviewInput input = inputFor(today);
    // ISO dates sort as text in date order, so `d < day` splits the days correctly. Sales double
    // on the day of the change, which means a card has to come from the share kept and not from
    // the dollar amounts.
    for (const QString& d : DayMath::days("2025-01-01", "2025-04-28"))
        input.daily[d] = d < day ? dayMetrics({{"sales", 10}, {"proceeds", 7}})
                                 : dayMetrics({{"sales", 20}, {"proceeds", 20 * keptAfter}});
    return input;
}

}  // namespace

TEST(CommissionRateDetector, TheShareKeptChanged) {
    const auto cards = CommissionRateDetector().detect(commission("2025-03-10", 0.85));
    ASSERT_EQ(cards.size(), 1);
    const Insight& card = cards[0];
    EXPECT_EQ(card.title, "Revenue share increased");
    EXPECT_EQ(card.severity, Insight::Severity::celebration);
    EXPECT_EQ(card.day, "2025-03-10");
    // Mar 10 to Apr 28 is 50 days with both ends counted. At $20 a day and 15 points more kept,
    // that is 50 × 20 × 0.15 = $150.00.
    EXPECT_TRUE(
        card.detail.startsWith("You kept about 70% of sales before Mar 10, 2025 and about 85% since. That is "
                               "$150.00 more on everything sold since then."))
        << card.detail.toStdString();
    ASSERT_TRUE(card.presentation && card.presentation->chart);
    ASSERT_EQ(card.presentation->chart->points.size(), 2);
    EXPECT_EQ(card.presentation->chart->points[0].label, "Through Mar 9");
    EXPECT_EQ(card.presentation->chart->points[1].label, "From Mar 10");
    EXPECT_TRUE(card.presentation->isWellFormed());

    const auto dropped = CommissionRateDetector().detect(commission("2025-03-10", 0.55));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped[0].title, "Revenue share dropped");
    EXPECT_TRUE(CommissionRateDetector().detect(commission("2025-03-10", 0.77)).isEmpty());  // 7 points
    EXPECT_TRUE(
        CommissionRateDetector().detect(commission("2025-04-20", 0.85)).isEmpty());  // under two weeks after
    // Jun 8 is 90 days after the change and Jun 9 is 91. The age counts from the day of the
    // change, not from the last day with data, which is Apr 28 in both.
    EXPECT_EQ(CommissionRateDetector().detect(commission("2025-03-10", 0.85, "2025-06-08")).size(), 1);
    EXPECT_TRUE(CommissionRateDetector().detect(commission("2025-03-10", 0.85, "2025-06-09")).isEmpty());
    EXPECT_TRUE(CommissionRateDetector().detect(inputFor("2025-04-30")).isEmpty());
}
