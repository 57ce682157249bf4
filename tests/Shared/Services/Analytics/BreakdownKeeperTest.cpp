// Breakdowns kept across calls: folding a kept whole history answers what a read of the range
// answers (sales-sourced days laid over, point-in-time readings, uncollected days), and a kept
// breakdown is dropped when the agent commits, when the file is made anew or when it goes away.
#include <gtest/gtest.h>

#include "Catalog/ReportSpec.h"
#include "Services/Analytics/BreakdownKeeper.h"
#include "Services/Analytics/BreakdownTotals.h"
#include "Services/Database/StoreTransaction.h"
#include "Services/Storage/DataPaths.h"
#include "Shared/Services/Analytics/DownloadsByTerritory.h"
#include "support/DataFileSupport.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

const BreakdownDimension territory = BreakdownDimension::territory;

class BreakdownKeeperTest : public ::testing::Test, protected orvtest::AnalyticsFolder {
protected:
    const QString report = orvtest::downloadsReport();
    void writeStore(double germany = 2) { orvtest::writeDownloadsByTerritory(url, germany); }

    // Sales-sourced days: one over a stored day, one after the stored history.
    BreakdownTotals::Inputs inputs() const {
        BreakdownTotals::Inputs in{cacheDir, {}, {}};
        for (const char* day : {"2024-01-02", "2024-01-06"}) {
            in.daily[day].salesReportMetrics = QSet<QString>{"firstTimeDownloads"};
            auto& split = in.sales[day].breakdowns[*DailyMetric::fromRawValue("firstTimeDownloads")];
            split[territory] = {{"GB", 9}, {"US", 1}};
        }
        return in;
    }

    BreakdownTotals::Metric downloads(bool pointInTime = false, bool firstTimeOnly = false) const {
        if (firstTimeOnly) return {{"firstTimeDownloads"}, report, pointInTime};
        return {{"redownloads", "firstTimeDownloads"}, report, pointInTime};
    }
};

TEST_F(BreakdownKeeperTest, KeptHistoryFoldsAsARangeReadDoes) {
    writeStore();
    BreakdownKeeper keeper;
    const auto in = inputs();
    for (const bool firstTimeOnly : {false, true})
        for (const bool pointInTime : {false, true})
            for (const auto& [from, through] : {std::pair<QString, QString>{"2023-01-01", "2024-12-31"},
                                                {"2024-01-02", "2024-01-03"},
                                                {"2024-01-01", "2024-01-01"},
                                                {"2024-01-05", "2024-01-09"},
                                                {"2025-01-01", "2025-02-01"}}) {
                const std::string what = (from + " " + through).toStdString() +
                                         (pointInTime ? " reading" : "") +
                                         (firstTimeOnly ? " first-time" : "");
                const auto metric = downloads(pointInTime, firstTimeOnly);
                const auto kept = keeper.read(cacheDir, report, metric.keys, territory);
                ASSERT_TRUE(kept && kept->breakdown) << what;
                const auto expected = BreakdownTotals::totals(in, in.sales, metric, territory, from, through);
                EXPECT_EQ(BreakdownTotals::totals(in, in.sales, metric, territory, from, through,
                                                  kept->breakdown.get(), kept->extent),
                          expected)
                    << what;
                // Counted, the days are not listed but their number is the same.
                const auto counted = BreakdownTotals::totals(in, in.sales, metric, territory, from, through,
                                                             kept->breakdown.get(), kept->extent,
                                                             BreakdownTotals::Days::counted);
                if (const auto* result = std::get_if<BreakdownTotals::Result>(&expected)) {
                    const auto& countedResult = std::get<BreakdownTotals::Result>(counted);
                    EXPECT_EQ(countedResult.totals, result->totals) << what;
                    EXPECT_EQ(countedResult.daysInRange, qsizetype(result->inRange.size())) << what;
                    EXPECT_EQ(countedResult.uncollected, result->uncollected) << what;
                    EXPECT_TRUE(pointInTime || countedResult.inRange.empty()) << what;
                }
            }
    // A sales-sourced day replaces the stored day it falls on. It has no redownloads, so downloads
    // with them call it uncollected.
    const auto both = std::get<BreakdownTotals::Result>(
        BreakdownTotals::totals(in, in.sales, downloads(), territory, "2023-01-01", "2024-12-31"));
    EXPECT_EQ(both.totals, (BreakdownTotals::Categories{{"", 1}, {"DE", 13}, {"FR", 4}, {"JP", 2}}));
    EXPECT_EQ(both.uncollected, (QStringList{"2024-01-02", "2024-01-06"}));
    const auto firstTime = std::get<BreakdownTotals::Result>(
        BreakdownTotals::totals(in, in.sales, downloads(false, true), territory, "2023-01-01", "2024-12-31"));
    EXPECT_EQ(firstTime.totals, (BreakdownTotals::Categories{{"", 1}, {"DE", 9}, {"GB", 18}, {"US", 2}}));
    EXPECT_TRUE(firstTime.uncollected.isEmpty());
    EXPECT_EQ(keeper.size(), 2);
}

