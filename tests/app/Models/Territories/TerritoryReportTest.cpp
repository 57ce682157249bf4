// The Territories tab's report over a fake reader, its sort, changes and shares, and the map scale.
#include <gtest/gtest.h>

#include "app/Models/Territories/TerritoryReport.h"
#include "platform/DayMath.h"

using namespace orv;
using Column = TerritoryReport::Column;
using Range = TerritoryReport::Range;
using Read = TerritoryReport::Read;

namespace {

// Reads keyed by the first metric key; days as given.
struct FakeReader {
    // A metric without an entry here reads as nothing at all, which is how a test leaves one out.
    std::map<QString, Read> byMetric;
    // One entry for each read, as "metric from..through", so a test can check which days were
    // asked for.
    QStringList calls;
    std::optional<Read> operator()(const QString&, const QStringList& metrics, const QString& from,
                                   const QString& through) {
        calls.append(metrics.first() + " " + from + ".." + through);
        const auto it = byMetric.find(metrics.first());
        if (it == byMetric.end()) return std::nullopt;
        Read out;
        // Days are ISO text, year first and zero-padded, so comparing the strings compares the
        // dates. Both ends of the range count.
        for (const auto& [day, values] : it->second.byDay)
            if (from <= day && day <= through) out.byDay[day] = values;
        // Handed back whole, even for days outside the range asked for, so the report itself has
        // to count just those in its period.
        out.uncovered = it->second.uncovered;
        return out;
    }
};

// `days` consecutive days from `first`, each with the same per-territory values.
Read everyDay(const QString& first, int days, std::map<QString, double> values,
              QSet<QString> uncovered = {}) {
    Read read;
    // Going through day numbers carries the run over the end of a month with no date arithmetic on
    // text.
    for (int i = 0; i < days; ++i) read.byDay[DayMath::dayString(DayMath::dayNumber(first) + i)] = values;
    read.uncovered = uncovered;
    return read;
}

// Without a figure the key is absent from the row, which is not the same as a figure of 0.
TerritoryReport::Row row(const char* code, std::optional<double> figure) {
    TerritoryReport::Row r{code, {}, {}};
    if (figure) r.current.insert(Column::sales, *figure);
    return r;
}

}  // namespace

// The two days are the first and last with data. Seven days ending March 10 start on March 4, and
// the week before would start on February 25. Data from March 1 is too short for it, so there is
// no previous period; data from February 25 just fits.
TEST(TerritoryReport, Periods) {
    const auto [period, previous] = TerritoryReport::periods(Range::last7, "2025-03-01", "2025-03-10");
    EXPECT_EQ(period, (TerritoryReport::Period{"2025-03-04", "2025-03-10"}));
    EXPECT_FALSE(previous);
    EXPECT_EQ(TerritoryReport::periods(Range::last7, "2025-02-25", "2025-03-10").second,
              (TerritoryReport::Period{"2025-02-25", "2025-03-03"}));
    // Thirty days would reach back to February 9, so the period is cut to the first day, March 5,
    // and nothing is left to compare it with.
    const auto clamped = TerritoryReport::periods(Range::last30, "2025-03-05", "2025-03-10");
    EXPECT_EQ(clamped.first, (TerritoryReport::Period{"2025-03-05", "2025-03-10"}));
    EXPECT_FALSE(clamped.second);
    EXPECT_FALSE(TerritoryReport::periods(Range::allTime, "2020-01-01", "2025-03-10").second);
}

