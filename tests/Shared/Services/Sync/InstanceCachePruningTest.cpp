// Which cached instances newer ones cover, and when their files may go.
#include <gtest/gtest.h>

#include <QDir>

#include "Services/Formats/Gzip.h"
#include "Services/Sync/InstanceCachePruning.h"
#include "support/DataFileSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// One scope for the whole file: the pruning index is named after a hash of it, so successive
// passes over the same folder find each other's records.
const InstanceCachePruning::Scope scope{"req-1", "ONGOING", "r-1"};

// The members are public because the case table below reaches them through a `PruningTest&` from
// inside a derived test class, which protected access would not allow.
class PruningTest : public ::testing::Test {
public:
    // Caches an instance with rows on `days` and records it in `pruning`.
    void cache(InstanceCachePruning& pruning, const QString& procDate, const QString& id,
               const QStringList& days, const QByteArray& extraColumn = {}) {
        // The extra column changes the set of columns without touching days or categories, so a
        // test can vary the two conditions for cover independently.
        QByteArray text =
            "Date\tDevice\tCrashes" + (extraColumn.isEmpty() ? QByteArray() : "\t" + extraColumn) + "\n";
        for (const QString& day : days)
            text += day.toUtf8() + "\tiPad\t1" + (extraColumn.isEmpty() ? "" : "\t1") + "\n";
        const QString file = dir.file(procDate + "__" + id + ".tsv.gz");
        orvtest::writeFile(file, gzipped(text));
        // The scan is taken from the file just written, so the record matches what is on disk
        // until a test rewrites it. The result is dereferenced directly, which relies on the file
        // being there.
        pruning.record(*BreakdownBuilder::scanCached(file, *ReportSpec::byName().value("App Crashes")), id,
                       procDate);
    }
    QStringList files() const { return QDir(dir.path()).entryList({"*.tsv.gz"}, QDir::Files); }

    orvtest::TempDir dir;
};

TEST_F(PruningTest, ANewerInstanceWithAllDaysAndColumnsSupersedesAnOlderOne) {
    {
        InstanceCachePruning pruning(orvtest::dataFile(dir.path()), scope);
        cache(pruning, "2024-05-01", "A", {"2024-04-28", "2024-04-29"});
        // B is newer, holds both of A's days plus one more, and has a column A lacks, so A adds
        // nothing that B does not have.
        cache(pruning, "2024-05-08", "B", {"2024-04-28", "2024-04-29", "2024-04-30"}, "Unique Devices");
        EXPECT_EQ(pruning.finish(true), 1);
        EXPECT_EQ(pruning.pruned(), (QList<InstanceCachePruning::PrunedInstance>{{"A", "2024-05-01"}}));
    }
    EXPECT_EQ(files(), QStringList{"2024-05-08__B.tsv.gz"});
    // A new object stands for the next sync and knows the first pass only through the index saved
    // by `finish`.
    InstanceCachePruning next(orvtest::dataFile(dir.path()), scope);
    EXPECT_FALSE(next.isSuperseded("A", "2024-05-01"));  // B not recorded in this pass yet
    // Once B has been seen again in this pass, the stored knowledge of A suffices; A's file is
    // gone and is not scanned again.
    next.record(*BreakdownBuilder::scanCached(dir.file("2024-05-08__B.tsv.gz"),
                                              *ReportSpec::byName().value("App Crashes")),
                "B", "2024-05-08");
    EXPECT_TRUE(next.isSuperseded("A", "2024-05-01"));
}

