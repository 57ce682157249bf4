// The tap-through detector: source totals, the mix and within split, outcomes, spacing and the cards.
#include <gtest/gtest.h>

#include "Services/Insights/MetricReportNames.h"
#include "Services/Insights/TapThroughDetector.h"
#include "support/BreakdownBuilders.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DetectorInputs.h"

using namespace orv;
using namespace orvtest;

namespace {

using Figures = std::map<QString, TapThroughDetector::Totals>;

// The 28 baseline days written from here end on Jan 28, so the comparison days join on without a
// gap.
const QString kStart = "2025-01-01";
const QString kDay = "2025-01-29";  // the first comparison day

// Keeps the source split and the day totals in step, since the detector drops days where the two
// disagree. Tests that want a mismatch edit `input.daily` or `file` afterwards.
struct TapWorld {
    InsightReviewInput input = inputFor("2025-03-01");
    BreakdownBuilder file;

    // `count` days from `first`, each with these source figures and matching day totals.
    TapWorld& days(const QString& first, int count, const Figures& sources) {
        for (int k = 0; k < count; ++k) {
            const QString day = dayPlus(first, k);
            double impressions = 0;
            double views = 0;
            for (const auto& [source, totals] : sources) {
                file.set(day, "uniqueImpressions", "source", source, totals.impressions)
                    .set(day, "pageViews", "source", source, totals.pageViews);
                impressions += totals.impressions;
                views += totals.pageViews;
            }
            // The day totals are summed from the same figures as the rows above. Downloads stay at
            // 20 a day, so the cards can state them without a change there playing a part.
            input.daily[day] = dayMetrics(
                {{"uniqueImpressions", impressions}, {"pageViews", views}, {"firstTimeDownloads", 20}});
        }
        // The input gets the builder's file anew on each call. A later `file.set` reaches the
        // detector only after another call of `days`; until then it shows in `file.file` alone.
        input.breakdowns[uniqueImpressionsReportName().value()] = file.file;
        return *this;
    }
};

// Source a converts at 10%, b at 2%; the comparison moves impressions from b to a.
TapWorld mixShift(double comparisonScale = 1) {
    TapWorld world;
    // The odd spelling of "B " is deliberate input: sources are trimmed and lowercased before they
    // are compared, and the analysis lists this one as "b".
    world.days(kStart, 28, {{"a", {100, 10}}, {"B ", {100, 2}}});
    const double f = comparisonScale;
    // The scale multiplies impressions and page views alike, so rates and mix stay as they are and
    // only the volume changes.
    world.days(kDay, 14, {{"a", {150 * f, 15 * f}}, {"B ", {50 * f, 1 * f}}});
    return world;
}

}  // namespace

TEST(TapThroughDetector, NamesPhrasesAndPercents) {
    EXPECT_EQ(TapThroughDetector::sourceName("apple watch"), "Apple Watch");
    EXPECT_EQ(TapThroughDetector::sourceName(""), "Unknown-source traffic");
    EXPECT_EQ(TapThroughDetector::sourcePhrase("apple watch"), "through Apple Watch");
    EXPECT_EQ(TapThroughDetector::sourcePhrase("web referrer"), "through web links");
    // Rates under 10% get one decimal, decided before rounding: 0.0999 reads 10.0%, while 0.1
    // reads 10%.
    const std::pair<double, QString> percents[] = {
        {0.0999, "10.0%"}, {0.1, "10%"}, {0.054, "5.4%"}, {0.25, "25%"}};
    for (const auto& [rate, text] : percents) EXPECT_EQ(TapThroughDetector::percentText(rate), text) << rate;
    const QStringList reports = TapThroughDetector().requiredReports();
    EXPECT_EQ(reports,
              (QStringList{firstTimeDownloadsReportName().value(), uniqueImpressionsReportName().value()}));
}

TEST(TapThroughDetector, DaysWhoseSourcesMissTheTotalsCountNowhere) {
    TapWorld world;
    world.days(kStart, 4, {{"a", {100, 10}}});
    world.input.daily[dayPlus(kStart, 1)].uniqueImpressions = 100.01;  // beyond the tolerance
    world.input.daily[dayPlus(kStart, 2)].pendingReports = QStringList{uniqueImpressionsReportName().value()};
    // The split and the day total both become 101, so they agree with each other. The day is left
    // out because 101 views on 100 impressions cannot be a rate.
    world.file.set(dayPlus(kStart, 3), "pageViews", "source", "a", 101);
    world.input.daily[dayPlus(kStart, 3)].pageViews = 101;    // more views than impressions
    world.input.daily[kStart].uniqueImpressions = 100.00005;  // within it
    const auto& file = world.file.file;
    // Takes the totals from `world.file.file`, which has the edit made after `days`. Of the four
    // days just the first is left, its 0.00005 gap being within the tolerance.
    const auto totals =
        TapThroughDetector::sourceTotals(file.dailyTotals(BreakdownDimension::source, {"uniqueImpressions"}),
                                         file.dailyTotals(BreakdownDimension::source, {"pageViews"}),
                                         world.input.daily, uniqueImpressionsReportName().value());
    ASSERT_EQ(totals.size(), 1);
    EXPECT_EQ(totals.begin()->first, kStart);
}

