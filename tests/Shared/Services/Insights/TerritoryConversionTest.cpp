// The territory conversion readings and the decline and opportunity detectors.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "Services/Insights/MetricReportNames.h"
#include "Services/Insights/TerritoryConversionData.h"
#include "Services/Insights/TerritoryConversionDeclineDetector.h"
#include "Services/Insights/TerritoryConversionDetector.h"
#include "support/BreakdownBuilders.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DetectorInputs.h"

using namespace orv;
using namespace orvtest;

namespace {

// Fixture days are offsets from this one: dayPlus(kFirst, 27) is Jan 28, dayPlus(kFirst, 28) is
// Jan 29 and dayPlus(kFirst, 41) is Feb 11, 2025.
const QString kFirst = "2025-01-01";

struct Country {
    QString code;
    double impressions;
    double rate;  // first-time downloads per impression
};

// A review input kept in step with the two report builders behind it. Calls to days() extend one
// history, so a test can chain periods with different rates, and the input is ready to use after
// each call.
struct TerritoryWorld {
    InsightReviewInput input = inputFor("2025-06-01");
    BreakdownBuilder impressions;
    BreakdownBuilder downloads;

    // `count` days from `first` with these territories and matching day totals.
    TerritoryWorld& days(const QString& first, int count, const QList<Country>& countries) {
        // The bound is the number of days. Inside the inner loop the same name, count, stands for
        // one country's downloads on that day.
        for (int k = 0; k < count; ++k) {
            const QString day = dayPlus(first, k);
            double seen = 0;
            double got = 0;
            for (const Country& c : countries) {
                const double count =
                    std::round(c.impressions * c.rate * 1e9) / 1e9;  // 8, not 8.000000000000002
                impressions.set(day, "uniqueImpressions", "territory", c.code, c.impressions);
                // Redownloads and pre-orders are written as explicit zeros, so those splits have
                // rows on the day instead of being absent.
                downloads.set(day, "firstTimeDownloads", "territory", c.code, count)
                    .set(day, "redownloads", "territory", c.code, 0)
                    .set(day, "preOrderDownloads", "territory", c.code, 0);
                seen += c.impressions;
                got += count;
            }
            // The day totals are summed from the same figures as the rows, because a split that
            // misses its day total is refused. With Germany at 300 and 8% and the United States at
            // 1,000 and 5%, a day holds 1,300 impressions and 24 + 50 = 74 downloads.
            input.daily[day] = dayMetrics({{"uniqueImpressions", seen}, {"firstTimeDownloads", got}});
        }
        // The files are stored once the rows are in. A test that edits a builder afterwards stores
        // its file again, as WhichDaysAreRead does.
        input.breakdowns[uniqueImpressionsReportName().value()] = impressions.file;
        input.breakdowns[firstTimeDownloadsReportName().value()] = downloads.file;
        // Readings are kept with the shared object, so a new one is needed here. Otherwise a
        // result built before these days were added could be handed back.
        input.shared = std::make_shared<InsightReviewShared>();
        return *this;
    }
};

// 28 days with Germany converting at 8%, then 14 at 4%; the United States at 5% throughout.
TerritoryWorld germanDrop(double germanImpressions = 300, int beforeDays = 28) {
    TerritoryWorld world;
    // A shorter history starts later rather than ending earlier, which keeps the drop on Jan 29.
    // With beforeDays at 27 the first day is Jan 2, and 27 + 14 = 41 days exist.
    world.days(dayPlus(kFirst, 28 - beforeDays), beforeDays,
               {{"DE", germanImpressions, 0.08}, {"US", 1000, 0.05}});
    // At 300 impressions a day Germany goes from 24 to 12 downloads. Its impressions stay level,
    // so the rate alone explains the loss.
    world.days(dayPlus(kFirst, 28), 14, {{"DE", germanImpressions, 0.04}, {"US", 1000, 0.05}});
    return world;
}

}  // namespace