TEST(TerritoryReport, BuildsColumnsRowsTotalsAndCoverage) {
    FakeReader reader;
    // Fourteen days: a full previous week and a full current week.
    reader.byMetric["impressions"] = everyDay("2025-03-01", 14, {{"US", 10}, {"DE", 5}, {"AT", 1}});
    // Unique impressions get no column of their own, but the conversion rate divides by them: the
    // US rate below is 2 / 8, not 2 / 10.
    reader.byMetric["uniqueImpressions"] = everyDay("2025-03-01", 14, {{"US", 8}, {"DE", 4}, {"FR", 2}});
    reader.byMetric["firstTimeDownloads"] = everyDay("2025-03-01", 14, {{"US", 2}, {"DE", 1}, {"JP", 3}});
    reader.byMetric["preOrderDownloads"] = everyDay("2025-03-01", 14, {{"FR", 1}});
    // Page views: all zero in the period.
    reader.byMetric["pageViews"] = everyDay("2025-03-08", 7, {{"US", 0}});
    // Sales: data only from the 10th, so the previous week has fewer days: no previous figures.
    reader.byMetric["sales"] =
        everyDay("2025-03-10", 5, {{"US", 3.5}}, {"2025-03-08", "2025-03-09", "2025-02-01"});

    // std::ref makes the report call this very reader. A copy would keep its own log, and
    // reader.calls would stay empty here.
    const auto r = TerritoryReport::build(Range::last7, "2025-03-01", "2025-03-14", std::ref(reader));
    EXPECT_EQ(r.period, (TerritoryReport::Period{"2025-03-08", "2025-03-14"}));
    EXPECT_EQ(r.previousPeriod, (TerritoryReport::Period{"2025-03-01", "2025-03-07"}));
    // One read spans both weeks, from the start of the previous period to the end of the current
    // one.
    EXPECT_TRUE(reader.calls.contains("impressions 2025-03-01..2025-03-14"));
    // Page views sum to 0 and the reader has no redownloads: neither is shown.
    EXPECT_EQ(r.columns, QList<Column>({Column::impressions, Column::conversionRate,
                                        Column::firstTimeDownloads, Column::sales}));
    EXPECT_FALSE(r.totals.contains(Column::pageViews));
    EXPECT_FALSE(r.totals.contains(Column::conversionRate));
    // The daily impressions of US, DE and AT add up to 10 + 5 + 1 = 16, over the seven days of the
    // current period.
    EXPECT_EQ(r.totals.value(Column::impressions), 7 * 16);
    // March 8 and 9 fall in the period and count; February 1 is before it and does not.
    EXPECT_EQ(r.uncoveredDays, (QMap<Column, int>{{Column::sales, 2}}));

    QStringList codes;
    for (const auto& row : r.rows) codes.append(row.code);
    // Rows are the union of the territories of several metrics: AT has impressions but no
    // downloads, JP downloads but no impressions. They come in order of code, so the lookups by
    // position below rely on this list.
    EXPECT_EQ(codes, QStringList({"AT", "DE", "FR", "JP", "US"}));
    const auto& us = r.rows.last();
    // Five days with sales, March 10 to 14, at 3.5 each.
    EXPECT_EQ(us.current.value(Column::sales), 17.5);
    EXPECT_FALSE(us.previous.contains(Column::sales));
    EXPECT_EQ(us.previous.value(Column::impressions), 70);
    // (D - P + (A - C)) / I per territory; downloads read with redownloads, the fake answers the first key.
    EXPECT_DOUBLE_EQ(us.current.value(Column::conversionRate), 2.0 / 8);
    const auto& fr = r.rows[2];
    // France has pre-orders but no first-time downloads, so its rate is negative: -7 over 14
    // unique impressions. It is kept as it is, not cut to 0.
    EXPECT_DOUBLE_EQ(fr.current.value(Column::conversionRate), (0 - 1.0) / 2);
    // Only downloads, no impressions: no rate, other figures kept (and zeros filled in).
    const auto& jp = r.rows[3];
    EXPECT_FALSE(jp.current.contains(Column::conversionRate));
    EXPECT_EQ(jp.current.value(Column::firstTimeDownloads), 21);
    EXPECT_EQ(jp.current.value(Column::impressions), 0);
    // 7 × 10 US impressions of the total of 112. A rate has no total, so it has no share either.
    EXPECT_DOUBLE_EQ(*r.share(us.current, Column::impressions), 70.0 / 112);
    EXPECT_FALSE(r.share(us.current, Column::conversionRate));
}

