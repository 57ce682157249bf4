// A graph tab's data, range history, breakdown loads and export document.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Storage/DataPaths.h"
#include "app/Common/TimelineFixture.h"
#include "app/Models/Charts/BreakdownLoad.h"
#include "app/Models/Charts/GraphExportDocument.h"
#include "app/Models/Charts/GraphRangeHistory.h"
#include "app/Models/Charts/GraphTabData.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// Shared by the tests below. It reads first-time downloads, the number that days() fills in.
const GraphableColumn downloads(MetricKey::firstTimeDownloads);

// Builds a map with 10 downloads on each day, also on days marked as having no report. The flag
// alone therefore decides whether a day has a value, and a span that looked only at the number
// would come out too long.
DailyMetricsByDay days(const QList<std::pair<const char*, bool>>& reported) {
    DailyMetricsByDay out;
    for (const auto& [day, has] : reported) {
        DailyMetrics d;
        d.hasReportData = has;
        d.firstTimeDownloads = 10;
        out[QString::fromLatin1(day)] = d;
    }
    return out;
}

}  // namespace

TEST(GraphTabData, ValueSpanCutsDaysWithoutAValue) {
    EXPECT_EQ(GraphTabData::valueSpan({}, downloads, "2025-01-01", "2025-01-31"),
              (DayMath::DateSpan{"2025-01-01", "2025-01-31"}))
        << "an empty map gives the fallbacks";
    // The fallback dates are passed here too but must not be used, because the map is not empty.
    const auto none = days({{"2025-03-01", false}, {"2025-03-05", false}});
    EXPECT_EQ(GraphTabData::valueSpan(none, downloads, "2025-01-01", "2025-01-31"),
              (DayMath::DateSpan{"2025-03-01", "2025-03-05"}))
        << "no day with a value gives the map's extent";
    // Only the ends are trimmed. March 1 and March 6 fall away, while March 3 has no value either
    // but stays inside the span because days with values lie on both sides.
    const auto some = days({{"2025-03-01", false},
                            {"2025-03-02", true},
                            {"2025-03-03", false},
                            {"2025-03-04", true},
                            {"2025-03-06", false}});
    EXPECT_EQ(GraphTabData::valueSpan(some, downloads, "2025-01-01", "2025-01-31"),
              (DayMath::DateSpan{"2025-03-02", "2025-03-04"}));
}

TEST(GraphTabData, NewMetricsAlwaysRaiseTheRevisionAndEventsAnnounceOnlyChanges) {
    const auto daily = days({{"2025-03-02", true}, {"2025-03-04", true}});
    const AppEvent release = orvtest::timelineEvent("2025-03-03", "2.0", EventType::version);
    // The first metrics and events come in through the constructor, which leaves the revision at
    // 0.
    GraphTabData data("1", downloads, "2025-01-01", "2025-01-31", daily, {release});
    // The spies are attached after construction, so they count only what the calls below send out.
    QSignalSpy metrics(&data, &GraphTabData::dailyChanged);
    QSignalSpy events(&data, &GraphTabData::eventsChanged);
    EXPECT_EQ(data.revision(), 0);
    // The same map is applied twice on purpose. Metrics are not compared with the old ones, so the
    // revision goes from 0 to 2 with two signals.
    data.apply(daily);
    data.apply(daily);
    EXPECT_EQ(data.revision(), 2);
    EXPECT_EQ(metrics.count(), 2);

    // New metrics also move the data span, so dataStart and dataEnd follow the new map and do not
    // keep the dates from construction.
    data.apply(days({{"2025-04-01", true}, {"2025-04-09", true}}));
    EXPECT_EQ(data.dataStart(), "2025-04-01");
    EXPECT_EQ(data.dataEnd(), "2025-04-09");

    // Events, unlike metrics, are compared with the list held, and the signal goes out only on a
    // difference.
    data.reloadEvents(QList<AppEvent>{release});
    EXPECT_EQ(events.count(), 0) << "the same list announces nothing";
    // An empty optional differs from the list held, so it clears the events and sends one signal.
    data.reloadEvents(std::nullopt);
    EXPECT_EQ(events.count(), 1);
    EXPECT_TRUE(data.events().isEmpty()) << "an app no longer tracked has no events";
}

TEST(GraphTabData, ChangesConcernAnAppUnlessTheyNameAnother) {
    // A change that names no app counts for whichever app is asked about.
    EXPECT_TRUE(GraphTabData::concernsApp(std::nullopt, "1"));
    EXPECT_TRUE(GraphTabData::concernsApp(QString("1"), "1"));
    EXPECT_FALSE(GraphTabData::concernsApp(QString("2"), "1"));
}