// The rows for de and DE are one territory: 40 + 19.5 = 59.5. With 40 from the United States the
// split comes to 99.5, the figure the totals below are held against.
TEST(TerritoryConversionData, SplitsMustAddUpAndCodesMerge) {
    BreakdownBuilder file;
    file.set("2025-01-01", "firstTimeDownloads", "territory", "de", 40)
        .set("2025-01-01", "firstTimeDownloads", "territory", "DE", 19.5)
        .set("2025-01-01", "firstTimeDownloads", "territory", "US", 40);
    struct Case {
        double total;
        bool accepted;
    };
    // The match is tight, about one part in a million. On 99.5 a gap of 0.0000995 passes and
    // 0.0001 does not; a total of 100 is half a download off and fails.
    for (const Case c :
         {Case{99.5, true}, Case{100, false}, Case{99.5 + 99.5e-6, true}, Case{99.5 + 1e-4, false}}) {
        const auto split =
            TerritoryConversionData::territorySplit(file.file, "firstTimeDownloads", "2025-01-01", c.total);
        EXPECT_EQ(split.has_value(), c.accepted) << c.total;
        if (split) {
            EXPECT_EQ(*split, (std::map<QString, double>{{"DE", 59.5}, {"US", 40}}));
        }
    }
    // A day without rows has no split, even though a total of 0 would agree with an empty sum.
    EXPECT_FALSE(TerritoryConversionData::territorySplit(file.file, "firstTimeDownloads", "2025-01-02", 0));
    EXPECT_TRUE(TerritoryConversionData::isTerritoryCode("de"));
    // XX has the shape of a code and is still refused, so two letters are not enough.
    EXPECT_FALSE(TerritoryConversionData::isTerritoryCode("XX"));
    // The fraction becomes a percentage rounded to one decimal: 4.166 gives 4.2, and a whole
    // number is written without its zero.
    EXPECT_EQ(TerritoryConversionData::rateText(0.04166), "4.2");
    EXPECT_EQ(TerritoryConversionData::rateText(0.05), "5");
}

// Jan 2, 3 and 5 drop out, each for a different reason, which leaves Jan 1 and Jan 4 as the two
// readings.
TEST(TerritoryConversionData, WhichDaysAreRead) {
    TerritoryWorld world;
    world.days(kFirst, 5, {{"DE", 100, 0.1}, {"US", 100, 0.2}});
    world.input.today = dayPlus(kFirst, 4);  // the fifth day is today
    // The rows for Jan 2 exist, but a day whose downloads report is still pending is not read.
    world.input.daily[dayPlus(kFirst, 1)].pendingReports =
        QStringList{firstTimeDownloadsReportName().value()};
    world.downloads.set(dayPlus(kFirst, 2), "preOrderDownloads", "territory", "DE",
                        11);  // above its downloads
    // The United States takes the 11 back, so the day's pre-orders still sum to zero. The mismatch
    // shows up per territory: 11 pre-orders against 10 downloads in Germany.
    world.downloads.set(dayPlus(kFirst, 2), "preOrderDownloads", "territory", "US", -11);
    world.input.breakdowns[firstTimeDownloadsReportName().value()] = world.downloads.file;
    const auto readings = TerritoryConversionData::buildReadings(world.input);
    ASSERT_EQ(readings.size(), 2);
    EXPECT_EQ(readings.begin()->first, kFirst);
    const auto& reading = readings.begin()->second;
    EXPECT_EQ(reading.total.impressions, 200);
    // 100 impressions at 10% and 100 at 20% give 10 + 20 = 30.
    EXPECT_EQ(reading.total.downloads, 30);
    // The total adds up the territories' download days, so one calendar day with two countries
    // counts 2.
    EXPECT_EQ(reading.total.downloadDays, 2);
    EXPECT_EQ(reading.territories.at("DE").placed, 0);

    // One pre-order anywhere without the pre-orders file: no readings at all.
    world.input.daily[dayPlus(kFirst, 9)].preOrdersPlaced = 1;
    EXPECT_TRUE(TerritoryConversionData::buildReadings(world.input).empty());
    world.input.breakdowns.erase(firstTimeDownloadsReportName().value());
    EXPECT_TRUE(TerritoryConversionData::buildReadings(world.input).empty());
}

