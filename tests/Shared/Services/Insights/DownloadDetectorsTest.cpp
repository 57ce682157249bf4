// The download detectors: drops, record days and months, weekly growth and milestones.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <cmath>
#include <limits>

#include "Catalog/ReportSpec.h"
#include "Services/Insights/AppStoreLaunchDetector.h"
#include "Services/Insights/BestDownloadDayDetector.h"
#include "Services/Insights/BestDownloadMonthDetector.h"
#include "Services/Insights/DownloadGrowthDetector.h"
#include "Services/Insights/DownloadMilestoneDetector.h"
#include "Services/Insights/DownloadsDropDetector.h"
#include "Services/Insights/FirstCountryDownloadDetector.h"
#include "Services/Insights/InsightReview.h"
#include "Services/Insights/MetricReportNames.h"
#include "platform/DayMath.h"
#include "support/BreakdownBuilders.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DetectorInputs.h"

using namespace orv;
using namespace orvtest;

namespace {

void downloads(InsightReviewInput& input, const QString& first, int count, double firstTime,
               double redownloads) {
    // Assigning the day drops whatever was set on it before, such as pending reports, so tests
    // change single days only after this call.
    for (int k = 0; k < count; ++k)
        input.daily[dayPlus(first, k)] =
            dayMetrics({{"firstTimeDownloads", firstTime}, {"redownloads", redownloads}});
}

QString downloadsReport() {
    // Pending reports are listed by name. Taking the name from the catalogue keeps these tests in
    // step with the lookup by metric key.
    return ReportSpec::reportNameByMetricKey().value("redownloads");
}

// Joins the cards in list order, so two results are equal only if both the cards and their order
// are.
QByteArray jsonOf(const QList<Insight>& insights) {
    QByteArray out;
    for (const Insight& insight : insights)
        out += QJsonDocument(insight.toJson()).toJson(QJsonDocument::Compact);
    return out;
}

// 84 days of 70 + 30, then 7 days of 28 + 12 from 2025-03-26.
const QString kDropStart = "2025-03-26";
// The total falls from 100 to 40 a day. Jan 1 plus 84 days is Mar 26, so the history ends on Mar
// 25 and the drop runs to Apr 1.
InsightReviewInput droppingDownloads(const QString& today) {
    InsightReviewInput input = inputFor(today);
    downloads(input, "2025-01-01", 84, 70, 30);
    downloads(input, kDropStart, 7, 28, 12);
    return input;
}

}  // namespace

TEST(DownloadsDropDetector, ReportsADropThatBeganWithinSixtyDays) {
    const DownloadsDropDetector detector;
    // The age counts from the first day of the drop: 60 days after Mar 26 is still told, 61 is
    // not.
    EXPECT_TRUE(detector.detect(droppingDownloads(dayPlus(kDropStart, 61))).isEmpty());
    const auto insights = detector.detect(droppingDownloads(dayPlus(kDropStart, 60)));
    ASSERT_EQ(insights.size(), 1);
    const Insight& card = insights[0];
    EXPECT_EQ(card.rawKind, "downloadsDropped");
    EXPECT_EQ(card.severity, Insight::Severity::problem);
    // The card is dated by the start of the drop, although it takes the whole week to Apr 1 to
    // show it.
    EXPECT_EQ(card.day, kDropStart);
    EXPECT_EQ(card.title, "Downloads dropped");
    EXPECT_EQ(
        card.detail,
        "From Mar 26 – Apr 1, 2025, Demo got about 40 downloads a day, down 60% from about 100 a day in the "
        "four weeks ending Mar 25, 2025. First-time downloads went from about 70 to 28 a day and redownloads "
        "went from about 30 to 12 a day. Check what changed around Mar 26, 2025, such as a release, a price "
        "change or a campaign that ended. The chart shows 30 calendar days ending on Apr 1, 2025.");
    ASSERT_TRUE(card.presentation);
    EXPECT_EQ(card.presentation->summary, "Downloads dropped 60%.");
    // A card has either the trend or the two-bar chart. Here the trend took the chart's place, and
    // the last sentence of the detail describes that trend.
    EXPECT_FALSE(card.presentation->chart);
    ASSERT_TRUE(card.presentation->recordTrend);
    EXPECT_EQ(card.presentation->recordTrend->trafficSource, InsightRecordTrend::TrafficSource::downloads);
    // In a drop card this field carries the level the drop is measured against, 100 a day, and not
    // a record.
    EXPECT_EQ(card.presentation->recordTrend->previousBest, 100);
    EXPECT_EQ(card.createdAt, kNow);
}

