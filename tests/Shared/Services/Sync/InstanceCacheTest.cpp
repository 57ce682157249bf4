// The raw cache's names, listings, the one-time gzip migration and the removal of saved scans; and
// the scanner that reads cached instances.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>

#include "Services/Formats/Gzip.h"
#include "Services/Sync/BreakdownBuilder.h"
#include "Services/Sync/InstanceCache.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// Path candidates are pure name work: the gzip form comes first, so a caller that tries them in
// order prefers it. The listing reads a real folder and gives each instance once, in its gzip form
// where both exist.
TEST(InstanceCache, NamesAndListingsPreferTheGzipForm) {
    EXPECT_EQ(InstanceCache::instanceFileCandidates("/c/r/2024-05-01__a.tsv"),
              (QStringList{"/c/r/2024-05-01__a.tsv.gz", "/c/r/2024-05-01__a.tsv"}));
    EXPECT_EQ(InstanceCache::instanceFileCandidates("/c/r/2024-05-01__a.tsv.gz"),
              InstanceCache::instanceFileCandidates("/c/r/2024-05-01__a.tsv"));
    // A path that is not an instance table has no second form and comes back unchanged.
    EXPECT_EQ(InstanceCache::instanceFileCandidates("/c/r/x.json"), QStringList{"/c/r/x.json"});
    EXPECT_EQ(InstanceCache::folderName("App Store Discovery and Engagement Detailed"),
              QStringLiteral("App_Store_Discovery_and_Engagement_Detailed"));

    orvtest::TempDir dir;
    // Written out of date order and mixed with a temporary file, a pruning index and a note; the
    // listing has to sort by date and skip whatever does not have an instance name.
    for (const char* name : {"2024-05-02__b.tsv", "2024-05-01__a.tsv", "2024-05-01__a.tsv.gz",
                             ".report-X.tmp", ".pruning/h.json.gz", "notes.txt"})
        orvtest::writeFile(dir.file(name), "x");
    const auto listed = InstanceCache::cachedInstanceFiles(dir.path());
    // Stops the test on a wrong size, since the lines below index into the list.
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0],
              (InstanceCache::CachedInstance{"2024-05-01", "a", dir.file("2024-05-01__a.tsv.gz")}));
    EXPECT_EQ(listed[1], (InstanceCache::CachedInstance{"2024-05-02", "b", dir.file("2024-05-02__b.tsv")}));
    EXPECT_TRUE(InstanceCache::cachedInstanceFiles(dir.file("missing")).isEmpty());
}

TEST(InstanceCache, MigratesPlainFilesOnlyWhenTheGzipCopyProvesEqual) {
    orvtest::TempDir dir;
    const QString root = dir.file("cache/instances");
    const QString legacy = dir.file("cache/legacy-instances");
    const QString folder = root + "/123/App_Crashes";
    const QByteArray text = "Date\tCrashes\n2024-05-01\t3\n";
    // Four situations in one folder: no gzip copy yet, an equal copy, a copy with other content,
    // and text that is not valid UTF-8 because of the lone E9 byte.
    orvtest::writeFile(folder + "/2024-05-01__new.tsv", text);
    orvtest::writeFile(folder + "/2024-05-02__same.tsv", text);
    orvtest::writeFile(folder + "/2024-05-02__same.tsv.gz", gzipped(text));
    orvtest::writeFile(folder + "/2024-05-03__differs.tsv", text);
    orvtest::writeFile(folder + "/2024-05-03__differs.tsv.gz", gzipped("other"));
    orvtest::writeFile(folder + "/2024-05-04__latin1.tsv", "Date\tName\n2024-05-04\tCaf\xE9\n");

    orvtest::LogCapture log;
    const auto first = InstanceCache::migrateToGzip(root, legacy);
    // The new file and the one with an equal copy both count as converted, as in both cases the
    // plain file could be retired; the other two fail.
    EXPECT_EQ(first.converted, 2);
    EXPECT_EQ(first.failed, 2);
    EXPECT_EQ(gunzipped(orvtest::readFile(folder + "/2024-05-01__new.tsv.gz")), text);
    // The plain file is moved, not deleted, and keeps its app and report folders under the legacy
    // root.
    EXPECT_EQ(orvtest::readFile(legacy + "/123/App_Crashes/2024-05-01__new.tsv"), text);
    EXPECT_TRUE(QFileInfo::exists(legacy + "/123/App_Crashes/2024-05-02__same.tsv"));
    // When the two forms disagree, nothing shows which one is right, so both stay where they are
    // and the log names them.
    EXPECT_TRUE(QFileInfo::exists(folder + "/2024-05-03__differs.tsv"));
    EXPECT_EQ(orvtest::readFile(folder + "/2024-05-03__differs.tsv.gz"), gzipped("other"));  // left alone
    EXPECT_TRUE(QFileInfo::exists(folder + "/2024-05-04__latin1.tsv"));
    // A failed conversion must leave no gzip file behind, because lookups prefer that form and
    // would pick it over the intact plain file.
    EXPECT_FALSE(QFileInfo::exists(folder + "/2024-05-04__latin1.tsv.gz"));
    EXPECT_TRUE(
        log.text().contains("InstanceCache: 2024-05-03__differs.tsv.gz failed to round-trip; keeping "
                            "2024-05-03__differs.tsv"));
    EXPECT_TRUE(log.text().contains("InstanceCache: migration failed for 2024-05-04__latin1.tsv: "));

    QFile::remove(folder + "/2024-05-03__differs.tsv");
    QFile::remove(folder + "/2024-05-04__latin1.tsv");
    // With the two failing files gone only gzip files remain, and those are not counted as work,
    // so repeating the migration is harmless.
    const auto second = InstanceCache::migrateToGzip(root, legacy);
    EXPECT_EQ(second.converted, 0);
    EXPECT_EQ(second.failed, 0);
}

