// The digest given to the AI tool: value and change texts, coverage lines, the comparison sections,
// the breakdown section's top five and missing splits, events and observations.
#include <gtest/gtest.h>

#include "Catalog/BreakdownMetric.h"
#include "Services/Reports/ReportDigest.h"
#include "platform/DayMath.h"
#include "support/DailyMetricsBuilders.h"
#include "support/InsightBuilders.h"

namespace orv {
namespace {

using orvtest::dayMetrics;
using Style = ReportDigest::Style;

// Default period of input(). March has 31 days and the month before it 28, which is where the day
// counts and totals expected below come from.
const ReportPeriod kMarch{ReportCadence::monthly, "2025-03-01", "2025-03-31"};

// The fixed date in.today lies after the end of March, so the period is already closed, and it is
// the date printed after WRITTEN in the digest.
ReportDigestInput input(DailyMetricsByDay daily, ReportPeriod period = kMarch) {
    ReportDigestInput in;
    in.appName = "Tide";
    in.currency = "USD";
    in.period = period;
    in.today = "2025-04-02";
    in.daily = std::move(daily);
    return in;
}

// Gives every day from the first to the last, both included, the same values, so a period's total
// is its number of days times the value.
DailyMetricsByDay days(const QString& from, const QString& through, orvtest::MetricValues values) {
    DailyMetricsByDay daily;
    for (const QString& day : DayMath::days(from, through)) daily[day] = dayMetrics(values);
    return daily;
}

TEST(ReportDigest, ValueAndChangeTexts) {
    struct Case {
        std::optional<double> value;
        Style style;
        const char* expected;
    };
    // Ties round away from zero: 1234.5 becomes 1,235 and 2.25 becomes 2.3. A perDay figure has a
    // decimal at 2.25 but none at 150.4. Seconds are split into minutes, 200 = 3 * 60 + 20. A
    // missing value gives a dash, which keeps it apart from a real 0.
    const Case values[] = {
        {std::nullopt, Style::count, "—"}, {1234.5, Style::count, "1,235"},
        {-3, Style::money, "-$3.00"},      {1234.5, Style::money, "$1,234.50"},
        {0.1234, Style::share, "12.34%"},  {0, Style::perDay, "0"},
        {2.25, Style::perDay, "2.3"},      {150.4, Style::perDay, "150"},
        {200, Style::seconds, "3m 20s"},
    };
    for (const Case& c : values)
        EXPECT_EQ(ReportDigest::format(c.value, c.style, "USD"), QString::fromUtf8(c.expected)) << c.expected;
    struct Change {
        std::optional<double> value, other;
        Style style;
        const char* expected;
    };
    // Relative change is taken against the other value: (1234 - 1100) / 1100 = 12.2%. Against 0
    // there is no ratio, so 5 is "new" and 0 is "flat". A change too small to show is flat as
    // well: 1000.4 against 1000 is 0.04%. Shares are compared in percentage points, 13.25% - 12% =
    // 1.25 pp. Without a value the text is empty, so a caller can append the result
    // unconditionally.
    const Change changes[] = {
        {5, 0, Style::count, "; new"},
        {0, 0, Style::count, "; flat"},
        {1000.4, 1000, Style::count, "; flat"},
        {1234, 1100, Style::count, "; up 12.2%"},
        {96, 100, Style::money, "; down 4.0%"},
        {0.12004, 0.12001, Style::share, "; flat"},
        {0.1325, 0.12, Style::share, "; up 1.25 pp"},
        {std::nullopt, 3, Style::count, ""},
    };
    for (const Change& c : changes)
        EXPECT_EQ(ReportDigest::changeText(c.value, c.other, c.style), QString::fromUtf8(c.expected))
            << c.expected;
    EXPECT_EQ(ReportDigest::signedCount(12), "+12");
    // Zero takes the plus sign too.
    EXPECT_EQ(ReportDigest::signedCount(0), "+0");
    EXPECT_EQ(ReportDigest::signedCount(-3), "-3");
    // These sizes tie the test to the line tables: adding or removing a rate or snapshot line has
    // to be matched here.
    EXPECT_EQ(ReportDigest::rateLines().size(), 12);
    EXPECT_EQ(ReportDigest::snapshotLines().size(), 4);
}

TEST(ReportDigest, CoverageLines) {
    // Mar 1 to 29 have data and the two days after them are named as missing, which gives 29 of
    // 31.
    ReportDigestInput in = input(days("2025-03-01", "2025-03-29", {{"impressions", 1}}));
    in.missingDays = {"2025-03-30", "2025-03-31"};
    EXPECT_EQ(
        ReportDigest::coverageLine(in),
        "COVERAGE: 29 of 31 days reported. Apple had not yet reported Mar 30, Mar 31 when this was written, "
        "so totals for this period are incomplete and should be described as such.");
    // The days hold impressions only, so no rating sample exists inside or outside the period.
    EXPECT_TRUE(ReportDigest::ratingsCoverageLine(in)->contains(
        "no rating count has been recorded for this app yet"));
    // This adds a day before the period. A first sample now exists, but March itself still has
    // none, so the line stays and names that sample's date.
    in.daily["2025-02-20"].ratingCount = 4;
    EXPECT_TRUE(
        ReportDigest::ratingsCoverageLine(in)->contains("its first sample for this app is 2025-02-20;"));
    // With one sample before the period and one inside it the ratings need no caveat, and the
    // function returns no line at all.
    in.daily["2025-03-10"].ratingCount = 5;
    EXPECT_FALSE(ReportDigest::ratingsCoverageLine(in));
    // Taking the February sample away leaves Mar 10 as the first one. It lies inside the period,
    // so the line now limits the rating figures to the days from there on.
    in.daily.erase("2025-02-20");
    EXPECT_EQ(
        *ReportDigest::ratingsCoverageLine(in),
        "RATINGS COVERAGE: rating counts are recorded from 2025-03-10, so this period's rating figures cover "
        "2025-03-10 onward only. Apple publishes the rating count as a current total with no history behind "
        "it.");
}

TEST(ReportDigest, ComparisonSectionsAndTheYearEarlier) {
    // February has 28 days and March 31, at 10 downloads a day: 280 against 310, and 30 / 280 =
    // 10.7%.
    DailyMetricsByDay daily = days("2025-02-01", "2025-03-31", {{"firstTimeDownloads", 10}});
    const QString monthly = ReportDigest::text(input(daily));
    EXPECT_TRUE(
        monthly.contains("REPORT: Monthly, March 2025 (2025-03-01 to 2025-03-31)\nWRITTEN: 2025-04-02\n"));
    EXPECT_TRUE(
        monthly.contains("== THIS PERIOD vs PRIOR PERIOD (February 2025, 2025-02-01 to 2025-02-28) ==\n"
                         "Days with data: 31 of 31 vs 28 of 28.\nTotals:\n"));
    EXPECT_TRUE(monthly.contains("  First-time downloads: 310 (prior 280; up 10.7%)\n"));
    EXPECT_FALSE(monthly.contains("  Crashes:"));  // present in neither period
    EXPECT_FALSE(monthly.contains("A YEAR EARLIER"));
    // Sections are parted by one empty line, and the events section is printed with a sentence of
    // its own even when there is nothing to list.
    EXPECT_TRUE(
        monthly.contains("\n\n== EVENTS (releases, campaigns, features the user recorded) ==\nNone recorded "
                         "in this period or the one before.\n\n== OBSERVATIONS"));
    // The digest ends without a line feed after the last section.
    EXPECT_TRUE(monthly.endsWith("(Orvenna's own detectors) ==\nNone."));

    // One day with data in March 2024 is enough to bring in the year-earlier section. Its coverage
    // reads 1 of 31, and the change is still worked out from the raw totals: (310 - 7) / 7 =
    // 4328.6%.
    daily["2024-03-15"] = dayMetrics({{"firstTimeDownloads", 7}});
    const QString withYearAgo = ReportDigest::text(input(daily));
    EXPECT_TRUE(withYearAgo.contains(
        "\n\n== THIS PERIOD vs A YEAR EARLIER (March 2024, 2024-03-01 to 2024-03-31) ==\n"
        "Days with data: 31 of 31 vs 1 of 31.\n"));
    EXPECT_TRUE(withYearAgo.contains("  First-time downloads: 310 (a year earlier 7; up 4328.6%)\n"));
    // The same day map, now read for one week: the map may hold far more days than the period, and
    // the period alone decides which of them are used.
    const QString weekly =
        ReportDigest::text(input(daily, {ReportCadence::weekly, "2025-03-03", "2025-03-09"}));
    EXPECT_FALSE(weekly.contains("A YEAR EARLIER"));
    EXPECT_TRUE(
        weekly.contains(QString::fromUtf8("REPORT: Weekly, Mar 3 – 9, 2025 (2025-03-03 to 2025-03-09)")));
}

TEST(ReportDigest, BreakdownTopFiveAndMissingSplits) {
    ReportDigestInput in = input(days("2025-02-01", "2025-03-31", {{"firstTimeDownloads", 10}}));
    // With no breakdown file stored, all nine metric and dimension pairs are listed as missing, in
    // the order in which the section handles them.
    EXPECT_EQ(ReportDigest::breakdownSection(in).last(),
              QString::fromUtf8(
                  "No breakdown is stored for: downloads by source; downloads by territory; downloads "
                  "by device; impressions by source; sales by territory; sales by product; "
                  "installations by source; deletions by territory; crashes by device. Don’t guess at "
                  "those splits."));

    // Files are stored under the metric's reportName. The metric asked for is totalDownloads,
    // while the rows below are keyed by firstTimeDownloads, so the section has to build the total
    // from its parts.
    const BreakdownMetric downloads = *BreakdownMetric::named("totalDownloads");
    BreakdownFile file;
    // Only the territory split is declared, so source and device must still be reported as missing
    // for downloads.
    file.dimensions = {"territory"};
    // Seven codes are two more than the five rows shown. The empty code is one of the two that get
    // folded together, so it needs no name here.
    const QStringList codes = {"US", "DE", "FR", "GB", "JP", "IT", ""};
    for (qsizetype i = 0; i < codes.size(); ++i) {
        // The March rows run 70, 60, 50, 40, 30, 20, 10 and add up to 280. The February rows are
        // 10 each and add up to 70. These sums are the bases of the percentages below.
        file.rows["2025-03-10"]["firstTimeDownloads"]["territory"][codes[i]] = double(70 - i * 10);
        file.rows["2025-02-10"]["firstTimeDownloads"]["territory"][codes[i]] = 10;
    }
    in.breakdowns[downloads.reportName] = file;
    const QStringList lines = ReportDigest::breakdownSection(in);
    const qsizetype at = lines.indexOf("Downloads by territory:");
    // The lines after this one index relative to the heading, so a missing heading has to stop the
    // test here.
    ASSERT_GE(at, 0);
    // 70 / 280 = 25.0% and 10 / 70 = 14.3%. The change compares the counts, not the shares: (70 -
    // 10) / 10 = 600%.
    EXPECT_EQ(lines[at + 1], "  United States: 70 (25.0%) vs 10 (14.3%); up 600.0%");
    EXPECT_EQ(lines[at + 2], "  Germany: 60 (21.4%) vs 10 (14.3%); up 500.0%");
    // Five named rows come first, so the remainder is the sixth line. It sums 20 + 10 = 30 of 280
    // against 10 + 10 = 20 of 70, and carries no change text.
    EXPECT_EQ(lines[at + 6], "  Other (2 more): 30 (10.7%) vs 20 (28.6%)");
    // Downloads by territory has left the missing list, while its two sibling splits remain.
    EXPECT_TRUE(lines.last().startsWith(
        "No breakdown is stored for: downloads by source; downloads by device; impressions"));
}

TEST(ReportDigest, EventsAndObservations) {
    ReportDigestInput in = input({}, {ReportCadence::weekly, "2025-03-03", "2025-03-09"});
    // The events are given newest first and come out oldest first. Mar 3 and Mar 9 are the first
    // and last day of the week, so both ends count as inside. The platform value turns into a
    // readable prefix, and an event without one gets no prefix.
    in.events = {{"2025-03-09", "2.1", EventType::version, EventOrigin::versionHistory, QString("IOS")},
                 {"2025-03-03", "Spring campaign", EventType::campaign, EventOrigin::manual, std::nullopt},
                 {"2025-02-25", "Old", EventType::other, EventOrigin::manual, std::nullopt}};
    EXPECT_EQ(ReportDigest::eventsSection(in),
              QStringList({"== EVENTS (releases, campaigns, features the user recorded) ==", "This period:",
                           QString::fromUtf8("  Mar 3, 2025 — Spring campaign (Campaign)"),
                           QString::fromUtf8("  Mar 9, 2025 — iPhone & iPad: 2.1 (Version)"),
                           "Prior period:", QString::fromUtf8("  Feb 25, 2025 — Old (Other)")}));
    // Removes the only event of the prior week. That heading then becomes a single closing line,
    // while this period's events are still listed.
    in.events.removeLast();
    EXPECT_EQ(ReportDigest::eventsSection(in).last(), "Prior period: none.");

    const Insight drop = orvtest::InsightCard("downloadsDrop", "2025-03-05")
                             .severity(Insight::Severity::problem)
                             .texts("Downloads fell", "By a third.");
    const Insight best = orvtest::InsightCard("bestDownloadDay", "2025-03-05")
                             .severity(Insight::Severity::celebration)
                             .texts("Best day", "Ever.");
    // A copy of the drop that differs only in rawKind, so its absence from the result can come
    // from that kind alone.
    Insight report = drop;
    report.rawKind = "weeklyReport";
    // The celebration is passed first on the same day as the problem, which makes severity decide
    // the order: the problem is expected on top.
    in.insights = {best, report, drop};
    const QStringList lines = ReportDigest::observationsSection(in);
    // One heading plus two observations; the weeklyReport insight is left out.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QString::fromUtf8("  Mar 5, 2025 — Downloads fell By a third."));
    EXPECT_EQ(lines[2], QString::fromUtf8("  Mar 5, 2025 — Best day Ever."));
}

}  // namespace
}  // namespace orv