TEST(DownloadsDropDetector, WithoutTrendDaysTheComparisonChartStays) {
    InsightReviewInput input = droppingDownloads(dayPlus(kDropStart, 30));
    // The flag picks the pass: false reads total downloads, true reads first-time downloads alone.
    // The readings and the card must be given the same flag, or the text would describe other
    // numbers than the episode.
    const auto episodes = DownloadsDropDetector::episodes(DownloadsDropDetector::readings(input, false));
    ASSERT_EQ(episodes.size(), 1);
    const auto card = DownloadsDropDetector::insight(
        episodes[0], DownloadsDropDetector::readings(input, false), input, false);
    ASSERT_TRUE(card.presentation && card.presentation->chart);
    const InsightChart& chart = *card.presentation->chart;
    EXPECT_EQ(chart.title, "Total downloads per day");
    EXPECT_EQ(chart.unit, InsightChart::Unit::decimal);
    ASSERT_EQ(chart.points.size(), 2);
    // The first bar covers the 28 reference days that end right before the drop, the second the 7
    // days of the drop.
    EXPECT_EQ(chart.points[0].label, QString("Feb 26") + QChar(0x2013) + "Mar 25");
    EXPECT_EQ(chart.points[1].label, QString("Mar 26") + QChar(0x2013) + "Apr 1");
    EXPECT_EQ(chart.caption, "Change began Mar 26, 2025. Includes redownloads.");
}

TEST(DownloadsDropDetector, FirstTimePassNeedsSalesReportDaysAndYieldsToTheAnalyticsPass) {
    const DownloadsDropDetector detector;
    // Sales-report first-time downloads on every day: both passes find the drop, one card is kept.
    InsightReviewInput both = droppingDownloads(dayPlus(kDropStart, 20));
    // The set names the metrics whose value came from the sales report. Marking each day lets the
    // first-time pass see the full history too.
    for (auto& [day, metrics] : both.daily) metrics.salesReportMetrics = QSet<QString>{"firstTimeDownloads"};
    ASSERT_EQ(detector.detect(both).size(), 1);
    EXPECT_EQ(detector.detect(both)[0].title, "Downloads dropped");

    // Redownloads still pending everywhere: only the first-time pass can tell.
    InsightReviewInput firstOnly = both;
    // The report with the redownloads is now pending on each day, so a total cannot be formed and
    // the first pass has nothing to read. First-time downloads stay readable through their
    // sales-report mark, on all 84 + 7 = 91 days.
    for (auto& [day, metrics] : firstOnly.daily) metrics.pendingReports = QStringList{downloadsReport()};
    EXPECT_TRUE(DownloadsDropDetector::readings(firstOnly, false).empty());
    EXPECT_EQ(DownloadsDropDetector::readings(firstOnly, true).size(), 91);
    const auto cards = detector.detect(firstOnly);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].title, "First-time downloads dropped");
    ASSERT_TRUE(cards[0].presentation);
    EXPECT_EQ(cards[0].presentation->summary, "First-time downloads dropped 60%.");
    EXPECT_TRUE(
        cards[0].detail.contains("Demo got about 28 first-time downloads a day, down 60% from about 70"));
    // Redownloads are unknown in this pass, so the text must not mention them, not even as 0.
    EXPECT_FALSE(cards[0].detail.contains("redownloads"));

    // The same days known from analytics alone: the first-time pass reports nothing.
    InsightReviewInput analyticsOnly = firstOnly;
    // Without the mark the pending report leaves first-time downloads unsettled as well, and both
    // passes come out empty.
    for (auto& [day, metrics] : analyticsOnly.daily) metrics.salesReportMetrics.reset();
    EXPECT_TRUE(detector.detect(analyticsOnly).isEmpty());
}

