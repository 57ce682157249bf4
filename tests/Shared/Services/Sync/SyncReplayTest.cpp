// Replay of retained raw files without the network: what is declined, and why.
#include <gtest/gtest.h>

#include "Services/Formats/Gzip.h"
#include "Services/Sync/SyncEngine.h"
#include "support/DataFileSupport.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// Six targets go in: two can be replayed and four are declined, between them for three different
// reasons.
TEST(SyncReplay, DeclinesDaysItCannotReadPerReportAndDayAndReadsEachFileOnce) {
    orvtest::TempDir dir;
    const DataPath cache = DataPaths(dir.path()).entry("cache");
    AnalyticsStore store(cache.child("analytics.sqlite"), false);
    const AnalyticsStore::Scope crashes{"req", "ONGOING", "rc", "App Crashes"};
    const AnalyticsStore::Scope sessions{"req", "ONGOING", "rs", "App Sessions Standard"};
    store.arrangeLadder({crashes, sessions}, "req", {});
    const QString folder = cache.path() + "/App_Crashes/";
    // One file carries two days, which is what lets two targets share it below.
    const QByteArray text =
        "Date\tDevice\tCrashes\tUnique Devices\n2024-05-01\tiPad\t4\t1\n2024-05-02\tiPad\t6\t2\n";
    orvtest::writeFile(folder + "2024-05-03__one.tsv.gz", gzipped(text));
    // Two files with the same processing date and different keys: the date alone cannot tell which
    // of them supplied a day.
    orvtest::writeFile(folder + "2024-05-04__tie-a.tsv.gz", gzipped(text));
    orvtest::writeFile(folder + "2024-05-04__tie-b.tsv.gz", gzipped(text));

    // Each target gives the report, the day wanted, the processing date and the instance key. The
    // first two name the same file, the next two have no processing date, the fifth has a date but
    // no key, and the last names a file that was never written.
    const QList<SyncEngine::ReplayTarget> targets = {
        {crashes, "2024-05-01", "2024-05-03", QString("one")},
        {crashes, "2024-05-02", "2024-05-03", QString("one")},
        {crashes, "2024-05-05", "", std::nullopt},
        {sessions, "2024-05-05", "", std::nullopt},
        {crashes, "2024-05-06", "2024-05-04", std::nullopt},
        {crashes, "2024-05-07", "2024-05-09", QString("gone")},
    };
    // The test opens and commits the transaction around replay itself.
    store.database().exec("BEGIN IMMEDIATE");
    const SyncEngine::ReplayOutcome outcome = SyncEngine::replay(targets, cache, store);
    store.database().exec("COMMIT");

    // Only the crash report had anything replayed; the sessions target was declined.
    EXPECT_EQ(outcome.scopes, 1);
    EXPECT_EQ(outcome.instances, 1);  // one file for both of its days
    EXPECT_EQ(outcome.dates, 2);
    using Key = std::pair<QString, QString>;
    // The key pairs report and day, so 2024-05-05 stands here once for each report.
    EXPECT_EQ(outcome.declined,
              (std::map<Key, QString>{
                  {{"App Crashes", "2024-05-05"}, "no instance is recorded as having supplied it"},
                  {{"App Crashes", "2024-05-06"}, "an equal-processing-date tie with no recorded winner"},
                  {{"App Crashes", "2024-05-07"}, "its raw file is no longer in the cache"},
                  {{"App Sessions Standard", "2024-05-05"}, "no instance is recorded as having supplied it"},
              }));
    EXPECT_EQ(store.dailyTotals("App Crashes").days.at("2024-05-02").at("crashes"), 6);
    // The instance key is the file name without ".tsv.gz": processing date, two underscores, key.
    EXPECT_TRUE(store.instanceKeys("App Crashes").contains("2024-05-03__one"));
}

}  // namespace
