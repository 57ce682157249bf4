// The database checked against the raw cache after real syncs, and the sample a routine run takes.
#include <gtest/gtest.h>

#include "Services/Sync/AnalyticsRehearsal.h"
#include "SyncFixture.h"
#include "support/DataFileSupport.h"

using namespace orv;

namespace {

// Compares the store with the files of a real sync. `verifyAll` opens the database again on each
// call and asks for every claimed date instead of a sample, so a test can change cached files
// between two calls and see just the effect of that change.
class AnalyticsRehearsalTest : public orvtest::SyncFixture {
protected:
    AnalyticsRehearsal::Verification verifyAll() {
        AnalyticsStore store(cacheDir.child("analytics.sqlite"), true);
        return AnalyticsRehearsal::verify(store, cacheDir, true, job().now);
    }
};

TEST_F(AnalyticsRehearsalTest, FindsChangedAndMissingFilesAndSurveysTheCache) {
    scriptRequests({request("req-1", "ONGOING")});
    scriptReports("req-1", {report("r-crash", "App Crashes")});
    scriptInstances("r-crash", {instance("inst-a", "2023-11-10"), instance("inst-b", "2023-11-12")});
    scriptSegment("inst-a", crashes({{"2023-11-08", "iPhone", 3}}));
    scriptSegment("inst-b", crashes({{"2023-11-10", "iPad", 4}}));
    engine->sync(job());
    EXPECT_EQ(verifyAll().agreed.size(), 2u);

    // Moves the 4 crashes from iPad to iPhone. The daily total stays 4, so only a comparison of
    // the category splits can notice the change.
    orvtest::writeFile(reportFolder() + "/2023-11-12__inst-b.tsv.gz",
                       gzipped(crashes({{"2023-11-10", "iPhone", 4}})));
    // Without its file, inst-a's day cannot be judged either way; it is reported as unreachable
    // and not as a disagreement.
    QFile::remove(reportFolder() + "/2023-11-10__inst-a.tsv.gz");
    const auto found = verifyAll();
    // One changed file gives two entries, because each metric's split is compared separately.
    EXPECT_EQ(
        found.disagreements,
        (QList<AnalyticsRehearsal::Disagreement>{
            {"App Crashes",
             "2023-11-10: the stored and retained-instance category splits differ for crashes"},
            {"App Crashes",
             "2023-11-10: the stored and retained-instance category splits differ for crashingDevices"}}));
    EXPECT_EQ(found.unreachable.at({"App Crashes", "2023-11-08"}),
              AnalyticsRehearsal::Unreachable::rawFileMissing);
    EXPECT_EQ(
        found.summary(),
        "checked 1 date(s) against the raw cache, 2023-11-10 to 2023-11-10; 1 disagreed with the files the "
        "store "
        "names; which file should have won is not checked here; could not check 1 (1 rawFileMissing); every "
        "claimed date, in one pass");

    // Neither file is in the ledger. The cutoff below is 2023-01-01: the stray one is older and
    // will not be listed again, while the fresh one is newer and merely unread. With inst-b's file
    // that makes the 3 examined, as inst-a's was removed above.
    orvtest::writeFile(reportFolder() + "/2022-01-01__stray.tsv.gz", gzipped("Date\n"));
    orvtest::writeFile(reportFolder() + "/2023-11-13__fresh.tsv.gz", gzipped("Date\n"));
    AnalyticsStore store(cacheDir.child("analytics.sqlite"), true);
    EXPECT_EQ(
        AnalyticsRehearsal::survey(store, cacheDir, "2023-01-01").summary(),
        "examined 3 cached file(s), 2022-01-01 to 2023-11-13; 1 unreachable by any scope (nothing before "
        "2023-01-01 will be listed again); 1 not in the ledger yet but still inside the window, which is "
        "unread "
        "rather than stranded");
    orvtest::TempDir empty;
    EXPECT_EQ(AnalyticsRehearsal::survey(store, DataPaths(empty.path()).entry("x"), "2023-01-01").summary(),
              "examined no cached files; 0 unreachable by any scope (nothing before 2023-01-01 will be "
              "listed again)");
}

TEST(AnalyticsRehearsalSample, ARoutineRunChecksOneWindowAndTheLatestFortnight) {
    orvtest::TempDir dir;
    const DataPath cache = DataPaths(dir.path()).entry("cache");
    AnalyticsStore store(cache.child("analytics.sqlite"), false);
    const AnalyticsStore::Scope scope{"req", "ONGOING", "r", "App Crashes"};
    AnalyticsSelection selection;
    // Stores 300 consecutive days, enough to need several windows; no raw file is written for any
    // of them.
    for (int i = 0; i < 300; ++i) {
        const QString day = DayMath::dayString(19000 + i);
        selection.metrics[day] = {{"crashes", 1}};
        selection.owner[day] = "2023-01-01";
        selection.winner[day] = "w";
    }
    store.apply(selection, scope, {{}, {}, std::pair<qint64, qint64>{1, 3}});
    // The clock stands at day 9 since the epoch. With a cycle of 4 runs, 9 mod 4 is 1, which picks
    // the second window.
    const auto sampled =
        AnalyticsRehearsal::verify(store, cache, false, QDateTime::fromSecsSinceEpoch(9 * 86400, Qt::UTC));
    EXPECT_EQ(sampled.cycleLength, 4);
    // The window's 90 days plus the latest 14 make 104. The second window covers offsets 90 to 179
    // and the fortnight offsets 286 to 299, so no day is counted twice.
    EXPECT_EQ(sampled.candidates.size(), 104u);
    // Offsets 90 and 89 lie on either side of the window's first day, so an error of one in the
    // window arithmetic shows here.
    EXPECT_TRUE(sampled.candidates.count({"App Crashes", DayMath::dayString(19000 + 90)}));
    EXPECT_FALSE(sampled.candidates.count({"App Crashes", DayMath::dayString(19000 + 89)}));
    EXPECT_EQ(sampled.unreachable.size(), 104u);  // no raw files at all
}

}  // namespace
