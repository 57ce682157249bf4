// The one-time import of the legacy report history into a new analytics.sqlite.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include "Services/Formats/Gzip.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Sync/AnalyticsMigration.h"
#include "support/DataFileSupport.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// Builds one request's record in the history's JSON form from a map of day to metrics. Each day
// gets the same owner date, 2024-05-03, so when two requests hold the same day their dates tie and
// something else has to decide between them. The schema is also the same for each day, whatever
// metrics the caller passes.
QJsonObject entry(const QString& request, const QString& access, const QJsonObject& metricsByDay) {
    QJsonObject owner, schemas;
    for (auto it = metricsByDay.begin(); it != metricsByDay.end(); ++it) {
        owner.insert(it.key(), "2024-05-03");
        schemas.insert(it.key(), QJsonObject{{"metrics", QJsonArray{"crashes", "crashingDevices"}},
                                             {"dimensions", QJsonArray{"device"}}});
    }
    return {{"requestID", request},
            {"accessType", access},
            {"reportID", "r-" + request},
            {"reportName", "App Crashes"},
            {"selection", QJsonObject{{"metrics", metricsByDay},
                                      {"breakdown", QJsonObject{}},
                                      {"dimensions", QJsonArray{}},
                                      {"owner", owner}}},
            {"schemas", schemas}};
}

// Gives each test an empty cache folder in which only the history file is planted, so whatever
// else appears there was put there by the import or by the test itself.
class AnalyticsMigrationTest : public ::testing::Test {
protected:
    void writeHistory(const QJsonArray& entries) {
        orvtest::writeFile(cacheDir.path() + "/.report-history.json.gz",
                           gzipped(QJsonDocument(QJsonObject{{"version", 1},
                                                             {"entries", entries},
                                                             {"baseline", QJsonObject{}},
                                                             {"baselineDays", QJsonArray{}}})
                                       .toJson()));
    }
    // Stands for the metrics file published earlier; only its request ID is filled in.
    std::optional<AppMetricsFile> previous(const QString& requestID) {
        AppMetricsFile file;
        file.requestID = requestID;
        return file;
    }
    // Lists import databases still under their temporary name. An empty result after a run means
    // the import cleaned up, whether it succeeded or threw.
    QStringList staging() const {
        return QDir(cacheDir.path()).entryList({"analytics-import-*"}, QDir::Files);
    }

    // `root` has to be declared before `cacheDir`: members are initialised in declaration order,
    // and the path is built from the temporary folder.
    orvtest::TempDir root;
    DataPath cacheDir = DataPaths(root.path()).entry("cache");
};

TEST_F(AnalyticsMigrationTest, ImportsTheHistoryOnceWithTheLadderAsSequence) {
    // The snapshot comes first in the file and has the larger count for 2024-05-01, so neither
    // position nor size can explain why the other request wins.
    writeHistory(
        {entry("snap", "ONE_TIME_SNAPSHOT", {{"2024-05-01", QJsonObject{{"crashes", 9}}}}),
         entry("cur", "ONGOING",
               {{"2024-05-01", QJsonObject{{"crashes", 5}}}, {"2024-05-02", QJsonObject{{"crashes", 1}}}})});
    EXPECT_TRUE(AnalyticsMigration::run(cacheDir, std::nullopt, previous("cur"), true));
    AnalyticsStore store(cacheDir.child("analytics.sqlite"), true);
    const auto totals = store.dailyTotals("App Crashes").days;
    // Both requests hold this day with the same owner date. `cur` leads the ladder, so its 5 is
    // the total, not the snapshot's 9 and not the sum of 14.
    EXPECT_EQ(totals.at("2024-05-01").at("crashes"), 5);
    EXPECT_EQ(store.ladder().first().requestID, QStringLiteral("cur"));
    // One row for the snapshot's day and two for `cur` make 3. Their versions stay null because
    // the numbers came from the history, not from a scan of the raw files.
    EXPECT_EQ(
        store.database().queryInt(
            "SELECT count(*) FROM coverage WHERE scanner_version IS NULL AND calculation_version IS NULL"),
        3);
    EXPECT_TRUE(staging().isEmpty());

    // The last argument is false here and yet nothing is thrown: an existing database ends the run
    // before the state of the gzip migration matters.
    EXPECT_FALSE(
        AnalyticsMigration::run(cacheDir, std::nullopt, previous("cur"), false));  // already imported
}

TEST_F(AnalyticsMigrationTest, WaitsForTheGzipMigrationAndLeavesNothingWhenItFails) {
    writeHistory({entry("cur", "ONGOING", {{"2024-05-01", QJsonObject{{"crashes", 5}}}})});
    try {
        AnalyticsMigration::run(cacheDir, std::nullopt, std::nullopt, false);
        // Reached only if the run returns normally; it ends the test at once, so the checks below
        // never run on a database that should not exist.
        FAIL();
    } catch (const AnalyticsMigration::Failure& failure) {
        EXPECT_EQ(failure.kind(), AnalyticsMigration::Failure::Kind::gzipMigrationIncomplete);
    }
    // With the gzip migration reported complete, the run gets as far as reading the history and
    // fails on bytes that are not gzip.
    orvtest::writeFile(cacheDir.path() + "/.report-history.json.gz", "broken");
    EXPECT_THROW(AnalyticsMigration::run(cacheDir, std::nullopt, std::nullopt, true), Error);
    // A database left here would make the next run believe the import was done, so a failure must
    // leave neither it nor a staging file.
    EXPECT_FALSE(cacheDir.child("analytics.sqlite").exists());
    EXPECT_TRUE(staging().isEmpty());
}

TEST_F(AnalyticsMigrationTest, AHistoryWithoutAnyDatesImportsAnEmptyDatabase) {
    // The request is known but has no days. That is a valid history, and the database is still
    // created.
    writeHistory({entry("cur", "ONGOING", {})});
    EXPECT_TRUE(AnalyticsMigration::run(cacheDir, std::nullopt, std::nullopt, true));
    EXPECT_TRUE(cacheDir.child("analytics.sqlite").exists());

    orvtest::TempDir other;
    const DataPath fresh = DataPaths(other.path()).entry("cache");
    EXPECT_TRUE(AnalyticsMigration::run(fresh, std::nullopt, std::nullopt, true));  // no history, no metrics
    orvtest::writeFile(fresh.path() + "/analytics-import-old.sqlite", "x");
    EXPECT_EQ(AnalyticsMigration::removeStagingFiles(fresh.path()), 1);
    // A folder that does not exist counts as having nothing to remove.
    EXPECT_EQ(AnalyticsMigration::removeStagingFiles(other.file("missing")), 0);
}

}  // namespace