TEST(DownloadsDropDetector, ReadingsLeaveOutUnsettledAndBadDays) {
    InsightReviewInput input = inputFor("2025-01-10");
    downloads(input, "2025-01-01", 10, 5, 1);
    // A pending report takes the day from both passes, as do a day without report data and a
    // first-time value that is not finite.
    input.daily["2025-01-02"].pendingReports = QStringList{downloadsReport()};
    input.daily["2025-01-03"].hasReportData = false;
    // A bad redownload value harms only the total. The first-time pass does not use it and keeps
    // the day.
    input.daily["2025-01-04"].redownloads = std::numeric_limits<double>::quiet_NaN();
    input.daily["2025-01-05"].firstTimeDownloads = std::numeric_limits<double>::infinity();
    input.daily["2025-01-06"].pendingReports = QStringList{downloadsReport()};
    // The same pending report as on Jan 2, but the sales report supplies the first-time downloads,
    // so only the total is lost.
    input.daily["2025-01-06"].salesReportMetrics = QSet<QString>{"firstTimeDownloads"};
    const auto analytics = DownloadsDropDetector::readings(input, false);
    const auto firstTime = DownloadsDropDetector::readings(input, true);
    // Today and later never count.
    EXPECT_EQ(analytics.size(), 4);  // 01, 07, 08, 09
    EXPECT_FALSE(analytics.contains("2025-01-06"));
    EXPECT_EQ(firstTime.size(), 6);  // 01, 04, 06 (from sales), 07, 08, 09
    // The day was given 1 redownload, yet the reading has 0: the first-time pass leaves
    // redownloads out and does not pass on an unsettled value.
    EXPECT_EQ(firstTime.at("2025-01-06"), (DownloadsDropDetector::Reading{5, 0}));
}

TEST(DownloadsDropDetector, AmountsChangesAndMainLoss) {
    // Amounts have at most one decimal, and a zero decimal is dropped: 99.96 becomes 100 and 7.04
    // becomes 7. The large 1234.5 is rounded to a whole number with a thousands comma. Negative
    // amounts and NaN read as 0.
    const std::pair<double, const char*> amounts[] = {
        {99.96, "100"}, {12.5, "12.5"},      {7.04, "7"},       {0, "0"},
        {-3, "0"},      {std::nan(""), "0"}, {1234.5, "1,235"},
    };
    for (const auto& [value, text] : amounts)
        EXPECT_EQ(DownloadsDropDetector::amountText(value), text) << value;
    // Both amounts round to 7, and "went from about 7 to 7" would make no sense, so equal texts
    // are worded as no change.
    EXPECT_EQ(DownloadsDropDetector::changeText(7.04, 6.96), "held at about 7 a day");
    EXPECT_EQ(DownloadsDropDetector::changeText(20, 12.5), "went from about 20 to 12.5 a day");

    using L = DownloadsDropDetector::Loss;
    const struct {
        // The order is first-time before and after, then redownloads before and after. In the
        // second case the total falls from 100 to 60, and the whole loss of 40 is first-time. The
        // third has the same loss of 40, but redownloads are too small a part for the split to
        // mean anything.
        DownloadsDropDetector::Averages averages;
        L loss;
    } cases[] = {
        {{70, 28, 30, 12}, L::neither},    // fell in proportion
        {{70, 30, 30, 30}, L::firstTime},  // all first-time, redownloads 30 % of the volume
        {{90, 50, 10, 10}, L::neither},    // redownloads only 10 % of the volume
        {{50, 50, 50, 10}, L::redownloads}, {{50, 60, 50, 50}, L::neither},  // nothing lost
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadsDropDetector::mainLoss(c.averages), c.loss);
}

TEST(MetricDetectors, EmptyAndOddInputsGiveNothingAndTheSameJsonTwice) {
    for (const InsightDetector* detector : InsightReview::allDetectors()) {
        // typeid of the dereferenced pointer gives the detector's real type, so a failure tells
        // which one it was.
        EXPECT_TRUE(detector->detect(inputFor("2025-06-01")).isEmpty()) << typeid(*detector).name();

        // The odd days lie in the 84 days before the drop, so detectors meet them in their
        // reference period. They hold a NaN, two negative values and a gap.
        InsightReviewInput odd = droppingDownloads(dayPlus(kDropStart, 20));
        odd.daily["2025-02-03"].firstTimeDownloads = std::numeric_limits<double>::quiet_NaN();
        odd.daily["2025-02-04"].redownloads = -50;
        odd.daily["2025-02-05"].uniqueImpressions = -1;
        odd.daily.erase("2025-02-06");
        const auto once = detector->detect(odd);
        // What a detector finds here is left open; it must only find the same thing twice, bad
        // values or not.
        EXPECT_EQ(jsonOf(once), jsonOf(detector->detect(odd))) << typeid(*detector).name();
    }
}

