// The scans the metric detectors share: count dispersion, traffic-source names, the median, the
// traffic spike scan and the drop scan.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Services/Insights/CountShift.h"
#include "Services/Insights/DropScan.h"
#include "Services/Insights/SourceTrafficSpike.h"
#include "Services/Insights/TapThroughDetector.h"
#include "platform/DayMath.h"

using namespace orv;

namespace {

using Series = std::map<QString, double>;

QString dayPlus(const QString& day, qint64 n) {
    return DayMath::dayString(DayMath::dayNumber(day) + n);
}

// `count` days from `first`, each `value`.
void fill(Series& series, const QString& first, int count, double value) {
    for (int k = 0; k < count; ++k) series[dayPlus(first, k)] = value;
}

const SourceTrafficSpike::Thresholds kReferral{28, 14, 5.0, 2.0, 25, 5, 25, std::nullopt};
const SourceTrafficSpike::Thresholds kFeaturing{28, 14, 3.0, 1.75, 2000, 0, 5000, 0.6};

// The downloads rules as the drop detectors give them: mean level, change-point start, a plain
// 25 % fall as the significance test.
class MeanFallRules : public DropRules {
public:
    int requiredReferenceBlocks() const override { return 3; }
    double level(const std::vector<double>& v) const override { return DropScan::mean(v); }
    std::optional<DropScan::Start> episodeStart(const DropScan::Slots& s, int l, int i, int earliest,
                                                const DropScan::Reference& r) const override {
        return DropScan::changePointStart(s, l, i, earliest, r, false);
    }
    bool isSignificant(const std::vector<double>& w, const DropScan::Reference& r) const override {
        return DropScan::mean(w) <= 0.75 * r.level;
    }
};

}  // namespace

TEST(CountShift, Dispersion) {
    using B = CountShift::Block;
    EXPECT_DOUBLE_EQ(CountShift::dispersion({B{20, 10}, B{0, 10}}, 1), 20);
    EXPECT_DOUBLE_EQ(CountShift::dispersion({B{20, 10}}, 1), 2);
    // Even blocks never go below the floor; blocks without exposure are not counted.
    EXPECT_DOUBLE_EQ(CountShift::dispersion({B{10, 10}, B{10, 10}, B{5, 0}}, 1), 2);
    EXPECT_DOUBLE_EQ(CountShift::dispersion({B{20, 10}, B{0, 10}}, 0), 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ(CountShift::dispersion({B{nan, 10}, B{0, 10}}, 1), 2);
}

TEST(TapThroughDetector, SourceNamesAndNormalisedKeys) {
    const std::pair<const char*, const char*> names[] = {
        {"app store search", "Search"},
        {"app store browse", "Browse"},
        {"app referrer", "App referrer"},
        {"web referrer", "Web referrer"},
        {"", "Unknown-source traffic"},
        {"apple watch", "Apple Watch"},
        {"institutional  purchase", "Institutional Purchase"},
    };
    for (const auto& [key, name] : names) EXPECT_EQ(TapThroughDetector::sourceName(key), name) << key;

    const auto normalized = TapThroughDetector::normalizedSources(
        {{" App Store Search", 2}, {"app store search\n", 3}, {"Other", 1}});
    EXPECT_EQ(normalized, (std::map<QString, double>{{"app store search", 5}, {"other", 1}}));
}

TEST(SourceTrafficSpike, Median) {
    EXPECT_EQ(SourceTrafficSpike::median(std::vector<double>{}), 0);
    EXPECT_EQ(SourceTrafficSpike::median(std::vector<double>{3, 1, 2}), 2);
    EXPECT_EQ(SourceTrafficSpike::median(std::vector<double>{4, 1, 3, 2}), 2.5);
    // A NaN sorts last instead of breaking the sort.
    EXPECT_EQ(SourceTrafficSpike::median(std::vector<double>{std::nan(""), 1, 2}), 2);
}

TEST(SourceTrafficSpike, StartNeedsFourteenReportedDaysAndTheThreshold) {
    Series series;
    fill(series, "2025-01-01", 28, 0);
    series["2025-01-29"] = 25;
    const auto run = SourceTrafficSpike::startingRun("2025-01-29", series, {}, kReferral);
    ASSERT_TRUE(run);
    EXPECT_EQ(*run, (SourceTrafficSpike::Run{"2025-01-29", "2025-01-29", 0, 25, 25, true}));
    EXPECT_EQ(SourceTrafficSpike::scan(series, {}, "2025-01-01", "2025-01-29", kReferral).size(), 1);

    series["2025-01-29"] = 24.9;
    EXPECT_FALSE(SourceTrafficSpike::startingRun("2025-01-29", series, {}, kReferral));

    // 13 reported days in the window: no usual level, however high the day.
    Series sparse;
    fill(sparse, "2025-01-16", 13, 0);
    sparse["2025-01-29"] = 1000;
    EXPECT_FALSE(SourceTrafficSpike::startingRun("2025-01-29", sparse, {}, kReferral));
    EXPECT_TRUE(SourceTrafficSpike::scan({}, {}, "2025-01-01", "2025-02-01", kReferral).isEmpty());
    EXPECT_TRUE(SourceTrafficSpike::scan(series, {}, "2025-02-01", "2025-01-01", kReferral).isEmpty());
}

TEST(SourceTrafficSpike, RunsGrowWalkBackAndClose) {
    Series series;
    fill(series, "2025-01-01", 40, 10);
    // Day 36 at 30 (above 2 x 10, below 5 x 10) is walked back over once day 37 starts the run.
    series["2025-02-05"] = 30;
    series["2025-02-06"] = 60;
    series.erase("2025-02-07");  // unreported inside the run
    series["2025-02-08"] = 20;   // exactly the continuation threshold
    series["2025-02-09"] = 19;   // ends the run
    series["2025-02-10"] = 80;   // starts a run of its own when scanned
    auto runs = SourceTrafficSpike::scan(series, {}, "2025-01-01", "2025-02-09", kReferral);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0], (SourceTrafficSpike::Run{"2025-02-05", "2025-02-08", 10, 60, 20 + 50 + 10, false}));

    // The next day starts a run that stays open; its walk-back may not reach the first run.
    runs = SourceTrafficSpike::scan(series, {}, "2025-01-01", "2025-02-10", kReferral);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].start, "2025-02-10");
    EXPECT_TRUE(runs[1].isOpen);

    // The walk-back stops at `from`.
    runs = SourceTrafficSpike::scan(series, {}, "2025-02-06", "2025-02-08", kReferral);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].start, "2025-02-06");
    EXPECT_TRUE(runs[0].isOpen);
}