// Five months of downloads written as the agent writes them (the summaries made in the same
// transaction): stamped days with both metrics, a stamped day without cells, a day whose vocabulary
// has no territory, an unstamped day with one metric's split, a baseline day, one redownloads figure
// that is not a whole number, and April and May with first-time downloads in fractions that a running
// sum rounds on the way.
void writeMonths(const QString& url) {
    AnalyticsStore store(orvtest::dataFile(url), false);
    StoreTransaction transaction(store, StoreTransaction::immediate());
    AnalyticsSelection s;
    s.dimensions = {territory, BreakdownDimension::device};
    AnalyticsStore::InstanceFacts facts;
    const BreakdownSchema both{{"firstTimeDownloads", "redownloads"}, {"device", "territory"}};
    for (const char* day : {"2024-01-30", "2024-01-31", "2024-02-01", "2024-02-02", "2024-02-03",
                            "2024-02-04", "2024-03-01", "2024-03-02"}) {
        s.metrics[day] = {{"firstTimeDownloads", 1}, {"redownloads", 1}};
        s.owner[day] = "2024-04-01";
        facts.vocabularies[day] = both;
    }
    for (const char* day : {"2024-01-30", "2024-02-01", "2024-02-04", "2024-03-01", "2024-03-02"}) {
        s.breakdown[day]["firstTimeDownloads"]["territory"] = {{"DE", 2}, {"US", 7}, {"", 1}};
        s.breakdown[day]["redownloads"]["territory"] = {{"DE", 3}, {"FR", 4}};
    }
    s.breakdown["2024-03-02"]["redownloads"]["territory"]["FR"] = 4.25;
    for (QDate date(2024, 4, 1); date <= QDate(2024, 5, 31); date = date.addDays(1)) {
        const QString day = date.toString(Qt::ISODate);
        s.metrics[day] = {{"firstTimeDownloads", 1}, {"redownloads", 1}};
        s.owner[day] = "2024-06-01";
        facts.vocabularies[day] = both;
        s.breakdown[day]["firstTimeDownloads"]["territory"] = {
            {"GB", 0.1 * (date.day() % 7) + 0.01 * date.day()}, {"US", 1.0 / 3}};
    }
    facts.vocabularies["2024-02-02"] = BreakdownSchema{{"firstTimeDownloads", "redownloads"}, {"device"}};
    s.breakdown["2024-02-02"]["redownloads"]["device"] = {{"iPad", 6}};
    facts.unstamped.insert("2024-02-03");
    s.breakdown["2024-02-03"]["redownloads"]["territory"] = {{"JP", 5}};
    store.apply(s, {"A", "ONGOING", "r1", orvtest::downloadsReport()}, facts);
    AnalyticsStore::Baseline baseline;
    baseline.metrics["2023-12-31"] = {{"firstTimeDownloads", 7}};
    baseline.rows["2023-12-31"]["firstTimeDownloads"]["territory"] = {{"DE", 7}};
    baseline.dimensions = {territory};
    store.storeBaseline(baseline, orvtest::downloadsReport());
    transaction.commit();
}