TEST(BestDownloadDayDetector, RecordsNeedTenPercentOverEightMonths) {
    for (const double record : {109.0, 110.0}) {
        InsightReviewInput input = inputFor("2025-02-20");
        // 254 days from Jun 1 end on Feb 9, which covers the eight months before the record
        // without a gap.
        downloads(input, "2024-06-01", 254, 100, 0);  // through 2025-02-09
        downloads(input, "2025-02-10", 1, record, 0);
        // These nine low days reach Feb 19, the day before today, so the record stands alone and
        // its run is a single day.
        downloads(input, "2025-02-11", 9, 50, 0);
        const auto insights = BestDownloadDayDetector().detect(input);
        // The best before is 100, so a record needs at least 110. 109 is the highest day too, but
        // not by enough.
        if (record < 110) {
            EXPECT_TRUE(insights.isEmpty());
            continue;
        }
        ASSERT_EQ(insights.size(), 1);
        const Insight& card = insights[0];
        EXPECT_EQ(card.day, "2025-02-10");
        EXPECT_EQ(card.title, "Your best download day in eight months");
        // All earlier days are level at 100. The text names the latest of them, Feb 9, as the
        // previous best.
        EXPECT_EQ(card.detail,
                  "You got 110 downloads on Feb 10, 2025, including redownloads. Your previous best was 100, "
                  "on Feb 9, "
                  "2025.");
        EXPECT_EQ(card.recordRun, (DayMath::DateSpan{"2025-02-10", "2025-02-10"}));
        ASSERT_TRUE(card.presentation->recordTrend);
        EXPECT_FALSE(card.presentation->chart);
    }
}

TEST(BestDownloadDayDetector, RunsGrowAndCloseAfterTwoNonRecordDays) {
    DailyMetricsByDay daily;
    const auto put = [&](const QString& day, double value) {
        daily[day] = dayMetrics({{"firstTimeDownloads", value}});
    };
    // Jun 10 is exactly eight months before Feb 10, so the first candidate has a full look-back
    // with no day to spare.
    for (const QString& day : DayMath::days("2024-06-10", "2025-02-09")) put(day, 100);
    // record, non-record, record, non-record, unreported, non-record: one run that closes.
    put("2025-02-10", 110);
    put("2025-02-11", 105);
    // 120 is measured against the 100 from before the run. Against the 110 of Feb 10 it would need
    // 121 and miss, so a run's own days do not raise the bar for the days that extend it.
    put("2025-02-12", 120);
    put("2025-02-13", 90);
    put("2025-02-15", 90);
    put("2025-02-16", 130);  // higher still, but the unreported day is inside its window
    const auto runs =
        BestDownloadDayDetector::runs(daily, "2025-03-01", &BestDownloadDayDetector::totalDownloads);
    ASSERT_EQ(runs.size(), 1);
    // The run ends on its last record day, Feb 12. The days that close it are not part of it, and
    // the previous best is the one from before the run began.
    EXPECT_EQ(runs[0], (BestDownloadDayDetector::Run{"2025-02-10", "2025-02-12", 120, 100, "2025-02-09", 2}));
    const Insight card = BestDownloadDayDetector::insight(runs[0], daily, kNow);
    // The run began before its best day, so the text adds where the streak started.
    EXPECT_TRUE(card.detail.endsWith(" It topped a streak of record days that began Feb 10."));

    // The look-back follows month lengths: 2025-10-31 looks back to 2025-02-28.
    for (const QString& first : {QString("2025-02-28"), QString("2025-03-01")}) {
        DailyMetricsByDay history;
        for (const QString& day : DayMath::days(first, "2025-10-30"))
            history[day] = dayMetrics({{"firstTimeDownloads", 10}});
        // 50 is far above 110% of 10, so only the look-back can decide. Eight months before Oct 31
        // there is no Feb 31, which makes Feb 28 the first day needed; a history from Mar 1 is one
        // day short.
        history["2025-10-31"] = dayMetrics({{"firstTimeDownloads", 50}});
        EXPECT_EQ(
            BestDownloadDayDetector::runs(history, "2025-11-01", &BestDownloadDayDetector::totalDownloads)
                .size(),
            first == "2025-02-28" ? 1 : 0);
    }
}

namespace {

// Whole months from 2024-02, each month's downloads on its first day.
InsightReviewInput monthlyDownloads(const QList<double>& months, const QString& today) {
    // Every day of a month is reported, most with 0. Leaving the zeros out would make the months
    // incomplete instead of quiet.
    InsightReviewInput input = inputFor(today);
    input.hasCompleteDownloadHistory = true;
    QString month = "2024-02-01";
    for (const double total : months) {
        for (const QString& day : DayMath::days(month, DayMath::lastDayOfMonth(month)))
            input.daily[day] = dayMetrics({{"firstTimeDownloads", day == month ? total : 0}});
        // Adding a month to the first of a month gives the first of the next, which the test for
        // `day == month` relies on.
        month = DayMath::addingMonths(1, month);
    }
    return input;
}

}  // namespace

