// The traffic detectors: app referrals, featuring, press coverage, search ranking and impressions drops.
#include <gtest/gtest.h>

#include "Services/Insights/AppReferralDetector.h"
#include "Services/Insights/FeaturingDetector.h"
#include "Services/Insights/ImpressionsDropDetector.h"
#include "Services/Insights/MetricReportNames.h"
#include "Services/Insights/PressCoverageDetector.h"
#include "Services/Insights/SearchRankingDetector.h"
#include "platform/DayMath.h"
#include "support/BreakdownBuilders.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DetectorInputs.h"

using namespace orv;
using namespace orvtest;

namespace {

// The breakdown dimension used by the source rows in these tests.
const QString kSource = "source";

QString impressionsReport() {
    return impressionsReportName().value();
}

}  // namespace

TEST(AppReferralDetector, NamesTheAppsThatAccountForAClosedSurge) {
    // The usual level is 10 a day, with 100 on Jan 29 to 31. The rows run on to Feb 20, past
    // today, and the source name is in lower case, which still has to match.
    BreakdownBuilder impressions;
    impressions.fill("2025-01-01", 51, "impressions", kSource, "app referrer", 10)
        .fill("2025-01-01", 51, "impressions", kSource, "App referrer (paid)",
              1000)  // a longer name never counts
        .fill("2025-01-29", 3, "impressions", kSource, "app referrer", 100);
    BreakdownBuilder attribution;
    // The attributed apps add up to the source's own figures: 5 + 5 = 10 on a usual day and 59 +
    // 23 + 18 = 100 on a day of the surge.
    attribution.fill("2025-01-01", 28, "appReferrerImpressions", "sourceInfo", "Sky Maps", 5)
        .fill("2025-01-01", 28, "appReferrerImpressions", "sourceInfo", "Star Chart", 5)
        .fill("2025-01-29", 3, "appReferrerImpressions", "sourceInfo", "Sky Maps", 59)
        .fill("2025-01-29", 3, "appReferrerImpressions", "sourceInfo", "Star Chart", 23)
        .fill("2025-01-29", 3, "appReferrerImpressions", "sourceInfo", "unknown", 18);
    InsightReviewInput input = inputFor("2025-02-10");
    input.breakdowns[impressionsReport()] = impressions.file;
    input.breakdowns[AppReferralDetector::attributionReport] = attribution.file;

    // What counts is the rise over each app's usual level. Of the extra 90 a day, Sky Maps brings
    // 59 - 5 = 54, Star Chart 23 - 5 = 18 and unknown 18, so the two named apps hold 72 of 90, or
    // 80%.
    const auto insights = AppReferralDetector().detect(input);
    ASSERT_EQ(insights.size(), 1);
    const Insight& card = insights[0];
    EXPECT_EQ(card.rawKind, "appReferralSurge");
    // The card is dated by the first day of the surge, although the surge has already ended by
    // today.
    EXPECT_EQ(card.day, "2025-01-29");
    EXPECT_EQ(card.title, QString("Sky Maps and Star Chart drove the rise in Demo\u2019s referrals"));
    EXPECT_EQ(card.detail,
              "App-referrer impressions rose from about 10/day during Jan 29 \u2013 31, 2025, peaking at "
              "100/day, then "
              "returned to normal. Apple attributes most of the increase to Sky Maps and Star Chart. The "
              "chart shows "
              "30 calendar days ending on Jan 31, 2025.");
    ASSERT_TRUE(card.presentation);
    EXPECT_EQ(
        card.presentation->summary,
        "Traffic from other apps rose, then returned to normal. Most of the increase came from Sky Maps and "
        "Star Chart.");
    ASSERT_TRUE(card.presentation->recordTrend);
    EXPECT_EQ(card.presentation->recordTrend->trafficSource, InsightRecordTrend::TrafficSource::appReferrer);

    // "unknown" keeps its part of the total: 18 of 90 moved from Star Chart leaves no second app.
    attribution.fill("2025-01-29", 3, "appReferrerImpressions", "sourceInfo", "Star Chart", 9)
        .fill("2025-01-29", 3, "appReferrerImpressions", "sourceInfo", "unknown", 32);
    // The day still adds up to 100 (59 + 9 + 32), but Star Chart's rise is now 4 of 90. Sky Maps
    // alone has 54 of 90, or 60%, and that is not enough to name it.
    input.breakdowns[AppReferralDetector::attributionReport] = attribution.file;
    const auto oneApp = AppReferralDetector().detect(input);
    ASSERT_EQ(oneApp.size(), 1);
    // Without names the card is kept and falls back to the general title, in the past tense
    // because the surge is over.
    EXPECT_EQ(oneApp[0].title, "People found Demo through other apps");

    // A run day that no longer adds up drops the names too.
    attribution.set("2025-01-30", "appReferrerImpressions", "sourceInfo", "unknown", 32.5);
    // The split is built by hand here so that sourceApps() can be asked directly, without a scan
    // for the surge.
    const DailySplits split =
        DailySplits::of(attribution.file, BreakdownDimension::sourceInfo, {"appReferrerImpressions"});
    // The run is start, end, usual level, peak, extra and whether it is still open; the extra is 3
    // × (100 - 10) = 270. On Jan 30 the apps now sum to 59 + 9 + 32.5 = 100.5 against 100, and
    // that one day is enough to give up the names.
    EXPECT_FALSE(AppReferralDetector::sourceApps(
        {"2025-01-29", "2025-01-31", 10, 100, 270, false},
        {{"2025-01-29", 100}, {"2025-01-30", 100}, {"2025-01-31", 100}}, &split));
}