TEST(InstanceCache, AFileThatKeepsFailingIsQuarantinedAndOnlyItsAppWaits) {
    orvtest::TempDir dir;
    const QString root = dir.file("cache/instances");
    const QString legacy = dir.file("cache/legacy-instances");
    const QByteArray bad = "Date\tName\n2024-05-04\tCaf\xE9\n";
    // One app with a file that cannot be converted and one with a good file, to show that the
    // failure is charged to the first app only.
    orvtest::writeFile(root + "/111/App_Crashes/2024-05-04__bad.tsv", bad);
    orvtest::writeFile(root + "/222/App_Crashes/2024-05-04__good.tsv", "Date\tCrashes\n");

    orvtest::LogCapture log;
    const auto first = InstanceCache::migrateToGzip(root, legacy);
    EXPECT_EQ(first.converted, 1);
    // App 222 is finished after the first run although app 111 is not, so work on it need not
    // wait.
    EXPECT_EQ(first.incompleteApps, QSet<QString>{"111"});
    // Second failed attempt. The calls share no object, so the count has to survive between them
    // in the attempts file under the legacy folder.
    EXPECT_EQ(InstanceCache::migrateToGzip(root, legacy).failed, 1);
    const auto third = InstanceCache::migrateToGzip(root, legacy);
    // The third attempt ends in quarantine and is counted there instead of as a failure, which
    // also releases app 111.
    EXPECT_EQ(third.failed, 0);
    EXPECT_EQ(third.quarantined, 1);
    EXPECT_TRUE(third.incompleteApps.isEmpty());
    // The file keeps its bytes and its relative path, so its data can still be recovered by hand.
    EXPECT_EQ(orvtest::readFile(legacy + "/quarantine/111/App_Crashes/2024-05-04__bad.tsv"), bad);
    EXPECT_TRUE(
        log.text().contains("InstanceCache: quarantined 2024-05-04__bad.tsv after 3 failed conversions"));
    // No failing file is left to count, so the attempts file goes as well.
    EXPECT_FALSE(QFileInfo::exists(legacy + "/" + InstanceCache::attemptsFileName));
    // The migration does not look into the quarantine again; a further run finds nothing to do.
    const auto after = InstanceCache::migrateToGzip(root, legacy);
    EXPECT_EQ(after.failed + after.converted + after.quarantined, 0);
}

TEST(InstanceCache, RemovesSavedScanFoldersOnly) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("App_Store_Discovery_and_Engagement_Detailed/.scans/a.json"), "x");
    // A plain file with the folder's name must survive, so the removal has to check the type and
    // not just the name.
    orvtest::writeFile(dir.file("App_Crashes/.scans"), "a file, not a folder");
    // A report folder planted as a link to a folder outside: its ".scans" is not the cache's.
    orvtest::TempDir outside;
    orvtest::writeFile(outside.file(".scans/keep.json"), "x");
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()).constData(),
                        QFile::encodeName(dir.file("App_Sessions_Standard")).constData()),
              0);
    // Only the real folder counts; neither the plain file nor the folder behind the link adds to
    // the result.
    EXPECT_EQ(InstanceCache::removeSavedScans(dir.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.file("App_Store_Discovery_and_Engagement_Detailed/.scans")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("App_Crashes/.scans")));
    EXPECT_TRUE(QFileInfo::exists(outside.file(".scans/keep.json")));
}