TEST(BestDownloadMonthDetector, FivePercentOverTheBestAfterThreeMonths) {
    // The best month before is 1,000, so 5% more is 1,050, and 1,049 misses it by one download.
    EXPECT_TRUE(
        BestDownloadMonthDetector().detect(monthlyDownloads({1000, 900, 900, 1049}, "2024-06-15")).isEmpty());
    // The fourth month of a stretch is the first that can be a record.
    EXPECT_TRUE(
        BestDownloadMonthDetector().detect(monthlyDownloads({1000, 900, 1200}, "2024-05-15")).isEmpty());
    const auto insights =
        BestDownloadMonthDetector().detect(monthlyDownloads({1000, 900, 900, 1050}, "2024-06-15"));
    ASSERT_EQ(insights.size(), 1);
    // A month is dated by its last day, and its age counts from there: Jul 1 is 31 days after May
    // 31.
    EXPECT_EQ(insights[0].day, "2024-05-31");
    EXPECT_EQ(insights[0].title, "Your best month ever!");
    EXPECT_EQ(insights[0].detail,
              "You got 1,050 downloads in May 2024, including redownloads. Your previous best was 1,000, in "
              "February "
              "2024.");
    // Told for 30 days after the month ends.
    EXPECT_TRUE(
        BestDownloadMonthDetector().detect(monthlyDownloads({1000, 900, 900, 1050}, "2024-07-01")).isEmpty());

    // Sales-report days in the month ask 10 %: 1,050 is not enough, 1,100 is.
    for (const double total : {1050.0, 1100.0}) {
        InsightReviewInput input = monthlyDownloads({1000, 900, 900, total}, "2024-06-15");
        // One day from the sales report is enough to put all of May under the stricter limit.
        input.daily["2024-05-02"].salesReportMetrics = QSet<QString>{"firstTimeDownloads"};
        const auto records = BestDownloadMonthDetector::monthlyRecords(
            input.daily, input.today, &BestDownloadDayDetector::totalDownloads, QString("firstTimeDownloads"),
            0, 0.05);
        EXPECT_EQ(records.size(), total == 1100 ? 1 : 0);
    }
    // A history from 2024-01-01 or earlier names the month it compares since.
    InsightReviewInput early = monthlyDownloads({1000, 900, 900, 1050}, "2024-06-15");
    // A single day on Jan 1 moves the start of the history without making January a complete
    // month. The record itself stays the same; only its claim shrinks from "ever" to "on record".
    early.daily["2024-01-01"] = dayMetrics({{"firstTimeDownloads", 0}});
    const auto records = BestDownloadMonthDetector::monthlyRecords(
        early.daily, early.today, &BestDownloadDayDetector::totalDownloads, std::nullopt, 0, 0);
    ASSERT_EQ(records.size(), 1);
    EXPECT_FALSE(records[0].isLifetime);
    EXPECT_EQ(BestDownloadMonthDetector::insight(records[0], kNow).title, "Your best month on record");
}

namespace {

// Weeks from Monday 2025-01-06, each week's downloads on its Monday.
InsightReviewInput weeklyDownloads(const QList<double>& weeks, const QString& today) {
    // Each day is reported, with 0 from Tuesday to Sunday, because a missing day would make its
    // week incomplete. Jan 6 is a Monday, so w * 7 + d runs through Monday-to-Sunday weeks.
    InsightReviewInput input = inputFor(today);
    for (qsizetype w = 0; w < weeks.size(); ++w)
        for (int d = 0; d < 7; ++d)
            input.daily[dayPlus("2025-01-06", w * 7 + d)] =
                dayMetrics({{"firstTimeDownloads", d == 0 ? weeks[w] : 0}, {"redownloads", 0}});
    return input;
}

QString mondayAfter(qsizetype weeks) {
    // With this day as today, exactly `weeks` weeks are complete: mondayAfter(5) is Feb 10, and
    // the fifth week ended the day before.
    return dayPlus("2025-01-06", weeks * 7);
}

}  // namespace

