// New and quiet territories: arrivals after 90 silent reported days and zero runs against the usual level.
#include <gtest/gtest.h>

#include "Services/Insights/MetricReportNames.h"
#include "Services/Insights/TerritoryDetector.h"
#include "support/BreakdownBuilders.h"
#include "support/DetectorInputs.h"

using namespace orv;
using namespace orvtest;

namespace {

// Offset 90 from here is Apr 1, 2025, the arrival day named in the first test's card.
const QString kFirst = "2025-01-01";

// Builds a first-time downloads report and wraps it in a review input; the detector gets no daily
// totals from it.
struct Downloads {
    BreakdownBuilder file;
    // `count` days from `first` of one territory's first-time downloads.
    Downloads& fill(const QString& code, const QString& first, int count, double value) {
        // Filling days that already have a value replaces it, which lets a test put arrivals into
        // a stretch of zeros.
        file.fill(first, count, "firstTimeDownloads", "territory", code, value);
        return *this;
    }
    // The input is made anew from the report as it stands, so a test can add days and ask again
    // with another today.
    InsightReviewInput input(const QString& today) const {
        InsightReviewInput in = inputFor(today);
        in.breakdowns[firstTimeDownloadsReportName().value()] = file.file;
        return in;
    }
};

}  // namespace

TEST(TerritoryDetector, ArrivalsNeedNinetySilentDaysAndSteadyDownloads) {
    struct Case {
        int position;
        double perDay;
        int days;  // days with downloads, one a day from the first
        bool told;
    };
    // Position is the number of silent days before the first download, so 89 is one short. Five
    // downloads on five days are enough and four on four are not. In the last case 2.5 on two days
    // also makes five, but too few days have downloads.
    for (const Case c :
         {Case{90, 1, 5, true}, Case{89, 1, 5, false}, Case{90, 1, 4, false}, Case{90, 2.5, 2, false}}) {
        Downloads d;
        // The United States has downloads throughout, and the Netherlands has explicit zeros that
        // the next fill partly overwrites.
        d.fill("US", kFirst, c.position + 14, 10).fill("NL", kFirst, c.position + 14, 0);
        d.fill("NL", dayPlus(kFirst, c.position), c.days, c.perDay);
        const auto cards = TerritoryDetector().detect(d.input(dayPlus(kFirst, c.position + 14)));
        ASSERT_EQ(cards.size(), c.told ? 1 : 0) << c.position << " " << c.days;
        if (!c.told) continue;
        EXPECT_EQ(cards[0].rawKind, "newTerritory");
        EXPECT_EQ(cards[0].subject, "NL");
        EXPECT_EQ(cards[0].title, "Your app is catching on in the Netherlands");
        EXPECT_EQ(cards[0].detail.toStdString(),
                  "Nobody in the Netherlands had downloaded Demo in the 90 days before Apr 1, 2025. There "
                  "have been 5 "
                  "first-time downloads since, across 5 days. If your app just went on sale there, check "
                  "your listing "
                  "and price for the Netherlands.");
        ASSERT_TRUE(cards[0].presentation);
        EXPECT_EQ(cards[0].presentation->arrivalDownloads, 5);
    }
}

TEST(TerritoryDetector, ZeroRunsAgainstTheUsualLevel) {
    struct Case {
        double usual;
        int zeroDays;
        bool counts;
    };
    // The shorter the run, the higher the usual level must be. At 4 a day five zero days miss 20
    // downloads and are told, four miss 16 and are not; at 3 a day seven miss 21 and six miss 18.
    // The last case has zeros from Jan 29 past today, Feb 10, and still gets no card.
    for (const Case c :
         {Case{4, 5, true}, Case{4, 4, false}, Case{3, 7, true}, Case{3, 6, false}, Case{1.5, 20, false}}) {
        Downloads d;
        d.fill("DE", kFirst, 28, c.usual).fill("DE", dayPlus(kFirst, 28), c.zeroDays, 0);
        const auto cards = TerritoryDetector().detect(d.input(dayPlus(kFirst, 40)));
        ASSERT_EQ(cards.size(), c.counts ? 1 : 0) << c.usual << " " << c.zeroDays;
    }
}

TEST(TerritoryDetector, QuietCardsStillNoneAndResumed) {
    Downloads d;
    // The 28 days at 4 end on Dec 17 and the zeros run from Dec 18 to 27, so the report stops
    // three days before today.
    d.fill("DE", "2024-11-20", 28, 4).fill("DE", "2024-12-18", 10, 0);
    InsightReviewInput input = d.input("2024-12-30");
    auto cards = TerritoryDetector().detect(input);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].rawKind, "territoryWentQuiet");
    EXPECT_EQ(cards[0].title, "Downloads in Germany went to zero");
    EXPECT_EQ(
        cards[0].detail.toStdString(),
        "Germany was getting about 4 first-time downloads a day, then none since Dec 18, 2024. When one "
        "country "
        "drops to zero, it\u2019s usually because the app was removed from sale there. Check Pricing and "
        "Availability in App Store Connect, and look for any messages from Apple about that country. The "
        "chart "
        "shows 30 calendar days ending on Dec 27, 2024.");
    ASSERT_TRUE(cards[0].presentation->recordTrend);  // ends on the last reported day
    EXPECT_EQ(cards[0].presentation->recordTrend->points.last().day, "2024-12-27");

    // Back in the new year: the back day carries its year.
    d.fill("DE", "2024-12-28", 20, 4);
    // Downloads from Dec 28 on close the run, so the same silence is now told as a pause with a
    // first and a last day.
    cards = TerritoryDetector().detect(d.input("2025-01-10"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].title, "Downloads in Germany stopped, then resumed");
    EXPECT_TRUE(
        cards[0].detail.contains("then none from Dec 18 \u2013 27, 2024, before they came back on Dec 28. "))
        << cards[0].detail.toStdString();
    // The summary names the return day without the range beside it, so it spells out the year that
    // the detail leaves off.
    EXPECT_EQ(cards[0].presentation->summary,
              "Downloads came back on Dec 28, 2024. If you didn\u2019t expect the pause, check Pricing and "
              "Availability "
              "in App Store Connect.");
    // Here the zeros run from Dec 22 to 31 and the return falls on Jan 1. Run and return lie in
    // different years, so the detail gives the return day a year of its own.
    Downloads later;
    later.fill("DE", "2024-11-24", 28, 4).fill("DE", "2024-12-22", 10, 0).fill("DE", "2025-01-01", 5, 4);
    cards = TerritoryDetector().detect(later.input("2025-01-10"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(cards[0].detail.contains("before they came back on Jan 1, 2025. "))
        << cards[0].detail.toStdString();

    // Started 31 days ago: not told.
    EXPECT_TRUE(TerritoryDetector().detect(d.input("2025-01-18")).isEmpty());
    // An input without the downloads report yields no cards.
    EXPECT_TRUE(TerritoryDetector().detect(inputFor("2025-01-18")).isEmpty());
}