TEST(AppReferralDetector, OnlyRunsThatBeganWithinThirtyDays) {
    BreakdownBuilder impressions;
    // Zeros are real readings: they give a usual level of 0, which the card words as almost none.
    impressions.fill("2025-01-01", 60, "impressions", kSource, "App referrer", 0)
        .fill("2025-01-29", 40, "impressions", kSource, "App referrer", 25);  // still open
    // Feb 28 is exactly 30 days after the run began on Jan 29, the last day on which it is told;
    // Mar 1 is day 31.
    InsightReviewInput input = inputFor("2025-02-28");
    input.breakdowns[impressionsReport()] = impressions.file;
    const auto insights = AppReferralDetector().detect(input);
    ASSERT_EQ(insights.size(), 1);
    // An open run is told in the present tense, and its detail gives the peak as the highest so
    // far.
    EXPECT_EQ(insights[0].title, "People are finding Demo through other apps");
    EXPECT_TRUE(
        insights[0].detail.startsWith("App-referrer impressions rose from almost none on Jan 29, 2025 and "
                                      "remain elevated, peaking at 25/day so far."));
    input.today = "2025-03-01";
    EXPECT_TRUE(AppReferralDetector().detect(input).isEmpty());
}

TEST(AppReferralDetector, WrittenFormsFoldToOneApp) {
    std::map<QString, std::map<QString, double>> forms;
    // Outer blanks, case and accents are folded away for the key, so 3 + 5 = 8 land on one app.
    // The third argument is filled with the spellings behind each key.
    const auto apps = AppReferralDetector::normalizedApps(
        {{" Café Maps ", 3}, {"cafe maps", 5}, {"Other", 1}}, true, forms);
    EXPECT_EQ(apps, (std::map<QString, double>{{"cafe maps", 8}, {"other", 1}}));
    // The spellings keep their case and accent and lose the outer blanks, each with its own
    // amount.
    EXPECT_EQ(forms["cafe maps"], (std::map<QString, double>{{"Café Maps", 3}, {"cafe maps", 5}}));
}