// The name has to be one that `ReportSpec` knows, because the lookup's result is dereferenced
// without a check.
const ReportSpec& spec(const char* name) {
    return *ReportSpec::byName().value(QString::fromLatin1(name));
}

// Scans text through a temporary file that is gone when the function returns; the result holds its
// own data. The file name has no date or instance ID, so the scan depends on the content and the
// spec alone.
BreakdownBuilder::InstanceScan scanText(const QByteArray& text, const char* report = "App Crashes") {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("i.tsv"), text);
    return BreakdownBuilder::scan(dir.file("i.tsv"), spec(report));
}

TEST(BreakdownBuilder, SumsDaysAndCategoriesAndJudgesThePruningFlag) {
    // Mixes in the irregularities a valid file may have: blank lines before the header, one CRLF
    // line end and no newline after the last row.
    const auto scan = scanText(
        "\n\nDate\tDevice\tCrashes\tUnique Devices\n"
        "2024-05-01\tiPhone\t3\t1\n2024-05-01\tiPhone\t2\t1\n2024-05-01\tiPad\t4\t2\r\n"
        "2024-05-02\tiPad\t1\t1");
    // 3 and 2 from the two iPhone rows plus 4 from iPad make 9 for the day, while the device split
    // below keeps 5 and 4 apart.
    EXPECT_EQ(scan.metrics.at("2024-05-01").at("crashes"), 9);
    // The metric has another name than its column: the value comes from "Unique Devices".
    EXPECT_EQ(scan.metrics.at("2024-05-02").at("crashingDevices"), 1);
    EXPECT_EQ(scan.dimensional.at("2024-05-01").at("crashes").at("device").at("iPhone"), 5);
    EXPECT_EQ(scan.dimensional.at("2024-05-01").at("crashes").at("device").at("iPad"), 4);
    EXPECT_EQ(scan.dimensions, QSet<BreakdownDimension>{BreakdownDimension::device});
    EXPECT_TRUE(scan.isValidForPruning);
    EXPECT_EQ(scan.columns.size(), 4);

    // `valid` and `days` are independent: a file can yield usable days and still be judged unfit
    // as a basis for pruning, as the repeated header and the short row show. A file with only a
    // header is the reverse, valid with no days.
    const struct {
        const char* name;
        QByteArray text;
        bool valid;
        size_t days;
    } cases[] = {
        {"empty file", "", false, 0},
        {"header only", "Date\tCrashes\n", true, 0},
        {"no Date column", "Day\tCrashes\n2024-05-01\t1\n", false, 0},
        {"repeated header name", "Date\tCrashes\tCrashes\n2024-05-01\t1\t2\n", false, 1},
        {"short row still counts", "Date\tDevice\tCrashes\n2024-05-01\tiPad\n", false, 1},
        {"empty date is ignored", "Date\tCrashes\n\t1\n", false, 0},
        {"a date that is no day is ignored", "Date\tCrashes\n2025-13-40\t1\n2024-05-01\t2\n", false, 1},
        {"a date with a time is ignored", "Date\tCrashes\n2024-05-01 00:00\t1\n", false, 0},
    };
    for (const auto& c : cases) {
        const auto result = scanText(c.text);
        EXPECT_EQ(result.isValidForPruning, c.valid) << c.name;
        EXPECT_EQ(result.metrics.size(), c.days) << c.name;
    }
    // Even a file without a header gets a digest, here the SHA-256 of zero bytes in hex.
    EXPECT_EQ(scanText("").digest,
              QString::fromLatin1(QCryptographicHash::hash({}, QCryptographicHash::Sha256).toHex()));
}