TEST_F(BreakdownKeeperTest, SummariesGiveWhatTheRowsGiveOrNothing) {
    writeMonths(url);
    BreakdownKeeper keeper;
    // Sales-sourced days: one inside February's stored days, one after the stored history.
    BreakdownTotals::Inputs in{cacheDir, {}, {}};
    for (const char* day : {"2024-02-04", "2024-03-05"}) {
        in.daily[day].salesReportMetrics = QSet<QString>{"firstTimeDownloads"};
        in.sales[day].breakdowns[*DailyMetric::fromRawValue("firstTimeDownloads")][territory] = {{"GB", 9}};
    }
    const BreakdownTotals::Inputs bare{cacheDir, {}, {}};
    struct Case {
        const char* from;
        const char* through;
    };
    const Case cases[] = {
        {"2023-01-01", "2024-12-31"}, {"2024-02-01", "2024-02-29"}, {"2024-01-31", "2024-02-03"},
        {"2024-02-04", "2024-02-04"}, {"2023-12-31", "2023-12-31"}, {"2022-01-01", "2022-12-31"},
        {"2024-03-03", "2024-03-31"}, {"2024-03-01", "2024-03-09"}, {"2024-04-15", "2024-05-31"},
    };
    int answered = 0;
    for (const Case& c : cases)
        for (const bool withSales : {false, true})
            for (const QStringList& keys : {QStringList{"firstTimeDownloads"}, QStringList{"redownloads"},
                                            QStringList{"redownloads", "firstTimeDownloads"}})
                for (const bool pointInTime : {false, true}) {
                    const BreakdownTotals::Inputs& inputs = withSales ? in : bare;
                    const BreakdownTotals::Metric metric{keys, report, pointInTime};
                    const std::string what = std::string(c.from) + " " + c.through + " " +
                                             keys.join('+').toStdString() + (pointInTime ? " reading" : "") +
                                             (withSales ? " with sales days" : "");
                    const auto fromRows =
                        BreakdownTotals::totals(inputs, inputs.sales, metric, territory, c.from, c.through,
                                                BreakdownTotals::Days::counted);
                    const auto fromSummaries = keeper.summed(inputs, inputs.sales, metric, territory, c.from,
                                                             c.through, BreakdownTotals::Days::counted);
                    // Every range is answered, redownloads' March with its fraction too: the month
                    // sums are exact, as the fold's sums are.
                    ASSERT_TRUE(fromSummaries) << what;
                    ++answered;
                    EXPECT_EQ(*fromSummaries, fromRows) << what;
                }
    EXPECT_EQ(answered, 108);
    // A listed range wants every day's own values: the summaries leave it to the days.
    EXPECT_FALSE(keeper.summed(in, in.sales, downloads(), territory, "2024-01-01", "2024-03-31",
                               BreakdownTotals::Days::listed));
    // Nothing is kept in memory for any of it.
    EXPECT_EQ(keeper.size(), 0);
}

// Sales-sourced first-time downloads over four months of writeMonths' store, in fractions a running
// sum rounds: March and May wholly sales-sourced, April with a day the store covers (so its sales days
// are read one by one), February's from its 20th.
BreakdownTotals::Inputs salesMonths(const DataPath& cacheDir) {
    BreakdownTotals::Inputs in{cacheDir, {}, {}};
    const auto firstTime = *DailyMetric::fromRawValue("firstTimeDownloads");
    for (QDate day(2024, 2, 20); day <= QDate(2024, 5, 31); day = day.addDays(1)) {
        const QString date = day.toString(Qt::ISODate);
        const int n = day.dayOfYear();
        in.sales[date].add(firstTime, 0.1 * (n % 7), QStringLiteral("GB"), QStringLiteral("iPhone"));
        in.sales[date].add(firstTime, 0.01 * n, QStringLiteral("US"), QStringLiteral("iPad"));
        if (n % 5 == 0) in.sales[date].add(firstTime, 1e-3, QStringLiteral("DE"), std::nullopt);
        if (date != "2024-04-10") in.daily[date].salesReportMetrics = QSet<QString>{"firstTimeDownloads"};
    }
    return in;
}

