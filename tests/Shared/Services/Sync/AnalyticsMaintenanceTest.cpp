// Launch repair of a database a real sync filled: attribution, replay under new rules, orphaned
// ledger rows and the owed-publication marker.
#include <gtest/gtest.h>

#include "Services/Sync/AnalyticsMaintenance.h"
#include "SyncFixture.h"
#include "support/DataFileSupport.h"
#include "support/LogCapture.h"

using namespace orv;

namespace {

// Starts each test from a database that a real sync filled, so maintenance meets rows in the shape
// the engine writes. The two instances cover different days, 2023-11-08 from inst-a and 2023-11-09
// from inst-b, so neither competes with the other and each coverage row depends on exactly one
// cached file.
class AnalyticsMaintenanceTest : public orvtest::SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        scriptRequests({request("req-1", "ONGOING")});
        scriptReports("req-1", {report("r-crash", "App Crashes")});
        scriptInstances("r-crash", {instance("inst-a", "2023-11-10"), instance("inst-b", "2023-11-12")});
        scriptSegment("inst-a", crashes({{"2023-11-08", "iPhone", 3}}));
        scriptSegment("inst-b", crashes({{"2023-11-09", "iPad", 4}}));
        engine->sync(job());
    }
    // Opens the store anew on each call, as a launch would, and applies `sql` before the repair so
    // that a test can age or damage rows first. What carries over between two calls is therefore
    // only what lies on disk: the database, the cached files and the marker.
    AnalyticsMaintenance::Outcome runMaintenance(const QString& sql = {}) {
        AnalyticsStore store(cacheDir.child("analytics.sqlite"), false);
        if (!sql.isEmpty()) store.database().exec(sql);
        return AnalyticsMaintenance::run(cacheDir, store);
    }
    bool markerExists() const { return cacheDir.child(AnalyticsMaintenance::markerName).exists(); }
};

TEST_F(AnalyticsMaintenanceTest, NothingStaleWritesNothingAndProjectsNothing) {
    orvtest::LogCapture log;
    const auto outcome = runMaintenance();
    EXPECT_FALSE(outcome.projection);
    EXPECT_FALSE(outcome.publicationOwed);
    EXPECT_TRUE(outcome.targets.isEmpty());
    AnalyticsMaintenance::log(outcome, appID);
    EXPECT_FALSE(log.text().contains("Agent: "));
}

TEST_F(AnalyticsMaintenanceTest, StaleDaysAreReplayedAndThePublicationStaysOwedUntilCleared) {
    orvtest::LogCapture log;
    // Both coverage rows get another scanner version, which makes both days targets; their files
    // are still cached, so both can be replayed.
    const auto outcome = runMaintenance("UPDATE coverage SET scanner_version = 2");
    EXPECT_EQ(outcome.targets.size(), 2);
    EXPECT_EQ(outcome.replayed.dates, 2);
    ASSERT_TRUE(outcome.projection);
    EXPECT_EQ(outcome.projection->at("2023-11-09").crashes, 4.0);
    EXPECT_TRUE(markerExists());
    AnalyticsMaintenance::log(outcome, appID);
    EXPECT_TRUE(log.text().contains(
        " replayed 2 date(s) from 2 retained instance(s) across 1 scope(s) under the current rules"));

    // The first run left the marker behind. This run finds no stale day but still returns a
    // projection, because the marker alone keeps the publication owed.
    const auto again = runMaintenance();  // an interrupted publication is retried
    EXPECT_TRUE(again.targets.isEmpty());
    EXPECT_TRUE(again.projection);
    AnalyticsMaintenance::clearPublicationOwed(cacheDir);
    EXPECT_FALSE(runMaintenance().projection);
    // The marker is already gone, and clearing it a second time is an error rather than a silent
    // success.
    EXPECT_THROW(AnalyticsMaintenance::clearPublicationOwed(cacheDir), Error);
}

TEST_F(AnalyticsMaintenanceTest, FillsMissingSourcesFromTheLedgerAndDropsOrphanedRows) {
    // Takes away inst-a's file but leaves its ledger row, which becomes the one orphan counted
    // below.
    QFile::remove(reportFolder() + "/2023-11-10__inst-a.tsv.gz");
    const auto outcome = runMaintenance("UPDATE coverage SET proc_date = NULL, winner = NULL");
    // Both rows regain their source, inst-a's included, so the ledger has to be read for
    // attribution before its orphaned row is dropped.
    EXPECT_EQ(outcome.attribution.filled, 2);
    EXPECT_EQ(outcome.orphaned, 1);
    EXPECT_EQ(outcome.replayed.declined.size(), 1u);  // inst-a's day: its file is gone
    EXPECT_EQ(outcome.replayed.dates, 1);
}

TEST(AnalyticsMaintenanceMetrics, UncoveredReportDaysNeedARepublication) {
    EXPECT_FALSE(AnalyticsMaintenance::hasUncoveredReportDays(std::nullopt));
    AppMetricsFile file;
    // A coverage list that is present but empty counts as covered, and a day marked as having no
    // report data needs no coverage.
    file.daily["2024-05-01"].reportCoverage = QStringList{};
    file.daily["2024-05-02"].hasReportData = false;
    EXPECT_FALSE(AnalyticsMaintenance::hasUncoveredReportDays(file));
    // Indexing inserts a default day with neither field set, and that single day is enough to turn
    // the answer to true.
    file.daily["2024-05-03"];
    EXPECT_TRUE(AnalyticsMaintenance::hasUncoveredReportDays(file));
}

}  // namespace