TEST(TerritoryReport, NoDataAtAll) {
    FakeReader reader;
    const auto r = TerritoryReport::build(Range::allTime, "2025-01-01", "2025-03-14", std::ref(reader));
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_TRUE(r.columns.isEmpty());
    EXPECT_TRUE(r.totals.isEmpty());
    // The period is still filled in when no metric could be read, so an empty report can say which
    // days it is about.
    EXPECT_EQ(r.period, (TerritoryReport::Period{"2025-01-01", "2025-03-14"}));
}

// std::sort needs a consistent order, and a NaN compared with < is false both ways, which would
// break it. The loops try every pair and triple of rows in both directions: no row precedes
// itself, no two precede each other, and precedence carries over from a to c.
TEST(TerritoryReport, RowOrderIsAStrictWeakOrder) {
    const QList<TerritoryReport::Row> rows = {row("US", 5),
                                              row("DE", std::nullopt),
                                              row("AT", 5),
                                              row("FR", 9),
                                              row("JP", std::numeric_limits<double>::quiet_NaN()),
                                              row("GB", 1)};
    for (bool ascending : {true, false}) {
        for (const auto& a : rows) {
            EXPECT_FALSE(TerritoryReport::rowPrecedes(a, a, Column::sales, ascending))
                << a.code.toStdString();
            for (const auto& b : rows) {
                const bool ab = TerritoryReport::rowPrecedes(a, b, Column::sales, ascending);
                EXPECT_FALSE(ab && TerritoryReport::rowPrecedes(b, a, Column::sales, ascending));
                for (const auto& c : rows) {
                    if (ab && TerritoryReport::rowPrecedes(b, c, Column::sales, ascending)) {
                        EXPECT_TRUE(TerritoryReport::rowPrecedes(a, c, Column::sales, ascending));
                    }
                }
            }
        }
    }
    auto sorted = rows;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return TerritoryReport::rowPrecedes(a, b, Column::sales, false);
    });
    QStringList codes;
    for (const auto& r : sorted) codes.append(r.code);
    // Equal figures by name: Austria before United States; no number, then no figure, last.
    EXPECT_EQ(codes, QStringList({"FR", "AT", "US", "GB", "JP", "DE"}));
}

// Sales are compared in relative terms, 10 to 15 being +50%. A rate is compared by its difference
// in percentage points: -0.01 - 0.02 = -0.03, shown as -3.00pp. There is no change without an
// earlier figure, nor when current sales are negative.
TEST(TerritoryReport, Changes) {
    const QMap<Column, double> now = {{Column::sales, 15}, {Column::conversionRate, -0.01}};
    const QMap<Column, double> before = {{Column::sales, 10}, {Column::conversionRate, 0.02}};
    EXPECT_EQ(TerritoryReport::change(Column::sales, "USD", now, before)->delta, "+50%");
    EXPECT_EQ(TerritoryReport::change(Column::conversionRate, "USD", now, before)->delta, "-3.00pp");
    EXPECT_FALSE(TerritoryReport::change(Column::sales, "USD", now, {}));
    EXPECT_FALSE(TerritoryReport::change(Column::sales, "USD", {{Column::sales, -1}}, before));
}