TEST_F(BreakdownKeeperTest, SalesMonthSumsGiveWhatTheDaysGive) {
    writeMonths(url);
    BreakdownKeeper keeper;
    const BreakdownTotals::Inputs in = salesMonths(cacheDir);
    const BreakdownTotals::Metric metric{{"firstTimeDownloads"}, report, false};
    const auto counted = BreakdownTotals::Days::counted;
    struct Case {
        const char* name;
        const char* from;
        const char* through;
        // The months the sums give.
        QSet<QString> summed;
    };
    const Case cases[] = {
        {"the whole history", "2023-01-01", "2025-12-31", {"2024-02", "2024-03", "2024-05"}},
        {"whole months", "2024-03-01", "2024-05-31", {"2024-03", "2024-05"}},
        {"partial ends", "2024-02-25", "2024-05-30", {"2024-03"}},
        {"one day", "2024-03-15", "2024-03-15", {}},
        {"from before the data", "2024-01-01", "2024-03-31", {"2024-02", "2024-03"}},
        {"past the data", "2024-05-01", "2025-06-30", {"2024-05"}},
        {"after the data", "2025-01-01", "2025-12-31", {}},
        {"before the data", "2019-01-01", "2019-01-31", {}},
    };
    for (const BreakdownDimension dimension : {territory, BreakdownDimension(BreakdownDimension::device)}) {
        const auto sums = SalesMonthSums::decode(SalesMonthSums::encode(in.sales),
                                                 *DailyMetric::fromRawValue("firstTimeDownloads"), dimension);
        ASSERT_TRUE(sums);
        for (const Case& c : cases) {
            const std::string what = std::string(c.name) + " by " + dimension.rawValue().toStdString();
            EXPECT_EQ(
                BreakdownTotals::summedMonths(in, metric, dimension, &*sums, c.from, c.through, counted),
                c.summed)
                << what;
            // The fold day by day over every split, against the sums with the other days' splits alone.
            const auto expected =
                BreakdownTotals::totals(in, in.sales, metric, dimension, c.from, c.through, counted);
            SalesMetricsFile::Days splits;
            for (const QString& day :
                 BreakdownTotals::splitDays(in, metric, dimension, &*sums, c.from, c.through, counted))
                splits.insert(*in.sales.find(day));
            const auto fromSums =
                keeper.summed(in, splits, metric, dimension, c.from, c.through, counted, &*sums);
            ASSERT_TRUE(fromSums) << what;
            EXPECT_EQ(*fromSums, expected) << what;
            EXPECT_EQ(
                BreakdownTotals::totals(in, splits, metric, dimension, c.from, c.through, counted, &*sums),
                expected)
                << what;
        }
    }
    // Whole months of fractions: a running sum would differ in the last bit somewhere here.
    const auto whole = std::get<BreakdownTotals::Result>(
        BreakdownTotals::totals(in, in.sales, metric, territory, "2024-03-01", "2024-05-31", counted));
    EXPECT_EQ(whole.totals.size(), 3u);
    // A listed range, a reading and a metric of two keys read every day's own splits.
    const auto sums = SalesMonthSums::decode(SalesMonthSums::encode(in.sales),
                                             *DailyMetric::fromRawValue("firstTimeDownloads"), territory);
    EXPECT_TRUE(BreakdownTotals::summedMonths(in, metric, territory, &*sums, "2024-01-01", "2024-12-31",
                                              BreakdownTotals::Days::listed)
                    .isEmpty());
    EXPECT_TRUE(BreakdownTotals::summedMonths(in, {{"firstTimeDownloads"}, report, true}, territory, &*sums,
                                              "2024-01-01", "2024-12-31", counted)
                    .isEmpty());
    EXPECT_TRUE(
        BreakdownTotals::summedMonths(in, downloads(), territory, &*sums, "2024-01-01", "2024-12-31", counted)
            .isEmpty());
}