namespace {

// Browse 1,000 a day and search 5,000 from Jan 1; a feature of Jan 29-30 mostly in Germany.
InsightReviewInput featuredApp() {
    BreakdownBuilder file;
    // The later set calls overwrite single days. Browse is 8,000 over its usual level on Jan 29
    // and 2,000 over on Jan 30, 10,000 extra in all, while search stays flat.
    file.fill("2025-01-01", 41, "impressions", kSource, "App Store browse", 1000)
        .fill("2025-01-01", 41, "impressions", kSource, "App Store search", 5000)
        .set("2025-01-29", "impressions", kSource, "App Store browse", 9000)
        .set("2025-01-30", "impressions", kSource, "App Store browse", 3000)
        .fill("2025-01-01", 41, "impressions", "territory", "DE", 500)
        .fill("2025-01-01", 41, "impressions", "territory", "FR", 500)
        .set("2025-01-29", "impressions", "territory", "DE", 7000)
        .set("2025-01-29", "impressions", "territory", "FR", 2000)
        .set("2025-01-30", "impressions", "territory", "DE", 2000)
        .set("2025-01-30", "impressions", "territory", "FR", 1000);
    InsightReviewInput input = inputFor("2025-02-12");
    input.breakdowns[impressionsReport()] = file.file;
    return input;
}

}  // namespace

TEST(FeaturingDetector, AFeatureAndItsEnding) {
    InsightReviewInput input = featuredApp();
    // Offsets 28 and 29 are Jan 29 and 30. On those days downloads are 30 instead of 10, which
    // makes 2 × 20 = 40 extra.
    for (int k = 0; k < 30; ++k)
        input.daily[dayPlus("2025-01-01", k)] = dayMetrics({{"firstTimeDownloads", k >= 28 ? 30 : 10}});
    const auto insights = FeaturingDetector().detect(input);
    // One feature gives two cards: the feature itself, dated by its first day, and its ending,
    // dated by its last.
    ASSERT_EQ(insights.size(), 2);
    const Insight& featured = insights[0];
    EXPECT_EQ(featured.rawKind, "appFeatured");
    EXPECT_EQ(featured.day, "2025-01-29");
    EXPECT_EQ(featured.subject, "DE");
    EXPECT_EQ(featured.title, "Your app was featured!");
    EXPECT_EQ(featured.detail,
              "App Store browse impressions rose from about 1,000 a day to a peak of 9,000 over Jan 29 "
              "\u2013 30, 2025, "
              "mostly in Germany. Browse is where the Today tab, editorial collections and the charts send "
              "people. The "
              "chart shows 30 days ending on Jan 30, 2025; its highlighted peak is the highest reading in "
              "that window.");
    ASSERT_TRUE(featured.presentation);
    EXPECT_EQ(featured.presentation->summary,
              "Browse traffic rose well above normal, mostly in Germany, then settled. An App Store feature "
              "or chart "
              "placement may explain it.");
    ASSERT_TRUE(featured.presentation->recordTrend);
    EXPECT_EQ(featured.presentation->recordTrend->browseImpressions, true);

    const Insight& ended = insights[1];
    EXPECT_EQ(ended.rawKind, "featuringEnded");
    EXPECT_EQ(ended.day, "2025-01-30");
    // The worth of the feature is the sum over the run of what lies above the usual level: 8,000 +
    // 2,000 impressions and 20 + 20 downloads.
    EXPECT_EQ(ended.detail,
              "Browse impressions have fallen back toward their usual 1,000 a day since Jan 30, 2025. The "
              "feature ran 2 "
              "days and was worth about 10,000 extra impressions and about 40 extra downloads.");
    ASSERT_TRUE(ended.presentation);
    EXPECT_EQ(
        ended.presentation->summary,
        "Browse traffic has settled. Your 2-day feature brought about 10,000 extra impressions and 40 extra "
        "downloads.");
}