TEST(TerritoryMapScale, BucketsShadesAndLegends) {
    // Each break is the lowest value of its bucket: 20 and 49 are both in bucket 1, and 50 opens
    // the last, which has no upper end. Positive values below the first break still go to bucket
    // 0; zero, negative and missing ones get no bucket.
    const TerritoryMapScale scale{{10, 20, 50}, MetricKind::count};
    struct Case {
        std::optional<double> value;
        std::optional<int> bucket;
    };
    for (const Case& c : {Case{0, {}}, Case{5, 0}, Case{10, 0}, Case{20, 1}, Case{49, 1}, Case{50, 2},
                          Case{1000, 2}, Case{-3, {}}, Case{{}, {}}})
        EXPECT_EQ(scale.bucket(c.value), c.bucket) << (c.value ? *c.value : -1);

    // Spreads n buckets over the five shades 0 to 4, keeping both ends. With four, the steps of
    // 4/3 give 0, 1.33, 2.67 and 4, rounded to 0, 1, 3, 4. A single bucket takes the middle shade.
    const auto shades = [](int n) {
        TerritoryMapScale s{QList<double>(n, 1), MetricKind::count};
        QList<int> out;
        for (int b = 0; b < n; ++b) out.append(s.shade(b));
        return out;
    };
    EXPECT_EQ(shades(5), QList<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(shades(4), QList<int>({0, 1, 3, 4}));
    EXPECT_EQ(shades(3), QList<int>({0, 2, 4}));
    EXPECT_EQ(shades(1), QList<int>({2}));

    const QString dash = QString(QChar(0x2013));
    // Counts are whole numbers, so a bucket ends one below the next break: 1 to 4, then 5 to 19.
    // With breaks 1 and 2 the first bucket holds one number and its label is just "1".
    EXPECT_EQ((TerritoryMapScale{{1, 5, 20}, MetricKind::count}).legendLabels("USD"),
              QStringList({"1" + dash + "4", "5" + dash + "19", "20+"}));
    EXPECT_EQ((TerritoryMapScale{{1, 2}, MetricKind::count}).legendLabels("USD"), QStringList({"1", "2+"}));
    // Amounts are not whole numbers, so neighbouring labels share their limit, and the first says
    // "Under" the second break instead of naming its own start.
    EXPECT_EQ((TerritoryMapScale{{0.5, 2, 10}, MetricKind::money}).legendLabels("USD"),
              QStringList({"Under $2", "$2" + dash + "$10", "$10+"}));
    EXPECT_EQ((TerritoryMapScale{{0.0005, 0.1234}, MetricKind::rate}).legendLabels("USD"),
              QStringList({"Under 12%", "12%+"}));
    // Small rates keep as many decimals as they need to not read as 0%, while 0.1234 above is
    // shown as plain 12%.
    EXPECT_EQ(legendValueText(0.0005, MetricKind::rate, "USD"), "0.05%");
    EXPECT_EQ(legendValueText(0.005, MetricKind::rate, "USD"), "0.5%");
    EXPECT_EQ(legendValueText(-1234.5, MetricKind::money, "USD"), "-$1,234.50");
    // A half rounds up here, not to the even 2.
    EXPECT_EQ(legendValueText(2.5, MetricKind::ratio, "USD"), "3");
}

TEST(TerritoryMapScale, NiceStepsAndBreaksFromValues) {
    struct Case {
        double x;
        double step;
    };
    // Steps are 1, 2, 5 or 10 times a power of ten. The cases sit on both sides of the limits: 1.4
    // gives 1 and 1.5 gives 2, 3 gives 2 and 3.2 gives 5, 7 gives 5 and 7.1 gives 10. 33 is 3.3
    // tens, hence 50.
    for (const Case& c : {Case{1.4, 1}, Case{1.5, 2}, Case{3, 2}, Case{3.2, 5}, Case{7, 5}, Case{7.1, 10},
                          Case{33, 50}, Case{72, 100}, Case{0.03, 0.02}})
        EXPECT_DOUBLE_EQ(niceScaleStep(c.x), c.step) << c.x;

    // Zero, negative and NaN values are dropped before the breaks are chosen, and with nothing
    // left there are none.
    EXPECT_TRUE(TerritoryMapScale::fromValues({0, -2, std::nan("")}, MetricKind::count).breaks.isEmpty());
    // Counts below one still get a break of 1, not 0.2, and equal values give one break, not two.
    EXPECT_EQ(TerritoryMapScale::fromValues({0.2, 0.2}, MetricKind::count).breaks, QList<double>({1}));
    // The values are out of order on purpose: the first break must be the smallest, 3. There may
    // be at most five breaks, one for each shade, each above the one before, and the last no
    // higher than 1000, so the largest value falls in the top bucket.
    const auto scale = TerritoryMapScale::fromValues({3, 1000, 40}, MetricKind::count);
    ASSERT_GE(scale.breaks.size(), 2);
    EXPECT_LE(scale.breaks.size(), 5);
    EXPECT_EQ(scale.breaks.first(), 3);
    for (qsizetype i = 1; i < scale.breaks.size(); ++i) EXPECT_GT(scale.breaks[i], scale.breaks[i - 1]);
    EXPECT_LE(scale.breaks.last(), 1000);
}
