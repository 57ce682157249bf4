// Breakdowns kept across calls: folding a kept whole history answers what a read of the range
// answers (sales-sourced days laid over, point-in-time readings, uncollected days), and a kept
// breakdown is dropped when the agent commits, when the file is made anew or when it goes away.
#include <gtest/gtest.h>

#include "Catalog/ReportSpec.h"
#include "Services/Analytics/BreakdownKeeper.h"
#include "Services/Analytics/BreakdownTotals.h"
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

TEST_F(BreakdownKeeperTest, KeepsAtMostItsCapacityAndAnUnreadableFileNothing) {
    writeStore();
    BreakdownKeeper keeper(2);
    for (const QStringList& keys : {QStringList{"firstTimeDownloads"}, QStringList{"redownloads"},
                                    QStringList{"firstTimeDownloads", "redownloads"}})
        ASSERT_TRUE(keeper.read(cacheDir, report, keys, territory));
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
}

}  // namespace
}  // namespace orv