TEST(DownloadGrowthDetector, StreaksOfFourGrowingWeeks) {
    // Four growing weeks need five totals, as the first is only the base, hence five points. In
    // the second case the repeated 110 breaks the growth, so the streak starts over from the week
    // of Jan 20: (150 - 110) / 110 is 36.4%. From 0 no percentage can be formed and it is left
    // out. In the last case 112.3 is shown as 112, but the 12.3% comes from the unrounded total.
    const struct {
        QList<double> weeks;
        QString detail;
        qsizetype points;
    } cases[] = {
        {{100, 110, 120, 130, 140},
         "Weekly total downloads grew from 100 in the week of Jan 6 to 140 in the week of Feb 3, up 40% "
         "overall. "
         "Includes first-time downloads and redownloads.",
         5},
        {{100, 110, 110, 120, 130, 140, 150},
         "Weekly total downloads grew from 110 in the week of Jan 20 to 150 in the week of Feb 17, up 36.4% "
         "overall. "
         "Includes first-time downloads and redownloads.",
         5},
        {{0, 5, 6, 7, 8},
         "Weekly total downloads grew from 0 in the week of Jan 6 to 8 in the week of Feb 3. Includes "
         "first-time "
         "downloads and redownloads.",
         5},
        {{100, 101, 102, 103, 112.3},
         "Weekly total downloads grew from 100 in the week of Jan 6 to 112 in the week of Feb 3, up 12.3% "
         "overall. "
         "Includes first-time downloads and redownloads.",
         5},
    };
    for (const auto& c : cases) {
        const auto insights =
            DownloadGrowthDetector().detect(weeklyDownloads(c.weeks, mondayAfter(c.weeks.size())));
        ASSERT_EQ(insights.size(), 1) << c.detail.toStdString();
        EXPECT_EQ(insights[0].title, "Downloads grew for 4 straight weeks");
        EXPECT_EQ(insights[0].detail, c.detail);
        ASSERT_TRUE(insights[0].presentation && insights[0].presentation->chart);
        EXPECT_EQ(insights[0].presentation->chart->points.size(), c.points);
        // The card is dated by the Sunday that ends the last complete week.
        EXPECT_EQ(insights[0].day, dayPlus(mondayAfter(c.weeks.size()), -1));
    }
    // Today a Wednesday: the current week does not count yet.
    EXPECT_TRUE(DownloadGrowthDetector()
                    .detect(weeklyDownloads({100, 110, 120, 130, 140}, dayPlus(mondayAfter(4), 2)))
                    .isEmpty());
    // A missing day breaks the streak.
    InsightReviewInput gap = weeklyDownloads({100, 110, 120, 130, 140}, mondayAfter(5));
    // This removes the Thursday of the third week, Jan 23. The weeks on either side are then too
    // few to form a streak of four.
    gap.daily.erase(dayPlus(mondayAfter(2), 3));
    EXPECT_TRUE(DownloadGrowthDetector().detect(gap).isEmpty());

    // Each new week of the streak is a card of its own, with the streak's first week as subject.
    QList<double> long30;
    // 31 totals from 100 to 130, each one above the last, make 30 growing weeks in a row.
    for (int w = 0; w < 31; ++w) long30.append(100 + w);
    const auto streak = DownloadGrowthDetector().detect(weeklyDownloads(long30, mondayAfter(31)));
    ASSERT_EQ(streak.size(), 1);
    // The subject is the first week that grew, Jan 13, and not the base week of Jan 6.
    EXPECT_EQ(streak[0].subject, "2025-01-13");
    ASSERT_TRUE(streak[0].presentation && streak[0].presentation->chart);
    // The streak has more weeks than the chart shows: it keeps the latest 26, and the caption says
    // so.
    EXPECT_EQ(streak[0].presentation->chart->points.size(), 26);
    EXPECT_EQ(streak[0].presentation->chart->caption,
              QString("Complete Monday\u2013Sunday weeks; latest 26 shown."));
    long30.append(200);
    const auto next = DownloadGrowthDetector().detect(weeklyDownloads(long30, mondayAfter(32)));
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next[0].subject, streak[0].subject);
    // The subject stays while the streak goes on, so the id has to include something that changes
    // with the week. Otherwise the new card could not be told from the last one.
    EXPECT_NE(next[0].id(), streak[0].id());
}