TEST(FeaturingDetector, RunsKeepTheirStartAsTheWindowSlides) {
    // Browse high from Jan 29 on, reviewed 35 days later: the run began before the window, so no card
    // (scanning only the last 30 days would start a new "feature" on the window's first day).
    BreakdownBuilder file;
    // Browse stays high through Mar 9, after both dates asked about, so the run is open in either
    // case.
    file.fill("2025-01-01", 28, "impressions", kSource, "App Store browse", 1000)
        .fill("2025-01-29", 40, "impressions", kSource, "App Store browse", 9000);
    InsightReviewInput input = inputFor(dayPlus("2025-01-29", 35));
    input.breakdowns[impressionsReport()] = file.file;
    EXPECT_TRUE(FeaturingDetector().detect(input).isEmpty());
    // At 30 days after Jan 29 the same run is still told, so the age of its start decides and not
    // whether it goes on.
    input.today = dayPlus("2025-01-29", 30);
    const auto open = FeaturingDetector().detect(input);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].title, "Your app is being featured!");
    // The report has no territory rows here, so the card names no country.
    EXPECT_FALSE(open[0].subject);
}

TEST(FeaturingDetector, TopTerritories) {
    // A run of one day. Its levels are left at zero; the territories' own history supplies what is
    // compared.
    const SourceTrafficSpike::Run run{"2025-01-29", "2025-01-29", 0, 0, 0, false};
    const auto territories = [](std::map<QString, double> extras) {
        FeaturingDetector::TerritoryImpressions byDay;
        // 28 earlier days with the United States at 0 give a usual level of zero, so the figures
        // for Jan 29 are the extras themselves. They add up to 100 in each case below and can be
        // read as percentages.
        for (int k = 0; k < 28; ++k) byDay[dayPlus("2025-01-01", k)] = {{"US", 0}};
        byDay["2025-01-29"] = extras;
        return byDay;
    };
    // Ordered by size, DE and US reach 70 together. The list stops there, leaving out FR although
    // it has 20.
    EXPECT_EQ(
        FeaturingDetector::topTerritories(run, territories({{"DE", 40}, {"FR", 20}, {"GB", 10}, {"US", 30}})),
        (QStringList{"DE", "US"}));
    // The three largest hold 30 + 14 + 14 = 58, more than the 57 named in the next case, and still
    // nothing is named. Their joint share alone does not decide: past DE, no country here has more
    // than 14.
    EXPECT_TRUE(
        FeaturingDetector::topTerritories(
            run, territories({{"DE", 30}, {"FR", 14}, {"GB", 14}, {"IT", 14}, {"JP", 14}, {"US", 14}}))
            .isEmpty());
    // DE, FR and GB hold 25 + 16 + 16 = 57 and are named. US follows with 15 and is left out, so
    // the list stops at three.
    EXPECT_EQ(FeaturingDetector::topTerritories(
                  run, territories({{"DE", 25}, {"FR", 16}, {"GB", 16}, {"IT", 14}, {"JP", 14}, {"US", 15}})),
              (QStringList{"DE", "FR", "GB"}));
}

TEST(PressCoverageDetector, ThirtyOverAUsualFiveIsKeptTwentyNineIsNot) {
    // Over a usual 5 a day, a single day of 30 is told and 29 is not. The large, level search
    // traffic is there as a source that must not affect the result.
    for (const double peak : {30.0, 29.0}) {
        BreakdownBuilder file;
        file.fill("2025-01-01", 40, "impressions", kSource, "Web Referrer", 5)
            .fill("2025-01-01", 40, "impressions", kSource, "App Store search", 800)
            .set("2025-01-29", "impressions", kSource, "Web Referrer", peak);
        InsightReviewInput input = inputFor("2025-02-12");
        input.breakdowns[impressionsReport()] = file.file;
        const auto insights = PressCoverageDetector().detect(input);
        if (peak < 30) {
            EXPECT_TRUE(insights.isEmpty());
            continue;
        }
        ASSERT_EQ(insights.size(), 1);
        EXPECT_EQ(insights[0].title, "Something published about Demo took off");
        EXPECT_TRUE(
            insights[0].detail.startsWith("Web-referrer impressions rose from about 5/day to 30 on Jan 29, "
                                          "2025. Press coverage, a social post or a "
                                          "shared link is the likely cause. Search the web and social posts "
                                          "for \u201cDemo\u201d or its App Store "
                                          "link around that date."));
    }
}

