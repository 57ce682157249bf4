/*
 * Checks how day figures from sales reports are laid over analytics day metrics and breakdowns,
 * and how the stored JSON behind them is read. The merge tests build small day maps in memory and
 * pass them to static functions of SalesMetricsFile. mergeDaily records in salesReportMetrics
 * which columns it filled from sales, and the breakdown and split merges use that list to pick the
 * days they lay over, so their tests set the list by hand. The remaining tests write files under a
 * temporary directory and check that flawed content is read as no value at all.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Model/Sales/SalesMetricsFile.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "platform/JsonCoding.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// The days of a day map, in order.
QStringList dayKeys(const DailyMetricsByDay& daily) {
    QStringList days;
    for (const auto& entry : daily) days.append(entry.first);
    return days;
}

using Daily = SalesMetricsFile::Daily;
using Days = SalesMetricsFile::Days;

// Coverage is judged differently for these reports: downloads by the day's coverage and pending
// lists, crashes by whether the day has a value.
const QString downloadsReport = "App Downloads Standard";
const QString crashesReport = "App Crashes";
const QString optInReport = "App Opt In";

// Fills in the metrics only; a test that needs territory or device splits adds them to the
// returned day.
SalesReportDay salesDay(std::map<DailyMetric, double> metrics) {
    SalesReportDay day;
    day.metrics = std::move(metrics);
    return day;
}

// The 5 downloads stand for the report's own value, so a test can tell it from the sales value
// that might replace it. A coverage of nullopt and an empty list mean opposite things: with
// nothing recorded the downloads report counts as covering the day, while an empty list says that
// it does not.
DailyMetrics reportDay(std::optional<QStringList> coverage,
                       std::optional<QStringList> pending = std::nullopt) {
    DailyMetrics m;
    m.firstTimeDownloads = 5;
    m.reportCoverage = std::move(coverage);
    m.pendingReports = std::move(pending);
    return m;
}

// A day known only through its rating count. With hasReportData false it is no reason for the
// merged days to start.
DailyMetrics noReportDay() {
    DailyMetrics m;
    m.hasReportData = false;
    m.ratingCount = 3;
    return m;
}

// The expected pendingReports value is in sorted order and QStringList compares by position, so
// the names are sorted here before they are compared.
QStringList sortedBreakdownReports() {
    QStringList names = SalesMetricsFile::breakdownReports();
    names.sort();
    return names;
}

TEST(SalesMergeDaily, NothingToFoldLeavesTheMapAlone) {
    const Daily withoutReports{{"2024-03-01", noReportDay()}};
    EXPECT_EQ(SalesMetricsFile::mergeDaily(withoutReports, {}), withoutReports);
    // No report data and no day with sales: there is no first day to start from.
    const Days allZero{{"2024-03-02", salesDay({{DailyMetric::firstTimeDownloads, 0}})}};
    // Equality also shows that 2024-03-02 was not added as a day of zeros.
    EXPECT_EQ(SalesMetricsFile::mergeDaily(withoutReports, allZero), withoutReports);
}

// The first sale, on 2024-03-05, comes before the first report, on 2024-03-10, so the merged map
// starts at the sale. The zero day 2024-03-01 lies before that start and is left out, while
// 2024-03-10 stays although it has no sales.
TEST(SalesMergeDaily, SalesDaysStartAtTheFirstSaleOrReport) {
    const Daily daily{{"2024-03-10", reportDay(QStringList{downloadsReport})}};
    const Days sales{
        {"2024-03-01", salesDay({{DailyMetric::firstTimeDownloads, 0}})},
        {"2024-03-05", salesDay({{DailyMetric::firstTimeDownloads, 2}})},
        {"2024-03-06",
         salesDay({{DailyMetric::firstTimeDownloads, 0}, {DailyMetric::subscriptionRenewals, 1}})},
    };
    const Daily merged = SalesMetricsFile::mergeDaily(daily, sales);
    EXPECT_EQ(dayKeys(merged), (QStringList{"2024-03-05", "2024-03-06", "2024-03-10"}));

    const DailyMetrics& salesOnly = merged.at("2024-03-05");
    EXPECT_TRUE(salesOnly.hasReportData);
    EXPECT_EQ(salesOnly.firstTimeDownloads, 2);
    // No analytics report has arrived for a day made from sales alone, so each breakdown report is
    // listed as pending.
    EXPECT_EQ(salesOnly.pendingReports, sortedBreakdownReports());
    // The list must be present and empty. Left as nullopt, it would make the day count as covered,
    // and a later merge would keep the old sales values as if a report had given them.
    EXPECT_EQ(salesOnly.reportCoverage, QStringList());
    EXPECT_EQ(salesOnly.salesReportMetrics, (QSet<QString>{"firstTimeDownloads"}));
    EXPECT_FALSE(salesOnly.coreReportCoverage.has_value());
    // A sales-only column is no analytics column: it is set but not listed.
    EXPECT_EQ(merged.at("2024-03-06").subscriptionRenewals, 1);
    // The 0 for firstTimeDownloads is still a sales value, so the column is listed; only a column
    // without a value is left out.
    EXPECT_EQ(merged.at("2024-03-06").salesReportMetrics, (QSet<QString>{"firstTimeDownloads"}));
}

TEST(SalesMergeDaily, ADayOnlyRatedBecomesASalesDayKeepingItsCount) {
    const Daily daily{{"2024-03-05", noReportDay()}};
    const Days sales{{"2024-03-05", salesDay({{DailyMetric::redownloads, 4}})}};
    // The result is copied because the returned map ends with this statement. If the day were
    // missing, operator[] would insert a default one, and the checks below would fail on its
    // values.
    const DailyMetrics m = SalesMetricsFile::mergeDaily(daily, sales)["2024-03-05"];
    EXPECT_TRUE(m.hasReportData);
    EXPECT_EQ(m.ratingCount, 3);
    EXPECT_EQ(m.redownloads, 4);
}

// The report says 5 downloads and the sales say 9, so the number that comes out shows which source
// won.
TEST(SalesMergeDaily, CoveringReportsKeepTheirValues) {
    struct Case {
        const char* name;
        DailyMetrics day;
        std::map<DailyMetric, double> sales;
        double downloads;
        // Columns that should be listed as filled from sales; nullopt means the report's values
        // stand.
        std::optional<QSet<QString>> listed;
        // Renewals have no analytics column that could cover them, so they go in even on a covered
        // day.
        std::optional<double> renewals;
    };
    // The pending case names the report in both lists: pending outweighs coverage, so the sales
    // value 9 replaces 5.
    const Case cases[] = {
        {"covered",
         reportDay(QStringList{downloadsReport}),
         {{DailyMetric::firstTimeDownloads, 9}},
         5,
         std::nullopt,
         std::nullopt},
        {"covered, sales-only column set",
         reportDay(QStringList{downloadsReport}),
         {{DailyMetric::firstTimeDownloads, 9}, {DailyMetric::subscriptionRenewals, 2}},
         5,
         std::nullopt,
         2},
        {"no coverage recorded counts as covered",
         reportDay(std::nullopt),
         {{DailyMetric::firstTimeDownloads, 9}},
         5,
         std::nullopt,
         std::nullopt},
        {"pending",
         reportDay(QStringList{downloadsReport}, QStringList{downloadsReport}),
         {{DailyMetric::firstTimeDownloads, 9}},
         9,
         QSet<QString>{"firstTimeDownloads"},
         std::nullopt},
        {"coverage without the report",
         reportDay(QStringList{}),
         {{DailyMetric::firstTimeDownloads, 9}},
         9,
         QSet<QString>{"firstTimeDownloads"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DailyMetrics day = c.day;
        // Where the report should win, the day starts with the marker "x", so a merge that cleared
        // or rewrote the list would show. Where sales should win, it starts unset, so the result
        // holds just what the merge put there.
        day.salesReportMetrics = c.listed ? std::nullopt : std::optional<QSet<QString>>(QSet<QString>{"x"});
        const DailyMetrics m = SalesMetricsFile::mergeDaily(
            {{"2024-03-05", day}}, {{"2024-03-05", salesDay(c.sales)}})["2024-03-05"];
        EXPECT_EQ(m.firstTimeDownloads, c.downloads);
        EXPECT_EQ(m.subscriptionRenewals, c.renewals);
        // A day whose report values all stand keeps its own list untouched.
        EXPECT_EQ(m.salesReportMetrics, c.listed ? c.listed : day.salesReportMetrics);
    }
}

TEST(SalesMergeDaily, CoverageIsJudgedOnTheDayBeforeItsSalesGoIn) {
    // Subscription state is read optionally: a day is covered once it has one reading. All three of
    // the sales day's readings go in; the first set does not make the day covered for the others.
    const Days sales{{"2024-03-05", salesDay({{DailyMetric::activeSubscriptions, 7},
                                              {DailyMetric::paidSubscriptions, 5},
                                              {DailyMetric::freeTrials, 2}})}};
    const DailyMetrics m =
        SalesMetricsFile::mergeDaily({{"2024-03-05", reportDay(QStringList{})}}, sales)["2024-03-05"];
    EXPECT_EQ(m.activeSubscriptions, 7);
    EXPECT_EQ(m.paidSubscriptions, 5);
    EXPECT_EQ(m.freeTrials, 2);
    EXPECT_EQ(m.salesReportMetrics,
              (QSet<QString>{"activeSubscriptions", "paidSubscriptions", "freeTrials"}));
    // A day with a reading of its own is covered: none goes in.
    DailyMetrics read = reportDay(QStringList{});
    read.freeTrials = 1;
    const DailyMetrics kept = SalesMetricsFile::mergeDaily({{"2024-03-05", read}}, sales)["2024-03-05"];
    // Filling the gaps column by column would give 7 here beside the report's 1 free trial. One
    // reading shuts out all three sales values, so the two sources are not mixed within the day.
    EXPECT_FALSE(kept.activeSubscriptions.has_value());
    EXPECT_EQ(kept.freeTrials, 1);
    // When no column goes in, the list stays unset and does not become an empty set.
    EXPECT_FALSE(kept.salesReportMetrics.has_value());
}

TEST(SalesMergeDaily, OptionalOnlyReportsCoverADayByHavingAValue) {
    DailyMetrics day = reportDay(QStringList{});  // coverage says nothing covers it
    EXPECT_FALSE(SalesMetricsFile::reportCovers(crashesReport, day));
    // Zero is a reading: the test is whether crashes has a value, not whether it is above zero.
    day.crashes = 0;
    EXPECT_TRUE(SalesMetricsFile::reportCovers(crashesReport, day));
    EXPECT_FALSE(SalesMetricsFile::reportCovers(optInReport, day));
    // For an unknown report name the answer follows the coverage record alone: none recorded
    // counts as covered, an empty list does not.
    EXPECT_TRUE(SalesMetricsFile::reportCovers("No Such Report", reportDay(std::nullopt)));
    EXPECT_FALSE(SalesMetricsFile::reportCovers("No Such Report", reportDay(QStringList{})));
}

TEST(SalesMergeBreakdown, LaysTerritoryAndDeviceSplitsOverSalesSourcedDays) {
    DailyMetrics sourced = reportDay(QStringList{});
    sourced.salesReportMetrics = QSet<QString>{"firstTimeDownloads", "redownloads"};
    DailyMetrics notSourced = reportDay(QStringList{downloadsReport});
    // Each day tests one condition: the first has a territory split, the second is sourced from
    // sales but has no split, the third is not sourced from sales, and the fourth is sourced but
    // lies after the end day of the first call.
    const Daily daily{{"2024-03-01", sourced},
                      {"2024-03-02", sourced},
                      {"2024-03-03", notSourced},
                      {"2024-03-04", sourced}};
    SalesReportDay split = salesDay({{DailyMetric::firstTimeDownloads, 3}});
    split.breakdowns[DailyMetric::firstTimeDownloads][BreakdownDimension::territory] = {{"US", 2}, {"DE", 1}};
    const Days sales{
        {"2024-03-01", split}, {"2024-03-02", salesDay({})}, {"2024-03-03", split}, {"2024-03-04", split}};
    // A fixed time is passed in, so generatedAt can be compared exactly.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

    // An unset first day leaves the range open at the start. With no base, the merge creates a new
    // file stamped with the given time.
    const auto file = SalesMetricsFile::mergeBreakdown(std::nullopt, downloadsReport, daily, sales,
                                                       std::nullopt, "2024-03-03", now);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->version, 1);
    EXPECT_EQ(file->generatedAt, now);
    EXPECT_EQ(file->dimensions, (QStringList{"device", "territory"}));
    ASSERT_EQ(file->schemas.size(), 1) << "days with the same keys share a schema";
    EXPECT_EQ(file->schemas[0].metrics, (QStringList{"firstTimeDownloads", "redownloads"}));
    EXPECT_EQ(file->schemas[0].dimensions, (QStringList{"device", "territory"}));
    // The values are indexes into schemas; both days point at entry 0. The third day is absent
    // because its downloads came from analytics.
    EXPECT_EQ(file->dateSchema, (std::map<QString, qint64>{{"2024-03-01", 0}, {"2024-03-02", 0}}));
    const auto& first = file->rows.at("2024-03-01");
    EXPECT_EQ(first.at("firstTimeDownloads").at("territory"),
              (BreakdownFile::Categories{{"DE", 1}, {"US", 2}}));
    // The sales day has no device split, but the key must still exist with no categories, or the
    // row would not match its schema.
    EXPECT_TRUE(first.at("firstTimeDownloads").at("device").empty());
    // This day's sales hold no metrics at all, yet its row has the full set of keys. That is what
    // lets it share a schema with the first day.
    EXPECT_TRUE(file->rows.at("2024-03-02").at("redownloads").at("territory").empty());

    // Both ends of the range are inclusive: the same day as start and end selects that one day.
    const auto one = SalesMetricsFile::mergeBreakdown(std::nullopt, downloadsReport, daily, sales,
                                                      "2024-03-04", "2024-03-04", now);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->rows.size(), 1u);
    EXPECT_EQ(one->rows.count("2024-03-04"), 1u);
}

TEST(SalesMergeBreakdown, ReportsWithoutTerritoryOrDeviceKeepTheirBase) {
    DailyMetrics sourced = reportDay(QStringList{});
    // Listing optInDownloadingUsers rules out that the opt-in base is kept merely because no such
    // column came from sales.
    sourced.salesReportMetrics = QSet<QString>{"optInDownloadingUsers", "firstTimeDownloads"};
    const Daily daily{{"2024-03-01", sourced}};
    const Days sales{{"2024-03-01", salesDay({})}};
    BreakdownFile base;
    base.dimensions = {"source"};
    // Without a base the result stays nullopt; no empty file is made up.
    EXPECT_FALSE(
        SalesMetricsFile::mergeBreakdown(std::nullopt, optInReport, daily, sales, {}, {}).has_value());
    EXPECT_EQ(SalesMetricsFile::mergeBreakdown(base, optInReport, daily, sales, {}, {}), base);
    EXPECT_EQ(SalesMetricsFile::mergeBreakdown(base, "No Such Report", daily, sales, {}, {}), base);
    const auto merged = SalesMetricsFile::mergeBreakdown(base, downloadsReport, daily, sales, {}, {});
    ASSERT_TRUE(merged.has_value());
    // The dimensions are the union of the base's and the two added ones, in sorted order, so
    // "source" survives the merge.
    EXPECT_EQ(merged->dimensions, (QStringList{"device", "source", "territory"}));
    // A day counts for a report when its salesReportMetrics names one of that report's columns. No
    // crash column is listed, so the crash report has no such days.
    EXPECT_EQ(SalesMetricsFile::salesSourcedDays(downloadsReport, daily), QStringList{"2024-03-01"});
    EXPECT_TRUE(SalesMetricsFile::salesSourcedDays(crashesReport, daily).isEmpty());
}

// The review keeps breakdowns as tables: laying the sales days over a table gives the table of the
// file mergeBreakdown lays them over, whatever the base holds.
TEST(SalesMergeSplits, GivesTheTableOfTheMergedFile) {
    DailyMetrics both = reportDay(QStringList{});
    both.salesReportMetrics = QSet<QString>{"firstTimeDownloads", "redownloads"};
    DailyMetrics firstOnly = reportDay(QStringList{});
    firstOnly.salesReportMetrics = QSet<QString>{"firstTimeDownloads"};
    DailyMetrics redownloadsOnly = reportDay(QStringList{});
    redownloadsOnly.salesReportMetrics = QSet<QString>{"redownloads"};
    // The days differ in which columns came from sales: both, none, redownloads only, downloads
    // only, and both again on 2024-03-06, which the analytics file lacks. 2024-03-05 is left out
    // here, so only the analytics file knows it.
    const Daily daily{{"2024-03-01", both},
                      {"2024-03-02", reportDay(QStringList{downloadsReport})},
                      {"2024-03-03", redownloadsOnly},
                      {"2024-03-04", firstOnly},
                      {"2024-03-06", both}};
    SalesReportDay split = salesDay({{DailyMetric::firstTimeDownloads, 3}, {DailyMetric::redownloads, 1}});
    // The shares add up to the day's 3 downloads, and the fractions show that they are not rounded
    // to whole numbers.
    split.breakdowns[DailyMetric::firstTimeDownloads][BreakdownDimension::territory] = {{"US", 2.5},
                                                                                        {"NL", 0.5}};
    split.breakdowns[DailyMetric::redownloads][BreakdownDimension::territory] = {{"US", 1}};
    split.breakdowns[DailyMetric::firstTimeDownloads][BreakdownDimension::device] = {{"iPad", 3}};
    // 2024-03-04 has a sales day without any split, so the two merges must also agree on a day
    // with nothing to show by territory.
    const Days sales{{"2024-03-01", split},
                     {"2024-03-03", split},
                     {"2024-03-04", salesDay({{DailyMetric::firstTimeDownloads, 0}})},
                     {"2024-03-06", split}};

    // Analytics days 1 to 5, the fifth without a schema, holding only device cells.
    BreakdownFile analytics;
    analytics.dimensions = {"device", "territory"};
    analytics.schemas = {BreakdownSchema{{"firstTimeDownloads", "redownloads"}, {"device", "territory"}}};
    for (const char* day : {"2024-03-01", "2024-03-02", "2024-03-03", "2024-03-04", "2024-03-05"}) {
        analytics.rows[day]["firstTimeDownloads"]["territory"] = {{"DE", 4}, {"US", 1}};
        analytics.rows[day]["redownloads"]["territory"] = {{"DE", 1}};
        // The texts are wrapped because == on two const char pointers would compare addresses.
        if (QLatin1String(day) != QLatin1String("2024-03-05")) analytics.dateSchema[day] = 0;
    }
    // This assignment replaces the whole row built in the loop, so the territory cells and the
    // redownloads of that day are gone.
    analytics.rows["2024-03-05"] = {{"firstTimeDownloads", {{"device", {{"iPhone", 2}}}}}};
    // Only the declared dimensions change; the rows still hold territory cells, so the two merges
    // must treat such cells alike.
    BreakdownFile deviceOnly = analytics;
    deviceOnly.dimensions = {"device"};

    const struct {
        const char* name;
        std::optional<BreakdownFile> base;
        BreakdownDimension dimension;
        QStringList metrics;
    } cases[] = {
        {"territory, one metric", analytics, BreakdownDimension::territory, {"firstTimeDownloads"}},
        {"territory, two metrics",
         analytics,
         BreakdownDimension::territory,
         {"redownloads", "firstTimeDownloads"}},
        {"device", analytics, BreakdownDimension::device, {"firstTimeDownloads"}},
        {"no analytics", std::nullopt, BreakdownDimension::territory, {"firstTimeDownloads"}},
        {"a base without the dimension", deviceOnly, BreakdownDimension::territory, {"firstTimeDownloads"}},
        {"a dimension the sales reports lack", analytics, BreakdownDimension::source, {"firstTimeDownloads"}},
    };
    // No expected numbers are written down. The two routes must meet: merging the file and then
    // taking its table, or taking the table and then merging.
    for (const auto& c : cases) {
        const auto merged = SalesMetricsFile::mergeBreakdown(c.base, downloadsReport, daily, sales, {}, {});
        const auto table = SalesMetricsFile::mergeSplits(
            c.base ? std::optional(DailySplits::of(*c.base, c.dimension, c.metrics)) : std::nullopt,
            downloadsReport, c.dimension, c.metrics, daily, sales);
        // Both routes must agree on whether there is a result before either is dereferenced; when
        // neither has one, the case is done.
        ASSERT_EQ(table.has_value(), merged.has_value()) << c.name;
        if (!merged) continue;
        EXPECT_EQ(*table, DailySplits::of(*merged, c.dimension, c.metrics)) << c.name;
        // The day totals are also compared with those computed from the merged file, which checks
        // byDay apart from the table's own equality.
        EXPECT_EQ(table->byDay(), merged->dailyTotals(c.dimension, c.metrics)) << c.name;
    }
    // Nothing laid over: the base as it was.
    const DailySplits base =
        DailySplits::of(analytics, BreakdownDimension::territory, {"firstTimeDownloads"});
    EXPECT_EQ(SalesMetricsFile::mergeSplits(base, crashesReport, BreakdownDimension::territory,
                                            {"firstTimeDownloads"}, daily, sales),
              base);
}

// root must be declared before store: members are initialised in that order, and the store is
// built from the root's path. Each test gets a fresh fixture, so no file carries over to the next
// one.
class SalesMetricsFiles : public ::testing::Test {
protected:
    void write(const QByteArray& bytes) { orvtest::writeFile(root.file("sales-metrics/42.json"), bytes); }
    orvtest::TempDir root;
    SalesMetricsStore store{DataPaths(root.path())};
};

TEST_F(SalesMetricsFiles, ReadsTheAgentsFileAndTakesEveryFlawForAbsence) {
    EXPECT_FALSE(store.file("42").has_value());
    // read tells a missing file from an unreadable one, while file gives nullopt for both.
    EXPECT_TRUE(store.read("42").isMissing());
    EXPECT_FALSE(store.file("../42").has_value());

    write(R"({"generatedAt":"2026-01-31T08:00:00Z","days":{"2024-03-01":{"metrics":{"proceeds":1.5},
        "breakdowns":{"proceeds":{"territory":{"US":1.5}}},"subscriptionEvents":[{"event":"Renew",
        "subscription":"Pro","territory":"US","count":2}]}}})");
    const auto file = store.file("42");
    ASSERT_TRUE(file.has_value());
    const SalesReportDay& day = file->days.at("2024-03-01");
    EXPECT_EQ(day.metrics.at(DailyMetric::proceeds), 1.5);
    EXPECT_EQ(day.breakdowns.at(DailyMetric::proceeds).at(BreakdownDimension::territory).at("US"), 1.5);
    ASSERT_TRUE(day.subscriptionEvents.has_value());
    EXPECT_EQ(day.subscriptionEvents->at(0).count, 2);
    // Writing the file out and decoding it again must give an equal value, so a field handled on
    // one side only would show here.
    EXPECT_EQ(json::decodeDocument<SalesMetricsFile>(json::writeDocument(file->toJson(), false)), *file);

    // In order: no JSON, no generatedAt, no days, a day without breakdowns, an unknown metric and
    // an unknown dimension. A flaw in one day makes the whole file unreadable, not just that day.
    const QByteArray flawed[] = {
        "not json",
        R"({"days":{}})",
        R"({"generatedAt":"2026-01-31T08:00:00Z"})",
        R"({"generatedAt":"2026-01-31T08:00:00Z","days":{"2024-03-01":{"metrics":{}}}})",
        R"({"generatedAt":"2026-01-31T08:00:00Z","days":{"2024-03-01":{"metrics":{"bogus":1},"breakdowns":{}}}})",
        R"({"generatedAt":"2026-01-31T08:00:00Z","days":{"2024-03-01":{"metrics":{},
            "breakdowns":{"proceeds":{"planet":{}}}}}})",
    };
    for (const QByteArray& bytes : flawed) {
        SCOPED_TRACE(bytes.constData());
        write(bytes);
        EXPECT_FALSE(store.file("42").has_value());
        EXPECT_TRUE(store.read("42").isUnreadable());
    }
}

TEST_F(SalesMetricsFiles, RemoveFailsForAMissingFile) {
    // An empty object is no valid metrics file, but remove does not need readable content.
    write(R"({})");
    EXPECT_NO_THROW(store.remove("42"));
    EXPECT_FALSE(QFile::exists(root.file("sales-metrics/42.json")));
    // Removing a second time throws, so a caller that accepts a missing file has to handle the
    // error.
    EXPECT_THROW(store.remove("42"), Error);
}

TEST(SalesReportArchiveState, ReadsTheImportStateOrNothing) {
    orvtest::TempDir root;
    const SalesReportArchive archive{DataPaths(root.path())};
    const QUuid account = QUuid::createUuid();
    EXPECT_FALSE(archive.state(account).has_value());

    const QString folder = archive.accountFolder(account).path();
    // This is an assertion that ends the test, because the writes below build their path from this
    // folder.
    ASSERT_TRUE(folder.endsWith("/sales-reports/" + json::uuidString(account)));
    const auto writeState = [&](const QByteArray& bytes) {
        orvtest::writeFile(folder + "/state.json", bytes);
    };
    writeState(R"({"vendorNumber":"8","emptyDays":{"sales":["2024-03-02","2024-03-01"]},"goneDays":{},
        "refusedDays":{"subscription":[]},"failingSince":"2024-03-03T10:00:00Z","lastErrorCode":null})");
    const auto state = archive.state(account);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->vendorNumber, "8");
    // The days are kept as a set, so their order in the file, reversed here, does not matter.
    EXPECT_EQ(state->emptyDays.at(SalesReportKind::sales), (std::set<QString>{"2024-03-01", "2024-03-02"}));
    // A kind with no days keeps its key with an empty set, which does not compare equal to a map
    // without that kind.
    EXPECT_EQ(state->refusedDays, (SalesReportImportState::KindDays{{SalesReportKind::subscription, {}}}));
    EXPECT_EQ(state->failingSince, QDateTime(QDate(2024, 3, 3), QTime(10, 0), Qt::UTC));
    // A JSON null reads as no value.
    EXPECT_FALSE(state->lastErrorCode.has_value());
    EXPECT_EQ(json::decodeDocument<SalesReportImportState>(json::writeDocument(state->toJson(), false)),
              *state);

    // The first state has no goneDays, and the second files its days under "daily" where the
    // accepted state used "sales". Neither gives a partly filled state.
    for (const QByteArray& bytes :
         {QByteArray(R"({"vendorNumber":"8","emptyDays":{}})"),
          QByteArray(R"({"vendorNumber":"8","emptyDays":{"daily":[]},"goneDays":{}})")}) {
        writeState(bytes);
        EXPECT_FALSE(archive.state(account).has_value()) << bytes.constData();
    }

    // The folder still holds the last state.json, so the removal has to take the contents along
    // with the folder.
    archive.removeAccount(account);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

}  // namespace