TEST(DownloadMilestoneDetector, CrossingsLabelsAndTheMonthCounted) {
    InsightReviewInput input = inputFor("2025-01-20");
    input.hasCompleteDownloadHistory = true;
    // The running totals are 60, 99, 100, 900 and 6,000. A milestone counts on the day the total
    // reaches it, so exactly 100 on Jan 3 is enough.
    downloads(input, "2025-01-01", 1, 60, 0);
    downloads(input, "2025-01-02", 1, 39, 0);
    downloads(input, "2025-01-03", 1, 1, 0);
    downloads(input, "2025-01-04", 1, 800, 0);
    downloads(input, "2025-01-05", 1, 5100, 0);  // 900 to 6,000: one crossing
    const auto crossings = DownloadMilestoneDetector::crossings(input.daily);
    // The jump to 6,000 passes more than one milestone, but a day records only the highest, 5,000,
    // along with the total it reached.
    ASSERT_EQ(crossings.size(), 2);
    EXPECT_EQ(crossings[0], (DownloadMilestoneDetector::Crossing{100, "2025-01-03", 100}));
    EXPECT_EQ(crossings[1], (DownloadMilestoneDetector::Crossing{5000, "2025-01-05", 6000}));
    const auto insights = DownloadMilestoneDetector().detect(input);
    // The 100 of Jan 3 is recent enough as well, yet only the latest crossing gets a card.
    ASSERT_EQ(insights.size(), 1);
    EXPECT_EQ(insights[0].title, "You passed 5,000 downloads");
    EXPECT_EQ(insights[0].subject, "5000");
    EXPECT_EQ(insights[0].detail,
              "Your app has had 6,000 downloads since January 2025, including redownloads. Congratulations!");
    EXPECT_EQ(DownloadMilestoneDetector().downloadMilestoneHighWatermark(input), 5000);

    // The 5,000 of Jan 5 is told for 30 days; on the 31st only the high watermark keeps it.
    const std::pair<const char*, bool> told[] = {{"2025-02-04", true}, {"2025-02-05", false}};
    for (const auto& [today, found] : told) {
        InsightReviewInput later = input;
        later.today = today;
        EXPECT_EQ(DownloadMilestoneDetector().detect(later).size(), found ? 1 : 0) << today;
        EXPECT_EQ(DownloadMilestoneDetector().downloadMilestoneHighWatermark(later), 5000) << today;
    }

    // Without the complete history the sum is not the app's real total, so no milestone can be
    // claimed from it.
    input.hasCompleteDownloadHistory = false;
    EXPECT_TRUE(DownloadMilestoneDetector().detect(input).isEmpty());

    // A total is rounded down to the milestone it has reached: 999,999 still counts as 500,000,
    // and 3.2 million as 3 million.
    const std::pair<double, const char*> labels[] = {
        {999999, "500,000"},      {1000000, "1 million"}, {1499999, "1 million"},
        {1500000, "1.5 million"}, {3200000, "3 million"},
    };
    for (const auto& [total, label] : labels)
        EXPECT_EQ(DownloadMilestoneDetector::milestoneLabel(DownloadMilestoneDetector::milestone(total)),
                  label);
}

TEST(AppStoreLaunchDetector, FirstVersionsAndTheFourteenDays) {
    // Surrounding blanks and a v in either case are ignored, and the parts are compared as
    // numbers, so 01.0 and 1.00 are both 1.0. Two or three parts are accepted: a bare 1, a fourth
    // part, an empty part or a letter is not.
    const std::pair<const char*, bool> versions[] = {
        {" v1.0 ", true}, {"V1.00", true},    {"1.0.0", true}, {"01.0", true}, {"1", false},
        {"1.0.1", false}, {"1.0.0.0", false}, {"1.0b", false}, {"2.0", false}, {"1..0", false},
    };
    for (const auto& [version, first] : versions)
        EXPECT_EQ(AppStoreLaunchDetector::isFirstVersion(version), first) << version;

    InsightReviewInput input = inputFor("2025-03-15");
    // The launch time is 13 days and 13 hours before this moment, while today is 14 calendar days
    // after Mar 1, the last day on which the launch is told.
    input.now = QDateTime(QDate(2025, 3, 15), QTime(12, 0), Qt::UTC);
    input.appStoreListing =
        AppStoreListing{"1.0", QDateTime(QDate(2025, 3, 1), QTime(23, 0), Qt::UTC), "IOS"};
    const auto launched = AppStoreLaunchDetector::evaluate(input);
    ASSERT_EQ(launched.insights.size(), 1);
    EXPECT_EQ(launched.insights[0].day, "2025-03-01");
    EXPECT_EQ(launched.insights[0].subject, "platform:IOS");
    EXPECT_EQ(
        launched.insights[0].detail,
        "Demo 1.0 is available on the App Store for iPhone and iPad. Congratulations on shipping your app!");
    // Only `today` moves on and `now` stays, so it is the calendar day that ends the fourteen
    // days.
    input.today = "2025-03-16";
    const auto settled = AppStoreLaunchDetector::evaluate(input);
    EXPECT_TRUE(settled.insights.isEmpty());
    // A platform whose time is over comes back as settled instead of giving a card, so the two
    // outcomes can be told apart.
    EXPECT_EQ(settled.settledPlatforms, QStringList{"IOS"});
}