namespace {

// Search and browse both run at 1,000 a day from Jan 1 to Feb 10. The given values replace search
// from Jan 29 on, one a day, and search then returns to 1,000; browse is left alone.
BreakdownFile searchAndBrowse(const QList<double>& dropDays) {
    BreakdownBuilder file;
    file.fill("2025-01-01", 41, "impressions", kSource, "App Store search", 1000)
        .fill("2025-01-01", 41, "impressions", kSource, "App Store browse", 1000);
    for (qsizetype k = 0; k < dropDays.size(); ++k)
        file.set(dayPlus("2025-01-29", k), "impressions", kSource, "App Store search", dropDays[k]);
    return file.file;
}

}  // namespace

TEST(SearchRankingDetector, ThreeLowDaysWithBrowseSteady) {
    InsightReviewInput input = inputFor("2025-02-10");
    // The three low days are judged by their median: 650, 700 and 800 give 700, a fall of 30% from
    // 1,000.
    input.breakdowns[impressionsReport()] = searchAndBrowse({650, 700, 800});
    const auto insights = SearchRankingDetector().detect(input);
    ASSERT_EQ(insights.size(), 1);
    EXPECT_EQ(insights[0].day, "2025-01-29");
    EXPECT_EQ(
        insights[0].detail,
        "Search impressions fell 30% from about 1,000/day to 700/day starting Jan 29, 2025, while browse "
        "stayed "
        "near normal. Search includes Apple Search Ads, so check campaign changes first. If ads are steady, "
        "review your keywords, title and subtitle. The chart shows 30 calendar days ending on Feb 10, 2025.");
    // The history is kept in the review's cache for the impressions-drop detector.
    EXPECT_EQ(SearchRankingDetector::history(input).drops.size(), 1);

    InsightReviewInput shallow = inputFor("2025-02-10");
    // The median here is 800. A fall of 20% is too shallow, even with the first day at 790.
    shallow.breakdowns[impressionsReport()] = searchAndBrowse({790, 800, 800});
    EXPECT_TRUE(SearchRankingDetector().detect(shallow).isEmpty());
}

TEST(SearchRankingDetector, DropRules) {
    // The scan is called on plain series here, so its rules can be tried without a report or a
    // review input.
    SourceTrafficSpike::Series search;
    SourceTrafficSpike::Series browse;
    for (int k = 0; k < 40; ++k) {
        search[dayPlus("2025-01-01", k)] = 1000;
        browse[dayPlus("2025-01-01", k)] = 40;
    }
    // With Jan 28 at 840, the three days from the start of the drop are 840, 300 and 300. Their
    // median is 300, the low level in the expected drop.
    for (int k = 0; k < 3; ++k) search[dayPlus("2025-01-29", k)] = 300;
    search["2025-01-28"] = 840;  // already at or below 85 %: the drop starts here
    const auto drops = SearchRankingDetector::drops(search, browse, "2025-01-01", "2025-02-09");
    ASSERT_EQ(drops.size(), 1);
    // A drop is its first day, the usual level before it and the low level.
    EXPECT_EQ(drops[0], (SearchRankingDetector::Drop{"2025-01-28", 1000, 300}));
    EXPECT_EQ(SearchRankingDetector::insight(drops[0], inputFor("2025-02-01")).title,
              "App Store search visibility dropped");

    // Browse: a median of 65 over a usual 40 is within 25; 66 is not.
    for (const double level : {65.0, 66.0}) {
        // A copy, so that the second level starts again from a steady 40.
        auto moved = browse;
        for (int k = 0; k < 3; ++k) moved[dayPlus("2025-01-29", k)] = level;
        // The drop starts on Jan 28, so that day has to move as well for the browse median to be
        // the level under test.
        moved["2025-01-28"] = level;
        EXPECT_EQ(SearchRankingDetector::drops(search, moved, "2025-01-01", "2025-02-09").size(),
                  level == 65 ? 1 : 0);
    }
    // A usual level of 299 is never a drop.
    auto small = search;
    // Scaling the whole series keeps the depth of the fall and lowers the usual level to 299, so
    // the missing volume is the one reason for finding nothing.
    for (auto& [day, value] : small) value = value * 0.299;
    EXPECT_TRUE(SearchRankingDetector::drops(small, browse, "2025-01-01", "2025-02-09").isEmpty());
}