TEST(TapThroughDetector, TheMixExplainsAShiftBetweenSources) {
    TapWorld world = mixShift();
    const auto& file = world.file.file;
    const auto totals =
        TapThroughDetector::sourceTotals(file.dailyTotals(BreakdownDimension::source, {"uniqueImpressions"}),
                                         file.dailyTotals(BreakdownDimension::source, {"pageViews"}),
                                         world.input.daily, uniqueImpressionsReportName().value());
    const auto analyses = TapThroughDetector::analyses(totals, world.input.daily, {});
    ASSERT_EQ(analyses.size(), 1);
    const auto& a = analyses[0];
    EXPECT_EQ(a.day, kDay);
    // The baseline is 12 views on 200 impressions, 6%, and the comparison 16 on 200, 8%. The old
    // rates at the new mix give 0.75 × 10% + 0.25 × 2% = 8%, so the mix accounts for 8 - 6 = 2
    // points and the rates within sources for 8 - 8 = 0. The two parts add up to the headline
    // change.
    EXPECT_NEAR(a.baseline.totals.pageViews / a.baseline.totals.impressions, 0.06, 1e-12);
    EXPECT_NEAR(a.headlineChange, 0.02, 1e-12);
    EXPECT_NEAR(a.expectedAtCurrentMix, 0.08, 1e-12);
    EXPECT_NEAR(a.mixContribution, 0.02, 1e-12);
    EXPECT_NEAR(a.withinContribution, 0, 1e-12);
    EXPECT_NEAR(a.sourceContributions.at("a"), 0, 1e-12);
    EXPECT_NEAR(a.sourceContributions.at("b"), 0, 1e-12);
    EXPECT_EQ(a.dominantMixSource, "a");
    EXPECT_EQ(a.outcome.kind, TapThroughDetector::Outcome::Case::mixRose);
    EXPECT_TRUE(a.headlineMaterial);

    const auto cards = TapThroughDetector().detect(world.input);
    ASSERT_EQ(cards.size(), 1);
    const Insight& card = cards[0];
    EXPECT_EQ(card.rawKind, "tapThroughRoseFromMix");
    EXPECT_EQ(card.severity, Insight::Severity::info);
    EXPECT_FALSE(card.subject);
    EXPECT_EQ(card.title, "TTR rose because the traffic mix changed");
    EXPECT_EQ(
        card.detail.toStdString(),
        "From Jan 29 \u2013 Feb 11, 2025, 8.0% of people who saw your app tapped through to its page, up "
        "from "
        "6.0% in the four weeks before. The shift in where your impressions came from explains about 100% of "
        "that change: A went from 50% to 75% of them. Each source\u2019s own rate stayed close to where it "
        "was. Per day, impressions went from about 200 to 200, and downloads from 20 to 20.");
    ASSERT_TRUE(card.presentation);
    EXPECT_EQ(
        card.presentation->summary,
        "The mix of traffic sources is the main reason people tapped through more often. Each source\u2019s "
        "own rate stayed about the same.");
    ASSERT_TRUE(card.presentation->chart);
    const InsightChart& chart = *card.presentation->chart;
    EXPECT_EQ(chart.style, InsightChart::Style::threeWeeks);
    EXPECT_EQ(chart.title, "A\u2019s share of unique impressions");
    ASSERT_EQ(chart.points.size(), 3);
    // The chart has one point per week, the first being the last baseline week, from Jan 22.
    // Source a has 100 of 200 impressions there and 150 of 200 in the last week.
    EXPECT_EQ(chart.points[0].day, "2025-01-22");
    EXPECT_DOUBLE_EQ(chart.points[0].value, 0.5);
    EXPECT_DOUBLE_EQ(chart.points[2].value, 0.75);
    EXPECT_TRUE(card.presentation->isWellFormed());

    // A missing day in the last week keeps the comparison chart.
    world.input.daily.erase("2025-02-10");
    // With Feb 10 gone the third week is incomplete, so the chart falls back to baseline against
    // comparison. The finding itself stands on the 13 days left.
    const auto kept = TapThroughDetector().detect(world.input);
    ASSERT_EQ(kept.size(), 1);
    ASSERT_TRUE(kept[0].presentation && kept[0].presentation->chart);
    EXPECT_EQ(kept[0].presentation->chart->style, InsightChart::Style::comparison);
    EXPECT_EQ(kept[0].presentation->chart->caption, "Jan 1 \u2013 28, 2025 vs Jan 29 \u2013 Feb 11, 2025.");

    // Sixty days later it is still told, 61 not.
    world.input.today = dayPlus(kDay, 60);
    EXPECT_EQ(TapThroughDetector().detect(world.input).size(), 1);
    world.input.today = dayPlus(kDay, 61);
    EXPECT_TRUE(TapThroughDetector().detect(world.input).isEmpty());
}