TEST(FirstCountryDownloadDetector, ArrivalsFromTheNinetiethRecordedDay) {
    std::map<QString, std::map<QString, double>> byDay;
    // US is there from the first day, so it counts as the first country but is never an arrival.
    // Positions start at 0, which makes offset 90 the first that can be told.
    for (int k = 0; k < 95; ++k) byDay[dayPlus("2024-03-05", k)] = {{"US", 5}};
    byDay[dayPlus("2024-03-05", 89)]["DE"] = 2;  // position 89: counted, never told
    byDay[dayPlus("2024-03-05", 90)]["nl"] = 1;  // lower case is accepted
    byDay[dayPlus("2024-03-05", 90)]["FR"] = 3;
    byDay[dayPlus("2024-03-05", 91)]["ZZ"] = 9;   // no region
    byDay[dayPlus("2024-03-05", 91)]["GBR"] = 9;  // not two characters
    byDay[dayPlus("2024-03-05", 92)]["IT"] = 0;   // no downloads
    auto arrivals = FirstCountryDownloadDetector::arrivals(byDay);
    ASSERT_EQ(arrivals.size(), 2);
    EXPECT_EQ(arrivals[0].code, "FR");
    // US and DE came before, so FR is the third country. DE has a number although it had no card;
    // leaving it out would make each later number too low.
    EXPECT_EQ(arrivals[0].countryNumber, 3);
    EXPECT_EQ(arrivals[1].code, "nl");
    EXPECT_EQ(arrivals[1].countryNumber, 4);
    EXPECT_TRUE(arrivals[1].isLifetime);

    // A one-day gap ends the lifetime history.
    auto gapped = byDay;
    gapped.erase(dayPlus("2024-03-05", 50));
    // The day added in front makes up for the one removed: offset 90 still has 90 recorded days
    // before it, so the arrivals remain and only the gap changes the result.
    gapped[dayPlus("2024-03-05", -1)] = {{"US", 5}};
    const auto gappedArrivals = FirstCountryDownloadDetector::arrivals(gapped);
    ASSERT_FALSE(gappedArrivals.isEmpty());
    EXPECT_FALSE(gappedArrivals[0].isLifetime);

    // The lower-case code still finds its country name. The name comes with its article, which is
    // capitalised where it begins the summary's second sentence.
    const Insight lifetime = FirstCountryDownloadDetector::insight(arrivals[1], "Demo", kNow);
    EXPECT_EQ(lifetime.title, "Your first download from the Netherlands!");
    EXPECT_EQ(lifetime.detail, "Demo got its first download from the Netherlands on Jun 3, 2024.");
    ASSERT_TRUE(lifetime.presentation);
    EXPECT_EQ(lifetime.presentation->summary,
              "A new country for Demo! The Netherlands is the 4th country where people have downloaded it.");
    EXPECT_EQ(lifetime.presentation->countryNumber, 4);
    // These are changes to the test's own list. They bring out the other wording: the number of
    // downloads, and the month in which the history begins, because earlier downloads cannot be
    // ruled out.
    arrivals[0].isLifetime = false;
    arrivals[0].downloads = 1234;
    const Insight since = FirstCountryDownloadDetector::insight(arrivals[0], "Demo", kNow);
    EXPECT_EQ(
        since.detail,
        "Demo got its first 1,234 downloads from France on Jun 3, 2024. Orvenna\u2019s download history for "
        "Demo begins in March 2024.");

    // Through the detector: a complete history, the breakdown of first-time downloads, 30 days.
    BreakdownBuilder file;
    // The same days go in as a breakdown by territory, including the codes and zeros that must be
    // passed over, so the detector has to filter them as arrivals() does.
    for (const auto& [day, codes] : byDay)
        for (const auto& [code, value] : codes) file.set(day, "firstTimeDownloads", "territory", code, value);
    // Offset 120 is 30 days after the arrivals at offset 90, the last day they are told; at 121
    // they are gone.
    InsightReviewInput input = inputFor(dayPlus("2024-03-05", 120));
    input.breakdowns[firstTimeDownloadsReportName().value()] = file.file;
    // With an incomplete history a country might have had downloads before, so the detector stays
    // silent until the flag is set.
    EXPECT_TRUE(FirstCountryDownloadDetector().detect(input).isEmpty());
    input.hasCompleteDownloadHistory = true;
    EXPECT_EQ(FirstCountryDownloadDetector().detect(input).size(), 2);
    input.today = dayPlus("2024-03-05", 121);
    EXPECT_TRUE(FirstCountryDownloadDetector().detect(input).isEmpty());
}