namespace {

// Unique impressions of search 600 and browse 400 a day from Jan 1, search down to 100 from Mar 26.
InsightReviewInput droppingImpressions() {
    InsightReviewInput input = inputFor("2025-04-10");
    BreakdownBuilder file;
    // 98 days, Jan 1 to Apr 8. The browse name is in lower case with a trailing blank and still
    // has to be taken as browse.
    file.fill("2025-01-01", 98, "uniqueImpressions", kSource, "App Store search", 600)
        .fill("2025-01-01", 98, "uniqueImpressions", kSource, "app store browse ", 400)
        .fill("2025-03-26", 14, "uniqueImpressions", kSource, "App Store search", 100);
    input.breakdowns[uniqueImpressionsReportName().value()] = file.file;
    for (int k = 0; k < 98; ++k) {
        const QString day = dayPlus("2025-01-01", k);
        // The totals match the sources, 600 + 400 = 1,000 before and 100 + 400 = 500 after, since
        // a day that does not add up is not read. Comparing the dates as text works because they
        // are written year first with fixed widths.
        input.daily[day] = dayMetrics({{"uniqueImpressions", day < "2025-03-26" ? 1000 : 500}});
    }
    return input;
}

}  // namespace

TEST(ImpressionsDropDetector, NamesTheSourceAndIsLeftToASearchDropNearIt) {
    // No search drop is known for this input, so the impressions card is told.
    const auto insights = ImpressionsDropDetector().detect(droppingImpressions());
    ASSERT_EQ(insights.size(), 1);
    const Insight& card = insights[0];
    EXPECT_EQ(card.day, "2025-03-26");
    EXPECT_EQ(card.title, "Fewer people are seeing your app");
    // Mar 25 was still at 1,000 and belongs to neither period in the text: the comparison ends on
    // Mar 24 and the low days begin on Mar 26. The chart goes on to Apr 8, the last day of data.
    EXPECT_EQ(
        card.detail,
        "From Mar 26 \u2013 31, 2025, Demo got about 500 unique impressions a day, down 50% from about 1,000 "
        "a "
        "day in the four weeks ending Mar 24, 2025. Most of the loss came from Search, which went from about "
        "600 "
        "to 100 a day. Search includes Apple Search Ads, so check campaign changes first. If ads are steady, "
        "review your keywords, title and subtitle. The chart shows 30 calendar days ending on Apr 8, 2025.");
    ASSERT_TRUE(card.presentation);
    EXPECT_EQ(card.presentation->summary,
              "Fewer people are seeing your app. Most of the loss is from Search.");

    // The impressions drop starts on Mar 26. A search drop from 7 days before it up to 5 days
    // after, Mar 31, takes its place; 8 days before or 6 days after leaves the card standing.
    const struct {
        QString searchDropStart;
        bool suppressed;
    } cases[] = {{"2025-03-19", true}, {"2025-03-18", false}, {"2025-03-31", true}, {"2025-04-01", false}};
    for (const auto& c : cases) {
        InsightReviewInput input = droppingImpressions();
        SearchRankingDetector::History history;
        // Start, usual level and low level of a search drop; the start is what varies between the
        // cases.
        history.drops = {{c.searchDropStart, 1000, 300}};
        // The history is put in the cache before detect() runs, because that is where the detector
        // looks for search drops. The input is made anew for each case, so one case's history does
        // not reach the next.
        input.shared->set(SearchRankingDetector::cacheKey,
                          std::make_shared<const SearchRankingDetector::History>(history));
        EXPECT_EQ(ImpressionsDropDetector().detect(input).isEmpty(), c.suppressed)
            << c.searchDropStart.toStdString();
    }
}