TEST_F(BreakdownKeeperTest, ACommitAFileMadeAnewOrAMissingFileDropsWhatWasKept) {
    BreakdownKeeper keeper;
    const QStringList keys = downloads().keys;
    EXPECT_FALSE(keeper.read(cacheDir, report, keys, territory));
    writeStore();
    // Without filling, nothing is read for a breakdown not kept yet.
    EXPECT_FALSE(keeper.read(cacheDir, report, keys, territory, false));
    const auto first = keeper.read(cacheDir, report, keys, territory);
    ASSERT_TRUE(first && first->breakdown);
    const auto again = keeper.read(cacheDir, report, keys, territory, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->breakdown, first->breakdown);

    const auto germany = [&](const BreakdownKeeper::Kept& kept) {
        const SummedBreakdown& summed = *kept.breakdown;
        const auto day = summed.lowerBound("2024-01-01");
        for (auto i = day->first; i < day->end; ++i)
            if (summed.categories[qsizetype(summed.cells[i].category)] == "DE") return summed.cells[i].value;
        return -1.0;
    };
    EXPECT_EQ(germany(*first), 5);
    // The agent commits a new figure through its own connection.
    writeStore(20);
    EXPECT_FALSE(keeper.read(cacheDir, report, keys, territory, false));
    const auto changed = keeper.read(cacheDir, report, keys, territory);
    ASSERT_TRUE(changed);
    EXPECT_EQ(germany(*changed), 23);

    // Set aside and made anew: another file under the same name.
    ASSERT_TRUE(AnalyticsStore::setAside(orvtest::dataFile(url)));
    writeStore(40);
    const auto anew = keeper.read(cacheDir, report, keys, territory);
    ASSERT_TRUE(anew);
    EXPECT_EQ(germany(*anew), 43);

    AnalyticsStore::removeStoreFiles(url);
    EXPECT_FALSE(keeper.read(cacheDir, report, keys, territory));
    EXPECT_EQ(keeper.size(), 0);
}

TEST_F(BreakdownKeeperTest, KeepsWithinItsBudgetAndAnUnreadableFileNothing) {
    writeStore();
    const QList<QStringList> keySets = {
        {"firstTimeDownloads"}, {"redownloads"}, {"firstTimeDownloads", "redownloads"}};
    QList<qint64> sizes;
    {
        CacheBudget roomy;
        BreakdownKeeper keeper(&roomy);
        for (const QStringList& keys : keySets) {
            const qint64 before = roomy.used();
            ASSERT_TRUE(keeper.read(cacheDir, report, keys, territory));
            sizes.append(roomy.used() - before);
            EXPECT_GT(sizes.last(), 0);
        }
    }
    // Room for the last two.
    CacheBudget budget(sizes[1] + sizes[2]);
    BreakdownKeeper keeper(&budget);
    for (const QStringList& keys : keySets) {
        ASSERT_TRUE(keeper.read(cacheDir, report, keys, territory));
        EXPECT_LE(budget.used(), budget.limit());
    }
    EXPECT_EQ(keeper.size(), 2);
    // The least recently used went first.
    EXPECT_FALSE(keeper.read(cacheDir, report, {"firstTimeDownloads"}, territory, false));
    EXPECT_TRUE(keeper.read(cacheDir, report, {"redownloads"}, territory, false));

    // A report the store does not hold is kept as none.
    const auto none = keeper.read(cacheDir, QStringLiteral("App Opt In"), {"usersOptingIn"}, territory);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->breakdown);

    AnalyticsStore::removeStoreFiles(url);
    {
        QFile garbage(url);
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(8192, 'x'));
    }
    EXPECT_FALSE(keeper.read(cacheDir, report, {"redownloads"}, territory));
    EXPECT_EQ(keeper.size(), 0);
    EXPECT_EQ(budget.used(), 0);
}

}  // namespace
}  // namespace orv