TEST(BreakdownBuilder, AGzipFileAndItsPlainTextScanEquallyAndDatesFilterRows) {
    orvtest::TempDir dir;
    const QByteArray text =
        "Date\tDevice\tCrashes\tUnique Devices\n2024-05-01\tiPad\t4\t2\n2024-05-02\tiPad\t1\t1\n";
    orvtest::writeFile(dir.file("2024-05-03__a.tsv"), text);
    orvtest::writeFile(dir.file("2024-05-03__a.tsv.gz"), gzipped(text));
    // Compares whole scans, so compression must not show in any compared field.
    EXPECT_EQ(BreakdownBuilder::scan(dir.file("2024-05-03__a.tsv.gz"), spec("App Crashes")),
              BreakdownBuilder::scan(dir.file("2024-05-03__a.tsv"), spec("App Crashes")));
    // Rows outside the requested dates are skipped, which is no defect of the file, so the pruning
    // flag stays true.
    const auto filtered = BreakdownBuilder::scan(dir.file("2024-05-03__a.tsv"), spec("App Crashes"),
                                                 QSet<QString>{"2024-05-02"});
    EXPECT_EQ(filtered.metrics.size(), 1u);
    EXPECT_TRUE(filtered.isValidForPruning);

    QFile::remove(dir.file("2024-05-03__a.tsv.gz"));
    // Asked for the gzip path, the lookup falls back to the plain file of the same instance; only
    // when both are gone is the result empty.
    EXPECT_TRUE(BreakdownBuilder::scanCached(dir.file("2024-05-03__a.tsv.gz"), spec("App Crashes")));
    QFile::remove(dir.file("2024-05-03__a.tsv"));
    EXPECT_FALSE(BreakdownBuilder::scanCached(dir.file("2024-05-03__a.tsv.gz"), spec("App Crashes")));
}

TEST(BreakdownBuilder, MergingKeepsEachDayWithTheNewestInstanceAndTheFirstOnTies) {
    BreakdownBuilder::InstanceScan older, newer, tie;
    older.metrics = {{"d1", {{"crashes", 1}}}, {"d2", {{"crashes", 1}}}};
    newer.metrics = {{"d2", {{"crashes", 2}}}};
    tie.metrics = {{"d2", {{"crashes", 3}}}};
    BreakdownBuilder::Selection selection;
    // The newest instance is merged first, so the older one must not overwrite d2 but still has to
    // add d1, which only it has.
    BreakdownBuilder::merge(selection, newer, "2024-05-02", "n");
    BreakdownBuilder::merge(selection, older, "2024-05-01", "o");
    // Same processing date as the current holder of d2. A tie does not replace it, so among equal
    // dates the order of the calls decides.
    BreakdownBuilder::merge(selection, tie, "2024-05-02", "t");
    EXPECT_EQ(selection.metrics.at("d1").at("crashes"), 1);
    EXPECT_EQ(selection.metrics.at("d2").at("crashes"), 2);
    // `winner` holds the instance ID and `owner` the processing date; both are kept per day.
    EXPECT_EQ(selection.winner.at("d2"), QStringLiteral("n"));
    EXPECT_EQ(selection.owner.at("d1"), QStringLiteral("2024-05-01"));
}

TEST(BreakdownBuilder, MergingByMoveGivesTheSameSelectionAndEmptiesTheScan) {
    BreakdownBuilder::InstanceScan older, newer;
    // d2 is in both scans, so the older scan loses one day while it gives away the others. d3 has
    // no metrics, to check that an empty day is carried along too.
    older.metrics = {{"d1", {{"crashes", 1}}}, {"d2", {{"crashes", 1}}}, {"d3", {}}};
    older.dimensional["d1"]["crashes"]["device"] = {{"iPhone", 1}};
    older.dimensional["d2"]["crashes"]["device"] = {{"iPad", 1}};
    older.dimensions = {BreakdownDimension::device};
    newer.metrics = {{"d2", {{"crashes", 2}}}};
    newer.dimensional["d2"]["crashes"]["territory"] = {{"DE", 2}};
    newer.dimensions = {BreakdownDimension::territory};

    // The copying merges have to come first, since the moving ones empty the same two scans.
    BreakdownBuilder::Selection copied;
    BreakdownBuilder::merge(copied, newer, "2024-05-02", "n");
    BreakdownBuilder::merge(copied, older, "2024-05-01", "o");
    BreakdownBuilder::Selection moved;
    BreakdownBuilder::merge(moved, std::move(newer), "2024-05-02", "n");
    BreakdownBuilder::merge(moved, std::move(older), "2024-05-01", "o");
    EXPECT_EQ(moved.metrics, copied.metrics);
    EXPECT_EQ(moved.breakdown, copied.breakdown);
    EXPECT_EQ(moved.dimensions, copied.dimensions);
    EXPECT_EQ(moved.owner, copied.owner);
    EXPECT_EQ(moved.winner, copied.winner);
    // The day's split comes from the newer scan, by territory; the older scan's device split for
    // d2 must not be mixed in.
    EXPECT_EQ(moved.breakdown.at("d2").at("crashes").count("territory"), 1u);
    // A day without any split still gets an entry; `at` would throw if it were missing.
    EXPECT_TRUE(moved.breakdown.at("d3").empty());
    // The moved-from scan is left empty by contract.
    EXPECT_TRUE(older.metrics.empty() && older.dimensional.empty());
}

}  // namespace