TEST(SourceTrafficSpike, CompanionShareAndMinimumExtra) {
    Series browse;
    Series total;
    fill(browse, "2025-01-01", 28, 1000);
    fill(total, "2025-01-01", 28, 5000);
    browse["2025-01-29"] = 7000;  // up 6,000
    const struct {
        double totalRise;
        bool run;
    } cases[] = {{12000, false}, {10000, true}, {-100, true}};
    for (const auto& c : cases) {
        total["2025-01-29"] = 5000 + c.totalRise;
        EXPECT_EQ(SourceTrafficSpike::startingRun("2025-01-29", browse, total, kFeaturing).has_value(), c.run)
            << c.totalRise;
    }
    // Without companion data for the day the test passes.
    total.erase("2025-01-29");
    EXPECT_TRUE(SourceTrafficSpike::startingRun("2025-01-29", browse, total, kFeaturing));

    // The start minimum: 1,999 over a usual 0 starts nothing, 2,000 does.
    Series quiet;
    fill(quiet, "2025-01-01", 28, 0);
    quiet["2025-01-29"] = 1999;
    EXPECT_FALSE(SourceTrafficSpike::startingRun("2025-01-29", quiet, {}, kFeaturing));
    quiet["2025-01-29"] = 2000;
    EXPECT_TRUE(SourceTrafficSpike::startingRun("2025-01-29", quiet, {}, kFeaturing));

    // 4,999 extra impressions are dropped; 5,000 kept.
    browse["2025-01-29"] = 5999;
    browse["2025-01-30"] = 1000;
    EXPECT_TRUE(SourceTrafficSpike::scan(browse, {}, "2025-01-01", "2025-01-30", kFeaturing).isEmpty());
    browse["2025-01-29"] = 6000;
    EXPECT_EQ(SourceTrafficSpike::scan(browse, {}, "2025-01-01", "2025-01-30", kFeaturing).size(), 1);
}

TEST(DropScan, SeriesAndWeeklyBlocks) {
    const auto series = DropScan::dailySeries({{"2025-01-01", 1}, {"2025-01-04", 4}},
                                              {{"2025-01-04", 40}, {"2025-01-09", 9}});
    EXPECT_EQ(series.firstDay, DayMath::dayNumber("2025-01-01"));
    EXPECT_EQ(series.values, (DropScan::Slots{1, std::nullopt, std::nullopt, 4}));
    EXPECT_EQ(series.companions, (DropScan::Slots{std::nullopt, std::nullopt, std::nullopt, 40}));
    EXPECT_TRUE(DropScan::dailySeries({}, {}).values.empty());

    EXPECT_EQ(DropScan::reportedValues(series.values, -5, 99), (std::vector<double>{1, 4}));
    EXPECT_TRUE(DropScan::reportedValues(series.values, 3, 1).empty());

    DropScan::Slots days(28, 1.0);
    for (int k : {7, 8, 9}) days[k].reset();  // the second week keeps 4 values
    EXPECT_EQ(DropScan::weeklyBlocks(days).size(), 3);
    EXPECT_EQ(DropScan::weeklyBlocks(DropScan::Slots(10, 1.0)).size(), 1);
    EXPECT_TRUE(DropScan::weeklyBlocks({}).empty());
}