TEST(TerritoryConversionData, EverySplitsCodesMeetInOneReading) {
    // Impressions name "fr" (merged into FR) and DE; downloads name DE and JP, JP with redownloads only.
    TerritoryWorld world;
    // 100 + 30 + 20 = 150, the impressions total given to the day below.
    world.impressions.set(kFirst, "uniqueImpressions", "territory", "DE", 100)
        .set(kFirst, "uniqueImpressions", "territory", "fr", 30)
        .set(kFirst, "uniqueImpressions", "territory", "FR", 20);
    world.downloads.set(kFirst, "firstTimeDownloads", "territory", "DE", 7)
        .set(kFirst, "redownloads", "territory", "DE", 2)
        .set(kFirst, "redownloads", "territory", "JP", 3)
        .set(kFirst, "preOrderDownloads", "territory", "DE", 0);
    // The totals have to agree with the splits for the day to be read: 7 first-time downloads from
    // Germany, and 2 + 3 = 5 redownloads.
    world.input.daily[kFirst] =
        dayMetrics({{"uniqueImpressions", 150}, {"firstTimeDownloads", 7}, {"redownloads", 5}});
    world.input.breakdowns[uniqueImpressionsReportName().value()] = world.impressions.file;
    world.input.breakdowns[firstTimeDownloadsReportName().value()] = world.downloads.file;
    const auto readings = TerritoryConversionData::buildReadings(world.input);
    ASSERT_EQ(readings.size(), 1);
    const auto& reading = readings.begin()->second;
    using Totals = TerritoryConversionData::Totals;
    std::vector<std::pair<QString, Totals>> got(reading.territories.begin(), reading.territories.end());
    // A territory named by one report gets zeros for the other. For DE the second figure is its 7
    // first-time downloads, the third adds redownloads (7 + 2 = 9) and the last counts days with
    // download rows. FR has no such rows and stays at 0; JP reaches 1 through redownloads.
    const std::vector<std::pair<QString, Totals>> expected = {
        {"DE", Totals{100, 7, 9, 0, 0, 0, 1}},
        {"FR", Totals{50, 0, 0, 0, 0, 0, 0}},
        {"JP", Totals{0, 0, 3, 0, 0, 0, 1}},
    };
    EXPECT_EQ(got, expected);
    // The total is the sum over the territories: 9 + 0 + 3 = 12 downloads of both types, and 1 + 0
    // + 1 = 2 download days.
    EXPECT_EQ(reading.total, (Totals{150, 7, 12, 0, 0, 0, 2}));

    // A calendar day without a reading carries the sums on; each territory's line has every day.
    world.days(dayPlus(kFirst, 2), 1, {{"DE", 200, 0.1}});
    const auto withGap = TerritoryConversionData::buildReadings(world.input);
    ASSERT_EQ(withGap.size(), 2);
    const auto line = TerritoryConversionData::series(withGap, "DE");
    // The line runs over calendar days from the first reading to the last, so two readings on Jan
    // 1 and Jan 3 give a size of 3.
    ASSERT_EQ(line.size, 3);
    EXPECT_EQ(line.dayAt(2), dayPlus(kFirst, 2));
    EXPECT_FALSE(line.hasReading(1));
    EXPECT_EQ(line.reported(0, 2), 2);
    // Both ends of a range are included. Jan 1 to 2 holds 100, because the day without a reading
    // adds nothing, and Jan 1 to 3 holds 100 + 200 = 300.
    EXPECT_EQ(line.country(0, 1).impressions, 100);
    EXPECT_EQ(line.country(0, 2).impressions, 300);
    // The sum for the whole app takes in FR as well: 150 on Jan 1 plus 200 on Jan 3.
    EXPECT_EQ(line.all(0, 2).impressions, 350);
}

TEST(TerritoryConversionData, BuiltOnceForManyThreads) {
    const TerritoryWorld world = germanDrop();
    // One slot per thread, allocated beforehand, so the threads write to separate elements and
    // need no lock here.
    std::vector<std::shared_ptr<const TerritoryConversionData::Readings>> seen(8);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < seen.size(); ++k)
        threads.emplace_back([&, k] { seen[k] = TerritoryConversionData::readings(world.input); });
    // The writes have to be finished before the pointers are compared.
    for (auto& thread : threads) thread.join();
    // Addresses are compared, not contents: the eight callers must have received the same object.
    for (const auto& readings : seen) EXPECT_EQ(readings.get(), seen[0].get());
    EXPECT_EQ(seen[0]->size(), 42);

    // An empty result is kept too, so a second call returns the same object instead of building
    // again.
    InsightReviewInput empty = inputFor("2025-06-01");
    const auto none = TerritoryConversionData::readings(empty);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(TerritoryConversionData::readings(empty).get(), none.get());
}