TEST(ImpressionsDropDetector, ReadingsAddUpAndMainSources) {
    InsightReviewInput input = inputFor("2025-02-01");
    BreakdownBuilder file;
    // The source sums are set against the day totals. Being 0.005 off at 100,000 or 0.00005 off at
    // 10 is accepted as rounding; 11 against 10 is not, and Jan 3 is left out.
    file.set("2025-01-01", "uniqueImpressions", kSource, "a", 100000.005)
        .set("2025-01-02", "uniqueImpressions", kSource, "a", 10.00005)
        .set("2025-01-03", "uniqueImpressions", kSource, "a", 11);
    input.breakdowns[uniqueImpressionsReportName().value()] = file.file;
    input.daily["2025-01-01"] = dayMetrics({{"uniqueImpressions", 100000}});
    input.daily["2025-01-02"] = dayMetrics({{"uniqueImpressions", 10}});
    input.daily["2025-01-03"] = dayMetrics({{"uniqueImpressions", 10}});
    const auto readings = ImpressionsDropDetector::readings(input);
    EXPECT_EQ(readings.size(), 2);
    EXPECT_FALSE(readings.contains("2025-01-03"));

    using Loss = ImpressionsDropDetector::SourceLoss;
    // The losses are given largest first, and the index only supplies a distinct name.
    const auto mainOf = [](QList<double> losses) {
        QList<Loss> sorted;
        for (qsizetype k = 0; k < losses.size(); ++k) sorted.append({QString::number(k), losses[k], 0});
        return ImpressionsDropDetector::mainSources(sorted).size();
    };
    // Sources are taken from the top until they explain enough of the loss. Here 50 + 30 = 80 of
    // 100 is enough with two.
    EXPECT_EQ(mainOf({50, 30, 20}), 2);
    // Two sources reach 40 + 26 = 66, which is too little, so the third is added for 86.
    EXPECT_EQ(mainOf({40, 26, 20, 14}), 3);
    // Without a loss there is no main source to name.
    EXPECT_EQ(mainOf({0, 0}), 0);
    // The first 22 characters are enough to recognise the advice for search.
    EXPECT_EQ(ImpressionsDropDetector::advice({{"app store search", 1, 0}}).left(22),
              "Search includes Apple ");
    // A source without advice of its own gets the general sentence.
    EXPECT_EQ(ImpressionsDropDetector::advice({{"apple watch", 1, 0}}),
              "Check what changed in that traffic.");
}

// A week at `level` after days of 1,000: the two blocks next to the window are enough history, and
// the window's median must be at most three quarters of the reference.
TEST(ImpressionsDropDetector, TwoReferenceBlocksAndAMedianAtThreeQuarters) {
    // 56 days are two blocks of 28, and with 55 the second block is a day short. 750 is exactly
    // three quarters of 1,000 and counts; 751 does not.
    const struct {
        int history;
        double level;
        bool found;
    } cases[] = {{56, 500, true}, {55, 500, false}, {56, 750, true}, {56, 751, false}};
    for (const auto& c : cases) {
        std::map<QString, double> totals;
        for (int k = 0; k < c.history; ++k) totals[dayPlus("2025-01-01", k)] = 1000;
        // The first day after the history, so the low week follows without a gap: offset 56 is Feb
        // 26.
        const QString dropStart = dayPlus("2025-01-01", c.history);
        for (int k = 0; k < 7; ++k) totals[dayPlus(dropStart, k)] = c.level;
        // The detector is passed in as the rules for the scan, and the totals are given directly,
        // so no report or day totals are involved.
        const auto episodes = DropScan::episodes(totals, {}, ImpressionsDropDetector());
        ASSERT_EQ(episodes.size(), c.found ? 1u : 0u) << c.history << " " << c.level;
        // Nothing further to check for a case without an episode, and episodes[0] would not exist.
        if (episodes.empty()) continue;
        EXPECT_EQ(episodes[0].start, dropStart);
        // The seven days are equal, so their median is the level itself.
        EXPECT_EQ(episodes[0].level, c.level);
        EXPECT_EQ(episodes[0].reference, 1000);
    }
}