TEST(DropScan, NeedsEightyFourDaysAndSixOfSevenReported) {
    const MeanFallRules rules;
    const struct {
        int history;
        QList<int> missingDropDays;
        bool episode;
    } cases[] = {
        {84, {}, true},
        {83, {}, false},
        {84, {3}, true},
        {84, {2, 4}, false},
    };
    for (const auto& c : cases) {
        Series series;
        fill(series, "2025-01-01", c.history, 100);
        const QString dropStart = dayPlus("2025-01-01", c.history);
        fill(series, dropStart, 7, 40);
        for (int k : c.missingDropDays) series.erase(dayPlus(dropStart, k));
        const auto episodes = DropScan::episodes(series, {}, rules);
        ASSERT_EQ(episodes.size(), c.episode ? 1u : 0u) << c.history << " " << c.missingDropDays.size();
        if (!c.episode) continue;
        EXPECT_EQ(episodes[0].start, dropStart);
        EXPECT_EQ(episodes[0].end, dayPlus(dropStart, 6));
        EXPECT_EQ(episodes[0].days, 7);
        EXPECT_EQ(episodes[0].reference, 100);
        EXPECT_EQ(episodes[0].level, 40);
        EXPECT_TRUE(episodes[0].referenceIsLatest);
        EXPECT_EQ(episodes[0].referenceEnd, dayPlus(dropStart, -1));
    }
    EXPECT_TRUE(DropScan::episodes({}, {}, rules).empty());
}

TEST(DropScan, SlowestBlockIsTheReferenceAndEpisodesAreTwentyEightDaysApart) {
    const MeanFallRules rules;
    Series series;
    fill(series, "2025-01-01", 28, 90);  // the slowest block
    fill(series, "2025-01-29", 56, 100);
    fill(series, "2025-03-26", 60, 40);  // one long fall
    const auto episodes = DropScan::episodes(series, {}, rules);
    ASSERT_FALSE(episodes.empty());
    EXPECT_EQ(episodes[0].start, "2025-03-26");
    EXPECT_EQ(episodes[0].reference, 90);
    EXPECT_FALSE(episodes[0].referenceIsLatest);
    EXPECT_EQ(episodes[0].referenceDescription(false),
              "its slowest four weeks of the three months before (Jan 1 – 28, 2025)");
    EXPECT_EQ(episodes[0].referenceDescription(true),
              "its best four weeks of the three months before (Jan 1 – 28, 2025)");
    // A later episode would need its own reference weeks; none can start within 28 days.
    for (size_t k = 1; k < episodes.size(); ++k)
        EXPECT_GE(DayMath::dayNumber(episodes[k].start) - DayMath::dayNumber(episodes[k - 1].start), 28);

    // Equal levels: the most recent block, and the latest-block phrase whatever the flag.
    Series even;
    fill(even, "2025-01-01", 84, 100);
    fill(even, "2025-03-26", 7, 40);
    const auto latest = DropScan::episodes(even, {}, rules);
    ASSERT_EQ(latest.size(), 1);
    EXPECT_TRUE(latest[0].referenceIsLatest);
    EXPECT_EQ(latest[0].referenceDescription(true), "the four weeks ending Mar 25, 2025");

    // A block whose days are all 0 is the slowest, so nothing is measured against it.
    Series zero = even;
    fill(zero, "2025-01-01", 28, 0);
    EXPECT_TRUE(DropScan::episodes(zero, {}, rules).empty());
}

TEST(DropScan, ShiftEpisodesFindRisesToo) {
    Series series;
    fill(series, "2025-01-01", 84, 100);
    fill(series, "2025-03-26", 7, 200);
    const auto higher = [](const std::vector<double>& w, const DropScan::Reference& r) {
        return DropScan::mean(w) >= 1.25 * r.level;
    };
    const auto rises = DropScan::shiftEpisodes(series, {}, true, higher);
    ASSERT_EQ(rises.size(), 1);
    EXPECT_EQ(rises[0].start, "2025-03-26");
    EXPECT_EQ(rises[0].level, 200);
    EXPECT_TRUE(DropScan::shiftEpisodes(series, {}, false, higher).empty());
}