TEST(TerritoryConversionDeclineDetector, ADropInGermany) {
    TerritoryWorld world = germanDrop();
    // Feb 20, nine days after the last day of data, so the whole run lies in the past.
    world.input.today = dayPlus(kFirst, 50);
    const auto cards = TerritoryConversionDeclineDetector().detect(world.input);
    ASSERT_EQ(cards.size(), 1);
    const Insight& card = cards[0];
    EXPECT_EQ(card.rawKind, "territoryConversionDropped");
    // The card is dated by the last day of the two low weeks, not by the day the rate fell.
    EXPECT_EQ(card.day, dayPlus(kFirst, 41));
    EXPECT_EQ(card.subject, "DE");
    EXPECT_EQ(card.title, "Conversion rate dropped in Germany");
    // The figures follow from the fixture: 24 of 300 is 8%, 12 of 300 is 4%, and Germany has 300
    // of 1,300 daily impressions, or 23.1%.
    EXPECT_EQ(
        card.detail.toStdString(),
        "From Jan 29 \u2013 Feb 11, 2025, 4% of people in Germany who saw your app downloaded it, down from "
        "8% "
        "in the four weeks before. Per day, impressions went from about 300 to 300 and downloads from 24 to "
        "12. About 23.1% of your impressions came from Germany. This rate is estimated from Apple\u2019s "
        "country data, so it may be slightly lower than what App Store Connect shows.");
    EXPECT_EQ(card.territoryDeclineRun, (DayMath::DateSpan{"2025-01-29", "2025-02-11"}));
    ASSERT_TRUE(card.presentation && card.presentation->chart);
    EXPECT_EQ(card.presentation->chart->style, InsightChart::Style::threeWeeks);
    ASSERT_FALSE(card.presentation->chart->points.isEmpty());
    // The chart covers 21 days: the week before the drop, Jan 22 to 28, and then the two weeks of
    // the run.
    EXPECT_EQ(card.presentation->chart->points[0].day, "2025-01-22");
    EXPECT_TRUE(card.presentation->isWellFormed());

    // A day missing from the chart's weeks keeps the comparison.
    world.input.daily.erase("2025-01-23");
    // The readings already built still hold Jan 23, so the shared object is replaced after the day
    // is erased.
    world.input.shared = std::make_shared<InsightReviewShared>();
    const auto kept = TerritoryConversionDeclineDetector().detect(world.input);
    ASSERT_EQ(kept.size(), 1);
    ASSERT_TRUE(kept[0].presentation && kept[0].presentation->chart);
    // With a gap in the 21 days the chart falls back to two points, one for each period; the
    // second carries the dates of the run.
    EXPECT_EQ(kept[0].presentation->chart->style, InsightChart::Style::comparison);
    ASSERT_EQ(kept[0].presentation->chart->points.size(), 2);
    EXPECT_EQ(kept[0].presentation->chart->points[1].label, "Jan 29\u2013Feb 11");
}

TEST(TerritoryConversionDeclineDetector, EdgesOfVolumeHistoryAndAge) {
    struct Case {
        const char* name;
        TerritoryWorld world;
        int told;
    };
    // Volume is measured over the four weeks before the drop: 100 a day makes 2,800, and one
    // impression less is too few. In the last case 27 + 14 = 41 days leave those four weeks a day
    // short.
    Case cases[] = {
        {"2,800 impressions", germanDrop(100), 1},
        {"2,799 impressions", germanDrop(2799.0 / 28), 0},
        {"41 days", germanDrop(300, 27), 0},
    };
    for (Case& c : cases) {
        c.world.input.today = dayPlus(kFirst, 50);
        EXPECT_EQ(TerritoryConversionDeclineDetector().detect(c.world.input).size(), c.told) << c.name;
    }
    // Age counts from the card's day, Feb 11: 60 days later it is still told, 61 days later it is
    // not. Today is the one thing that moves, and the 42 days lie before both dates.
    TerritoryWorld world = germanDrop();
    world.input.today = dayPlus(kFirst, 41 + 60);
    EXPECT_EQ(TerritoryConversionDeclineDetector().detect(world.input).size(), 1);
    world.input.today = dayPlus(kFirst, 41 + 61);
    EXPECT_TRUE(TerritoryConversionDeclineDetector().detect(world.input).isEmpty());
}