TEST(GraphTabData, TotalSeriesKeepsEmptyBucketsAndSmoothsDailyRatings) {
    const DailyMetricsByDay daily = orvtest::timelineDays("2025-03-16", 40);
    // January 6 is a Monday and March 16 a Sunday, so the 70 days make exactly ten whole weeks,
    // with indices 0 to 9.
    const auto weeks =
        GraphTabData::totalSeries(daily, downloads, GraphGranularity::week, "2025-01-06", "2025-03-16");
    ASSERT_EQ(weeks.size(), 10);
    EXPECT_FALSE(weeks[0].value) << "a week before the data keeps its point";
    EXPECT_TRUE(weeks[9].value);
    EXPECT_EQ(weeks[9].range, "Mar 10 – 16, 2025");
    EXPECT_EQ(weeks[9].index, 9);

    // This column is computed in two ways: day buckets use a smoothed figure, longer buckets the
    // plain figure of their own days.
    const GraphableColumn velocity = GraphableColumn::derived(GraphableColumn::Case::ratingsPerThousand);
    // The rating counts are derived from the whole map and handed to the smoothing, so the
    // expected value is not limited to the seven days charted.
    const auto counts = MetricsAggregator::ratingCountSeries(daily);
    const auto byDay =
        GraphTabData::totalSeries(daily, velocity, GraphGranularity::day, "2025-03-10", "2025-03-16");
    ASSERT_EQ(byDay.size(), 7);
    EXPECT_EQ(byDay[6].value, MetricsAggregator::smoothedRatingsPerThousand(daily, "2025-03-16", counts));
    // Without this check the test would also pass if smoothing made no difference: the plain
    // figure for March 16 alone must not equal the charted one.
    EXPECT_NE(byDay[6].value,
              velocity.value(MetricsAggregator::aggregate(daily, "2025-03-16", "2025-03-16")));
    // The same seven days form a single week bucket, whose value must equal the aggregate over the
    // full week, unsmoothed.
    const auto byWeek =
        GraphTabData::totalSeries(daily, velocity, GraphGranularity::week, "2025-03-10", "2025-03-16");
    EXPECT_EQ(byWeek[0].value,
              velocity.value(MetricsAggregator::aggregate(daily, "2025-03-10", "2025-03-16")));
}

TEST(GraphRangeHistory, DragsStackAndMenuPicksStartOver) {
    // The flag picks the starting entry: false starts at lifetime, true at the range the tab was
    // opened with.
    GraphRangeHistory h = GraphRangeHistory::initial(false);
    EXPECT_EQ(h.choice, GraphRangeChoice::preset(GraphRangePreset::Kind::lifetime));
    // Each push stores the range being left. After both drags the stack holds lifetime and the
    // January 1 to February 1 range, and the third push equals the current range, so the size
    // stays 2.
    h.push("2025-01-01", "2025-02-01");
    h.push("2025-01-10", "2025-01-20");
    h.push("2025-01-10", "2025-01-20");
    EXPECT_EQ(h.previous.size(), 2) << "the range already shown pushes nothing";
    EXPECT_TRUE(h.goBack());
    EXPECT_TRUE(h.goBack());
    // With nothing left to return to, goBack reports false and leaves the choice where it is, at
    // lifetime.
    EXPECT_FALSE(h.goBack());
    EXPECT_EQ(h.choice, GraphRangeChoice::preset(GraphRangePreset::Kind::lifetime));

    h.push("2025-01-01", "2025-02-01");
    // Lifetime is also the entry at the bottom of the stack here. Picking it from the menu still
    // counts as a fresh start and not as a step back.
    h.select(GraphRangeChoice::preset(GraphRangePreset::Kind::lifetime));
    EXPECT_FALSE(h.canGoBack()) << "a menu pick after a drag empties the stack";
    h.push("2025-01-01", "2025-02-01");
    // The current choice is the dragged range itself, so this selects what is already shown.
    h.select(h.choice);
    EXPECT_TRUE(h.canGoBack()) << "picking the current entry keeps the stack";
    h.select(GraphRangeChoice::preset(GraphRangePreset::Kind::last30Days));
    EXPECT_FALSE(h.canGoBack()) << "another entry empties it";
}