TEST_F(PruningTest, CoverNeedsLaterDatesMoreColumnsAndIntactFiles) {
    // Each case starts from the same older instance A, with two days and the extra column, and
    // adds newer instances. `removed` is the number of files `finish` should delete.
    const struct {
        const char* name;
        std::function<void(PruningTest&, InstanceCachePruning&)> newer;
        bool allow;
        int removed;
    } cases[] = {
        {"same processing date never covers",
         [](PruningTest& t, InstanceCachePruning& p) {
             t.cache(p, "2024-05-01", "B", {"2024-04-28", "2024-04-29"});
         },
         true, 0},
        {"fewer columns never cover",
         [](PruningTest& t, InstanceCachePruning& p) {
             // B is later and has both days, but it lacks A's extra column; deleting A would lose
             // that column's data.
             t.cache(p, "2024-05-08", "B", {"2024-04-28", "2024-04-29"});
         },
         true, 0},
        {"two halves cover together",
         [](PruningTest& t, InstanceCachePruning& p) {
             // Neither file holds both days. B supplies 2024-04-28 and C 2024-04-29, so cover is
             // judged over the newer instances together.
             t.cache(p, "2024-05-08", "B", {"2024-04-28"}, "Extra");
             t.cache(p, "2024-05-09", "C", {"2024-04-29"}, "Extra");
         },
         true, 1},
        {"a changed covering file covers nothing",
         [](PruningTest& t, InstanceCachePruning& p) {
             // The file is replaced after it was recorded. The record still claims both days, but
             // the file no longer holds them, so A has to stay.
             t.cache(p, "2024-05-08", "B", {"2024-04-28", "2024-04-29"}, "Extra");
             orvtest::writeFile(t.dir.file("2024-05-08__B.tsv.gz"), gzipped("Date\n"));
         },
         true, 0},
        {"nothing goes when pruning is not allowed",
         [](PruningTest& t, InstanceCachePruning& p) {
             // The conditions for cover are met here, and only the flag passed to `finish` holds
             // the deletion back.
             t.cache(p, "2024-05-08", "B", {"2024-04-28", "2024-04-29"}, "Extra");
         },
         false, 0},
    };
    for (const auto& c : cases) {
        // The cases share one folder, so files and index are cleared before each; otherwise a
        // covering instance from an earlier case could still count.
        for (const QString& name : files()) QFile::remove(dir.file(name));
        QDir(dir.file(".pruning")).removeRecursively();
        InstanceCachePruning pruning(orvtest::dataFile(dir.path()), scope);
        cache(pruning, "2024-05-01", "A", {"2024-04-28", "2024-04-29"}, "Extra");
        c.newer(*this, pruning);
        EXPECT_EQ(pruning.finish(c.allow), c.removed) << c.name;
        // The index is written in each case, including those where nothing was deleted, so the
        // next pass can build on it.
        EXPECT_TRUE(QFileInfo::exists(pruning.indexPath())) << c.name;
    }
}

TEST_F(PruningTest, ANewerIndexIsLeftAloneAndABadOneIsRebuiltWithoutDeleting) {
    const QString index = dir.file(".pruning/" + InstanceCachePruning::scopeHash(scope) + ".json.gz");
    // A version above the 2 used further down, as a later release of the program might have left
    // it.
    const QByteArray newer = gzipped(R"({"records":{},"scope":{},"version":3})");
    orvtest::writeFile(index, newer);
    {
        orvtest::LogCapture log;
        InstanceCachePruning pruning(orvtest::dataFile(dir.path()), scope);
        cache(pruning, "2024-05-01", "A", {"2024-04-28"});
        // B would cover A under normal conditions, so the 0 below comes from the index version and
        // not from a lack of cover.
        cache(pruning, "2024-05-08", "B", {"2024-04-28"}, "Extra");
        EXPECT_EQ(pruning.finish(true), 0);
        EXPECT_TRUE(log.text().contains("InstanceCache: leaving newer pruning index version 3 unchanged"));
    }
    // Compares the raw bytes, so even rewriting the index with equal content in another compressed
    // form would fail.
    EXPECT_EQ(orvtest::readFile(index), newer);

    // Two ways for an index to be unusable: a readable one whose scope names another request, and
    // one that cannot be decompressed at all.
    for (
        const QByteArray& bad :
        {gzipped(
             R"({"records":{},"scope":{"accessType":"ONGOING","reportID":"r-1","requestID":"other"},"version":2})"),
         QByteArray("not gzip")}) {
        orvtest::writeFile(index, bad);
        InstanceCachePruning pruning(orvtest::dataFile(dir.path()), scope);
        EXPECT_TRUE(pruning.isRecovering());
        cache(pruning, "2024-05-01", "A", {"2024-04-28"});
        cache(pruning, "2024-05-08", "B", {"2024-04-28"}, "Extra");
        // B covers A here as well, but a pass that had to rebuild its index deletes nothing.
        EXPECT_EQ(pruning.finish(true), 0);
        EXPECT_FALSE(InstanceCachePruning(orvtest::dataFile(dir.path()), scope).isRecovering());  // rewritten
    }
}

}  // namespace