TEST(TerritoryConversionDetector, ASmallAudienceThatConverts) {
    struct Case {
        double japan;
        double rest;
        int days;
        int told;
    };
    // Twice the rate of the rest (0.08 against 0.04) is enough and 1.75 times (0.07) is not. The
    // third case has the strong rate but is a day short of four weeks.
    for (const Case c : {Case{0.08, 0.04, 28, 1}, Case{0.07, 0.04, 28, 0}, Case{0.08, 0.04, 27, 0}}) {
        TerritoryWorld world;
        world.days(kFirst, c.days, {{"JP", 100, c.japan}, {"US", 3000, c.rest}});
        world.input.today = dayPlus(kFirst, 30);
        const auto cards = TerritoryConversionDetector().detect(world.input);
        // The size is asserted before cards[0] is read, since the cases that are not told leave
        // the list empty.
        ASSERT_EQ(cards.size(), c.told) << c.japan << " " << c.days;
        if (!c.told) continue;
        const Insight& card = cards[0];
        EXPECT_EQ(card.rawKind, "territoryConvertsAboveAverage");
        EXPECT_EQ(card.severity, Insight::Severity::opportunity);
        EXPECT_EQ(card.day, dayPlus(kFirst, 27));
        EXPECT_EQ(card.title, "Japan converts strongly on a small audience");
        // Japan's 100 a day over 28 days makes 2,800 impressions, 100 of 3,100 is 3.2%, and 8% of
        // 2,800 is 224 downloads.
        EXPECT_EQ(
            card.detail.toStdString(),
            "From Jan 1 \u2013 28, 2025, 8% of people in Japan who saw your app downloaded it, compared with "
            "4% "
            "everywhere else. But Japan brought in only 2,800 impressions (3.2% of yours), which led to 224 "
            "downloads. A small test there could show whether this continues with a larger audience. This "
            "rate "
            "is estimated from Apple\u2019s country data, so it may be slightly lower than what App Store "
            "Connect shows.");
        ASSERT_TRUE(card.presentation && card.presentation->chart);
        ASSERT_EQ(card.presentation->chart->points.size(), 2);
        // The rest of the world comes first as the yardstick, then the country the card is about.
        EXPECT_EQ(card.presentation->chart->points[0].label, "Other countries");
        EXPECT_EQ(card.presentation->chart->points[1].label, "Japan");
        EXPECT_EQ(card.territoryOpportunityRun, (DayMath::DateSpan{kFirst, dayPlus(kFirst, 27)}));
    }
}

TEST(TerritoryConversionDetector, OrdinaryWeeksCloseIt) {
    // After the opening month, 28 ordinary days at 1.2 times the rest close the opportunity, and a new
    // strong month opens another; at 1.3 times with a small share the first stays open and is refreshed.
    struct Case {
        double later;
        size_t opportunities;
    };
    // Against 0.04 elsewhere, 0.048 is 1.2 times and 0.052 is 1.3 times the rate.
    for (const Case c : {Case{0.048, 2}, Case{0.052, 1}}) {
        TerritoryWorld world;
        world.days(kFirst, 28, {{"JP", 100, 0.08}, {"US", 3000, 0.04}});
        // 55 days at the later rate leave room for a full 28 ordinary days before the second
        // strong month begins.
        world.days(dayPlus(kFirst, 28), 28 + 27, {{"JP", 100, c.later}, {"US", 3000, 0.04}});
        world.days(dayPlus(kFirst, 28 + 28 + 27), 28, {{"JP", 100, 0.09}, {"US", 3000, 0.04}});
        const auto found = TerritoryConversionDetector::opportunities(world.input);
        ASSERT_EQ(found.size(), c.opportunities) << c.later;
        // Both cases open on Jan 28, the first day that completes 28 days of history.
        EXPECT_EQ(found[0].day, dayPlus(kFirst, 27));
        if (c.opportunities == 1) {
            // An opportunity that stays open ends on the last day of data: 28 + 55 + 28 = 111
            // days, which is Apr 21.
            EXPECT_EQ(found[0].end, world.input.daily.rbegin()->first);
        }
    }
}