TEST(GraphRangeHistory, MenuAndResolution) {
    GraphRangeHistory h = GraphRangeHistory::initial(true);
    EXPECT_EQ(h.choice, GraphRangeChoice::asOpened());
    // The first argument adds the "Selection" entry for the range the tab was opened with. The
    // last lines of this group pass false and get the presets straight away.
    auto menu = h.menu(true, "2024-01-01", "2025-03-12");
    EXPECT_EQ(menu.first().title, "Selection");
    h.push("2025-01-01", "2025-02-01");
    menu = h.menu(true, "2024-01-01", "2025-03-12");
    // A dragged range gets its own "Custom" entry right after "Selection". It carries the dates,
    // so the menu can mark it as current.
    EXPECT_EQ(menu[1],
              (GraphRangeHistory::MenuEntry{"Custom", GraphRangeChoice::custom("2025-01-01", "2025-02-01")}));
    EXPECT_EQ(menu.last().title, "Lifetime");
    EXPECT_EQ(GraphRangeHistory::initial(false).menu(false, "2024-01-01", "2025-03-12").first().title,
              GraphRangeChoice::options("2024-01-01", "2025-03-12").first().title());

    // As opened, the first two dates are returned unchanged and the data's own span does not
    // matter.
    EXPECT_EQ(GraphRangeHistory::resolve(GraphRangeChoice::asOpened(), "2025-02-03", "2025-02-09",
                                         "2024-01-01", "2025-03-12"),
              (DayMath::DateSpan{"2025-02-03", "2025-02-09"}));
    // March 12 counts as the last of the seven days, so the first is March 6.
    EXPECT_EQ(GraphRangeHistory::resolve(GraphRangeChoice::preset(GraphRangePreset::Kind::last7Days), "", "",
                                         "2024-01-01", "2025-03-12"),
              (DayMath::DateSpan{"2025-03-06", "2025-03-12"}))
        << "presets count back from the data's last day";
}

TEST(BreakdownLoad, KeysAndAMissingDatabase) {
    // The key joins the dimension, both dates and a number. The checks below change one part at a
    // time, since a difference in either must make a different key.
    const BreakdownLoadKey key{BreakdownDimension::territory, "2025-01-01", "2025-01-31", 3};
    EXPECT_EQ(key, (BreakdownLoadKey{BreakdownDimension::territory, "2025-01-01", "2025-01-31", 3}));
    EXPECT_NE(key, (BreakdownLoadKey{BreakdownDimension::territory, "2025-01-01", "2025-01-31", 4}));
    EXPECT_NE(key, (BreakdownLoadKey{BreakdownDimension::device, "2025-01-01", "2025-01-31", 3}));
    // A fresh temporary directory holds no database under this path. The load must come back empty
    // without throwing, just as it does when no path is given at all.
    orvtest::TempDir root;
    const DataPath cache = DataPaths(root.path()).instanceCache().child("123");
    EXPECT_TRUE(
        loadDimensionalDaily(cache, "App Store Downloads", {"firstTimeDownloads"}, key, {}, {}).empty());
    EXPECT_TRUE(loadDimensionalDaily(std::nullopt, "App Store Downloads", {"firstTimeDownloads"}, key, {}, {})
                    .empty());
    // The two titles are worded separately: the menu one starts with "By" in lower-case wording,
    // the table one is a capitalised heading.
    EXPECT_EQ(breakdownMenuTitle(BreakdownDimension::sourceInfo), "By app referrer");
    EXPECT_EQ(breakdownTableTitle(BreakdownDimension::sourceInfo), "App Referrer");
}

TEST(GraphExportDocument, FileNamesAndSubtitles) {
    GraphExportDocument d;
    d.appName = "A/B";
    d.metricName = "Downloads";
    d.range = "Mar 1 – Mar 31, 2025";
    d.grain = GraphGranularity::week;
    d.dimension = BreakdownDimension::device;
    // The slash in the app name becomes a dash, as a file name cannot hold it. The dimension is
    // joined to the metric with "by".
    EXPECT_EQ(d.fileName(), "A-B – Downloads by Device – Mar 1 – Mar 31, 2025");
    // Each bullet is an entry of its own, so three texts give five parts.
    EXPECT_EQ(d.subtitleParts(), (QStringList{"Mar 1 – Mar 31, 2025", "•", "By week", "•", "By Device"}));
    // Without a dimension the "by Device" piece and its bullet both disappear, which leaves the
    // three parts counted at the end.
    d.dimension.reset();
    d.appName = "  Time: \tTracker\n";
    EXPECT_EQ(d.fileName(), "Time - Tracker – Downloads – Mar 1 – Mar 31, 2025")
        << "a colon ending a part reads as a spaced dash, control characters go, the ends are trimmed";
    d.appName = "Levenry: Demo Baking App";
    EXPECT_EQ(d.fileName(), "Levenry - Demo Baking App – Downloads – Mar 1 – Mar 31, 2025");
    d.appName = "Alarm 9:41";
    EXPECT_EQ(d.fileName(), "Alarm 9-41 – Downloads – Mar 1 – Mar 31, 2025") << "a colon inside a word";
    EXPECT_EQ(d.subtitleParts().size(), 3);
}