TEST(TapThroughDetector, AMixRiseOnFewerPageViewsIsDropped) {
    // Page views per day at 84% of the baseline's drop the card; at 85% and more it stays.
    EXPECT_TRUE(TapThroughDetector().detect(mixShift(0.63).input).isEmpty());
    // The comparison has 16 views a day before scaling, against 12 in the baseline: 16 × 0.63 =
    // 10.08 is 84% and 16 × 0.64 = 10.24 is about 85.3%. The rate is up from 6% to 8% in both, so
    // the volume alone decides.
    EXPECT_EQ(TapThroughDetector().detect(mixShift(0.64).input).size(), 1);
}

TEST(TapThroughDetector, OneSourceFalling) {
    TapWorld world;
    world.days(kStart, 28, {{"App Store search", {100, 10}}, {"app store browse", {100, 2}}});
    // Impressions are unchanged, so the mix cannot explain anything. Search falls from 10% to 6%
    // while browse stays at 2%, and the card names the one source that moved, by its lowercased
    // key.
    world.days(kDay, 14, {{"App Store search", {100, 6}}, {"app store browse", {100, 2}}});
    const auto cards = TapThroughDetector().detect(world.input);
    ASSERT_EQ(cards.size(), 1);
    const Insight& card = cards[0];
    EXPECT_EQ(card.rawKind, "sourceTapThroughDropped");
    EXPECT_EQ(card.subject, "app store search");
    EXPECT_EQ(card.severity, Insight::Severity::opportunity);  // its page views fell by 40%
    EXPECT_EQ(card.title, "Search TTR fell");
    EXPECT_EQ(
        card.detail.toStdString(),
        "From Jan 29 \u2013 Feb 11, 2025, 6.0% of people who saw your app in Search tapped through to its "
        "page, "
        "down from 10% in the four weeks before. Per day, Search impressions went from about 100 to 100, and "
        "page views from 10 to 6. Downloads by source aren\u2019t available; all downloads went from 20 to "
        "20 "
        "a day. The mix of traffic "
        "sources wasn\u2019t the main cause. Check Search Ads changes, then your listing.");
    ASSERT_TRUE(card.presentation);
    EXPECT_EQ(card.presentation->summary,
              "People from Search tapped through less often. Check Search Ads changes, then your listing.");
    ASSERT_TRUE(card.presentation->chart);
    EXPECT_EQ(card.presentation->chart->title, "Search tap-through rate");

    // A change that shows on only two of the first three days is not told that day.
    world.days(dayPlus(kDay, 1), 1, {{"App Store search", {100, 10}}, {"app store browse", {100, 2}}});
    // Jan 30 is back at its baseline figures, which leaves Jan 29 and 31 showing the fall. The
    // loop rules out a card for `kDay` alone: one for a later day may appear, and an empty list
    // passes too.
    for (const Insight& told : TapThroughDetector().detect(world.input)) EXPECT_NE(told.day, kDay);
}

TEST(TapThroughDetector, ExplanationSharesAroundTheWholeChange) {
    TapThroughDetector::Analysis analysis;
    analysis.day = kDay;
    analysis.baseline.start = kStart;
    analysis.baseline.end = "2025-01-28";
    analysis.comparison.start = kDay;
    analysis.comparison.end = "2025-02-11";
    // With a headline change of 1, the mix contribution is itself the share explained, so the text
    // can be tested without building days of data.
    analysis.headlineChange = 1;
    // The wording turns on the rounded percentage: 1.104 still reads as 110%, while 1.106 would be
    // 111% and is told in words. A share above 100% means the rates within sources pulled against
    // the mix.
    for (const auto& [mix, text] : {std::pair<double, QString>{1.104, "explains about 110% of that change."},
                                    {1.106,
                                     "explains all of that change and more, because rates within sources "
                                     "moved the other way."}}) {
        analysis.mixContribution = mix;
        const Insight card = TapThroughDetector::mixInsight(analysis, true, inputFor("2025-03-01"));
        EXPECT_TRUE(card.detail.contains(text)) << card.detail.toStdString();
    }
    EXPECT_TRUE(TapThroughDetector().detect(inputFor("2025-03-01")).isEmpty());
}
