// The extent of an app's day map told from its files' extents: each merge's counterpart over extents
// gives the extent of the map the merge builds, and an extent survives its compact form.
#include <gtest/gtest.h>

#include <random>

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Model/Accounts/IntegrationMetricsFile.h"
#include "Model/Metrics/DayExtent.h"
#include "Model/Sales/SalesMetricsFile.h"

using namespace orv;

namespace {

// Pads the day to two digits so that text order is date order: day(3) gives 2024-05-03, which
// sorts before 2024-05-12, while an unpadded 2024-05-3 would sort after it. The day maps depend on
// this order.
QString day(int n) {
    return QStringLiteral("2024-05-%1").arg(n, 2, 10, QLatin1Char('0'));
}

// hasReportData keeps its default of true, which makes this a report day and lets it start the
// report range.
DailyMetrics reported() {
    DailyMetrics m;
    m.firstTimeDownloads = 5;
    return m;
}

// A day that is in the map without report data. It can move the first or last day of an extent but
// not the first report day.
DailyMetrics ratedOnly() {
    DailyMetrics m;
    m.hasReportData = false;
    m.ratingCount = 3;
    return m;
}

// With 0 units the day is present in the sales but holds no sale, a difference the merges depend
// on.
SalesReportDay sold(double units) {
    SalesReportDay d;
    d.metrics[DailyMetric::units] = units;
    return d;
}

// Uses the provider's real mapping, from which the tests look up the column name that a row must
// carry to set a metric.
const std::map<CanonicalMetric, QString>& mapping() {
    return IntegrationProviderDescriptor::googleAnalytics().canonicalMetrics;
}

// What the map's own merges give, next to what the extents give.
std::pair<DayExtent, DayExtent> bothWays(const DailyMetricsByDay& daily, const SalesMetricsFile::Days& sales,
                                         const QList<IntegrationDailyRow>& rows) {
    // The reference path: sales go into the daily map first, then the integration rows, and the
    // extent is read off the finished map.
    const DailyMetricsByDay merged =
        IntegrationMetricsFile::merge(rows, SalesMetricsFile::mergeDaily(daily, sales), mapping());
    // Keeps the same nesting, sales before rows. Rows count from the first report day, and sales
    // can move that day earlier, so merging rows first could drop some that belong.
    const DayExtent extent = IntegrationMetricsFile::mergeExtent(
        rows, SalesMetricsFile::mergeExtent(DayExtent::of(daily), SalesMetricsFile::extent(sales)),
        mapping());
    return {DayExtent::of(merged), extent};
}

TEST(DayExtent, TheMergesOfExtentsMatchTheMergedMaps) {
    const QString active = mapping().at(CanonicalMetric::dailyActiveUsers);
    // The three parts of the expected extent are the first day, the last day and the first report
    // day.
    struct Case {
        const char* name;
        DailyMetricsByDay daily;
        SalesMetricsFile::Days sales;
        QList<IntegrationDailyRow> rows;
        DayExtent expected;
    };
    const std::optional<QString> none;
    // Two cases traced. Reports start on day 6 and sales cover days 2, 3, 4 and 8, with none sold
    // on 2 and 3: the extent starts at day 4, the first sale, and ends at day 8. With reports from
    // day 4, the row on day 2 is too early, the one on day 6 counts, and the one on day 13 sets no
    // mapped column, so the last day is 6.
    const Case cases[] = {
        {"nothing at all", {}, {}, {}, {}},
        {"reports alone", {{day(3), reported()}, {day(9), reported()}}, {}, {}, {day(3), day(9), day(3)}},
        {"a rating count before and after the reports widens, starts nothing",
         {{day(1), ratedOnly()}, {day(3), reported()}, {day(12), ratedOnly()}},
         {},
         {},
         {day(1), day(12), day(3)}},
        {"sales from before the reports start at the first sale, the days without one left out",
         {{day(6), reported()}},
         {{day(2), sold(0)}, {day(3), sold(0)}, {day(4), sold(2)}, {day(8), sold(1)}},
         {},
         {day(4), day(8), day(4)}},
        {"sales running past the reports end with them",
         {{day(2), reported()}, {day(5), reported()}},
         {{day(1), sold(0)}, {day(4), sold(0)}, {day(11), sold(0)}},
         {},
         {day(2), day(11), day(2)}},
        {"sales that end before the first report day and never sold add nothing",
         {{day(1), ratedOnly()}, {day(8), reported()}},
         {{day(2), sold(0)}, {day(5), sold(0)}},
         {},
         {day(1), day(8), day(8)}},
        {"sales without a sale and without report days add nothing",
         {{day(4), ratedOnly()}},
         {{day(2), sold(0)}, {day(9), sold(0)}},
         {},
         {day(4), day(4), none}},
        {"sales alone",
         {},
         {{day(3), sold(0)}, {day(5), sold(1)}, {day(7), sold(0)}},
         {},
         {day(5), day(7), day(5)}},
        {"integration rows from the first report day on, when they set a column",
         {{day(1), ratedOnly()}, {day(4), reported()}},
         {},
         {{day(2), {{active, 1}}}, {day(6), {{active, 2}}}, {day(13), {{"unmapped", 9}}}},
         {day(1), day(6), day(4)}},
        {"integration rows without a report day add nothing",
         {{day(4), ratedOnly()}},
         {},
         {{day(6), {{active, 2}}}},
         {day(4), day(4), none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [fromMap, fromExtents] = bothWays(c.daily, c.sales, c.rows);
        // Each way is held against the written expectation and not just against the other, so an
        // error common to both still shows.
        EXPECT_EQ(fromMap, c.expected);
        EXPECT_EQ(fromExtents, c.expected);
    }
}

TEST(DayExtent, AgreesWithTheMergedMapOverEveryKindOfDayMixed) {
    // Each of a fortnight's days drawn at random as absent or with or without report data, sold or not,
    // with or without an integration value; a fixed seed.
    std::mt19937 random(39);
    const QString active = mapping().at(CanonicalMetric::dailyActiveUsers);
    for (int round = 0; round < 2000; ++round) {
        DailyMetricsByDay daily;
        SalesMetricsFile::Days sales;
        QList<IntegrationDailyRow> rows;
        for (int d = 1; d <= 14; ++d) {
            // Results 0 and 3 both leave the day out, so about half the days are gaps and a
            // quarter are of each kind.
            switch (random() % 4) {
                case 1:
                    daily.emplace(day(d), reported());
                    break;
                case 2:
                    daily.emplace(day(d), ratedOnly());
                    break;
                default:
                    break;
            }
            switch (random() % 4) {
                case 1:
                    sales.emplace(day(d), sold(0));
                    break;
                case 2:
                    sales.emplace(day(d), sold(3));
                    break;
                default:
                    break;
            }
            // Rows with an unmapped column are drawn too, since they must not widen the extent.
            switch (random() % 5) {
                case 1:
                    rows.append({day(d), {{active, 1}}});
                    break;
                case 2:
                    rows.append({day(d), {{"unmapped", 1}}});
                    break;
                default:
                    break;
            }
        }
        const auto [fromMap, fromExtents] = bothWays(daily, sales, rows);
        // No expectation is written down here; the merged map is the reference. The first mismatch
        // ends the test and names its round.
        ASSERT_EQ(fromExtents, fromMap) << "round " << round;
    }
}

TEST(DayExtent, ReadsBackFromItsBytesAndRefusesOthers) {
    // Covers the three valid shapes: empty, days without a report day, and all three days.
    for (const DayExtent& extent :
         {DayExtent{}, DayExtent{day(1), day(9), std::nullopt}, DayExtent{day(1), day(9), day(3)}})
        EXPECT_EQ(DayExtent::decode(extent.encode()), extent);
    const QByteArray bytes = DayExtent{day(1), day(9), day(3)}.encode();
    // Cuts at every length from 0 up to one byte short. Even empty input is refused, so an empty
    // extent has an encoding of its own.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(DayExtent::decode(bytes.left(cut))) << cut;
    // Surplus bytes are refused as well, so the length has to fit exactly.
    EXPECT_FALSE(DayExtent::decode(bytes + "x"));
    QByteArray otherLayout = bytes;
    // Changes only the first byte, so the refusal must come from that byte and not from the days.
    otherLayout[0] = 2;
    EXPECT_FALSE(DayExtent::decode(otherLayout));
    // A first day without a last is no extent.
    EXPECT_FALSE(DayExtent::decode(DayExtent{day(1), std::nullopt, std::nullopt}.encode()));
}

}  // namespace
