// The breakdown summaries of the analytics database: made with the rows in the writer's transaction,
// remade for what a later write touches (cells through their totals, a report only when one of its
// scopes moves), refused while marks are left, made for a file an older build wrote, left consistent
// by a writer killed before its commit, and read back only whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>

#include "Services/Database/AnalyticsSchema.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Database/BreakdownSummaries.h"
#include "Services/Database/StoreTransaction.h"
#include "Shared/Services/Database/SummaryCheck.h"
#include "support/DataFileSupport.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

// A month's sum of `values` for `category`.
BreakdownSummaries::Sum sum(const char* category, std::initializer_list<double> values) {
    // Each value goes through ExactSum on its own, so no plain double addition rounds an expected
    // sum before the comparison.
    ExactSum total;
    for (const double value : values) total.add(value);
    return {category, total};
}

const BreakdownDimension territory = BreakdownDimension::territory;

// The fixture's scope and its queries both take the report name from here, so what write() stores
// and what kept() asks for are the same report.
QString downloads() {
    return ReportSpec::reportNameByMetricKey().value("firstTimeDownloads");
}

// Downloads by territory and device on `days`, each day's German first-time downloads `germany`.
AnalyticsSelection downloadsOn(const QStringList& days, double germany) {
    // The figures of a day agree with each other, which lets a test work out a month by hand. With
    // germany at 2, first-time downloads total 5 (DE 2 and US 3), and redownloads total 4 both by
    // territory (DE 1 and FR 3) and by device (iPad 4).
    AnalyticsSelection s;
    s.dimensions = {BreakdownDimension::territory, BreakdownDimension::device};
    for (const QString& day : days) {
        s.metrics[day] = {{"firstTimeDownloads", germany + 3}, {"redownloads", 4}};
        s.breakdown[day]["firstTimeDownloads"]["territory"] = {{"DE", germany}, {"US", 3}};
        s.breakdown[day]["redownloads"]["territory"] = {{"DE", 1}, {"FR", 3}};
        s.breakdown[day]["redownloads"]["device"] = {{"iPad", 4}};
        // Every day gets the same owner date. A test that wants to replace a day through another
        // instance gives it a later one.
        s.owner[day] = "2024-04-01";
    }
    return s;
}

class BreakdownSummariesTest : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    // Built from dir, so dir has to stay declared above it: members are initialised in the order
    // of their declaration.
    QString url = dir.file(QStringLiteral("analytics.sqlite"));
    const AnalyticsStore::Scope scope{"A", "ONGOING", "r1", downloads()};

    // Rows and summaries go in together: apply() writes the rows, and the commit of the
    // StoreTransaction makes the months they touched. The store is opened and closed within the
    // call, so each write() is a writer of its own.
    void write(const QStringList& days, double germany) {
        AnalyticsStore store(orvtest::dataFile(url), false);
        StoreTransaction transaction(store, StoreTransaction::immediate());
        AnalyticsStore::InstanceFacts facts;
        for (const QString& day : days)
            facts.vocabularies[day] =
                BreakdownSchema{{"firstTimeDownloads", "redownloads"}, {"device", "territory"}};
        store.apply(downloadsOn(days, germany), scope, facts);
        transaction.commit();
    }
    // Opens a fresh read-only store for each call, so it sees committed data only. An empty
    // optional means the summaries were not answered, which is different from an answered list
    // with no months in it.
    std::optional<std::vector<BreakdownSummaries::Month>> kept(const QStringList& metrics) {
        AnalyticsStore store(orvtest::dataFile(url), true);
        return BreakdownSummaries::months(store, downloads(), {metrics, territory}, "2024-01", "2024-12");
    }
};

TEST_F(BreakdownSummariesTest, AWriteMakesTheMonthsItTouchesInItsOwnTransaction) {
    write({"2024-01-30", "2024-01-31", "2024-02-01"}, 2);
    EXPECT_EQ(orvtest::summaryMismatches(url), QStringList());
    const auto before = kept({"firstTimeDownloads", "redownloads"});
    ASSERT_TRUE(before);
    ASSERT_EQ(before->size(), 2u);
    EXPECT_EQ(before->front().month, "2024-01");
    // January holds two days, and both metrics are added together: DE is (2 + 1) * 2 = 6, FR is 3
    // * 2 from redownloads alone, and US is 3 * 2 from first-time downloads alone. The sums come
    // in category order.
    EXPECT_EQ(before->front().sums,
              (std::vector<BreakdownSummaries::Sum>{sum("DE", {6}), sum("FR", {6}), sum("US", {6})}));

    // A later write changes February only; January's row stays as it was.
    write({"2024-02-01", "2024-02-02"}, 10);
    EXPECT_EQ(orvtest::summaryMismatches(url), QStringList());
    const auto after = kept({"firstTimeDownloads", "redownloads"});
    ASSERT_TRUE(after);
    // The whole month is compared, its days as well as its sums.
    EXPECT_EQ(after->front(), before->front());
    EXPECT_EQ(after->back().days.size(), 2u);
    // February is replaced, not added to: DE is (10 + 1) * 2 = 22. Had the first write's 2 + 1 for
    // February 1 stayed in, it would be 25.
    EXPECT_EQ(after->back().sums.front(), sum("DE", {22}));

    // A write that commits without making them leaves its marks, and the summaries of that report
    // are not answered until a writer makes them.
    {
        AnalyticsStore store(orvtest::dataFile(url), false);
        // The transaction is opened and committed by plain SQL because the commit of a
        // StoreTransaction would make the summaries and clear the marks this case needs.
        store.database().exec("BEGIN IMMEDIATE");
        store.apply(downloadsOn({"2024-03-01"}, 1), scope, {});
        store.database().exec("COMMIT");
    }
    // January and February were not touched by the March write, yet the marks hold back the answer
    // for the whole report.
    EXPECT_FALSE(kept({"firstTimeDownloads"}));
    {
        AnalyticsStore store(orvtest::dataFile(url), false);
        // This transaction writes no rows of its own. Its commit still works off the marks an
        // earlier writer left, after which March joins January and February.
        StoreTransaction transaction(store, StoreTransaction::immediate());
        transaction.commit();
    }
    EXPECT_EQ(orvtest::summaryMismatches(url), QStringList());
    ASSERT_TRUE(kept({"firstTimeDownloads"}));
    EXPECT_EQ(kept({"firstTimeDownloads"})->size(), 3u);
}

TEST_F(BreakdownSummariesTest, ALadderMoveOrARemovedScopeRemakesTheWholeReport) {
    write({"2024-01-30", "2024-02-01"}, 2);
    AnalyticsStore store(orvtest::dataFile(url), false);
    {
        StoreTransaction transaction(store, StoreTransaction::immediate());
        // Plain SQL moves the sequence, so the mark counted next can come only from the trigger on
        // the scope table, not from code in apply().
        store.database().exec("UPDATE scope SET sequence = sequence + 5");
        // Day 0 stands for the whole report. The count is taken before the commit, since the
        // commit uses the marks up, and it is 1 because the file holds one scope of one report.
        EXPECT_EQ(store.database().queryInt("SELECT count(*) FROM breakdown_pending WHERE day = 0"), 1);
        transaction.commit();
    }
    EXPECT_EQ(orvtest::summaryMismatches(url), QStringList());
    {
        StoreTransaction transaction(store, StoreTransaction::immediate());
        store.database().exec("DELETE FROM scope");
        transaction.commit();
    }
    // Its coverage went with it (foreign key actions fire the triggers too): no data, no months.
    EXPECT_EQ(store.database().queryInt("SELECT count(*) FROM breakdown_month"), 0);
    // The marks left by the delete are consumed even though there is nothing to remake, so later
    // reads are not held back by them.
    EXPECT_EQ(store.database().queryInt("SELECT count(*) FROM breakdown_pending"), 0);
}

TEST_F(BreakdownSummariesTest, AScopeWrittenWithoutMovingMarksNothingAndAVersion5FileLearnsIt) {
    write({"2024-01-30", "2024-02-01"}, 2);
    // The whole-report marks a write of the scope leaves for the commit to make.
    const auto marksOf = [&](const char* write) {
        AnalyticsStore store(orvtest::dataFile(url), false);
        StoreTransaction transaction(store, StoreTransaction::immediate());
        store.database().exec(write);
        // Must be read before the commit, which makes the report and removes its marks. Afterwards
        // the count would be 0 whatever the trigger did.
        const auto marks = store.database().queryInt("SELECT count(*) FROM breakdown_pending WHERE day = 0");
        transaction.commit();
        // A query without a result becomes -1, which matches neither the 0 nor the 1 that the
        // checks expect.
        return marks.value_or(-1);
    };
    const auto check = [&](const char* file) {
        // SQLite fires an UPDATE OF trigger when a listed column is assigned, even to its own
        // value. No mark here therefore means that the trigger compares the old and new values as
        // well.
        EXPECT_EQ(marksOf("UPDATE scope SET sequence = sequence"), 0) << file;
        EXPECT_EQ(marksOf("UPDATE scope SET sequence = sequence, report = report"), 0) << file;
        EXPECT_EQ(marksOf("UPDATE scope SET sequence = sequence + 1"), 1) << file;
        EXPECT_EQ(orvtest::summaryMismatches(url), QStringList()) << file;
    };
    check("a new file");
    {
        // What version 5 left: a scope's trigger that fired on any write of its sequence.
        SQLiteDatabase raw(url, false, 1000);
        // The placeholder becomes OLD or NEW. The NOT EXISTS part keeps a single mark per report,
        // so when the report name is unchanged the OLD and NEW inserts together leave one row.
        const QString mark = QStringLiteral(
            "INSERT INTO breakdown_pending SELECT %1.report, 0 WHERE NOT EXISTS "
            "(SELECT 1 FROM breakdown_pending WHERE report = %1.report AND day = 0);");
        raw.exec("DROP TRIGGER scope_moved");
        raw.exec(QStringLiteral("CREATE TRIGGER scope_moved AFTER UPDATE OF sequence, report ON scope BEGIN "
                                "%1 %2 END")
                     .arg(mark.arg("OLD"), mark.arg("NEW")));
        // The version is what makes the next writer bring the file up. Without it the old trigger
        // would stay, and the first check below would count 1 mark instead of 0.
        raw.setUserVersion(5);
    }
    check("a version 5 file");
    // Opened read-only, so the version found here was set by the writers that check() opened, not
    // by this store.
    AnalyticsStore store(orvtest::dataFile(url), true);
    EXPECT_EQ(store.database().userVersion(), AnalyticsSchema::currentVersion);
}

TEST_F(BreakdownSummariesTest, AnOlderFileIsReadWithoutThemAndMadeWholeByItsWriter) {
    write({"2024-01-30", "2024-02-01"}, 2);
    {
        // What an earlier build leaves: version 3, no summary tables.
        SQLiteDatabase raw(url, false, 1000);
        for (const char* table : {"breakdown_month", "breakdown_summary", "breakdown_pending"})
            raw.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        // The triggers belong to the data tables, so dropping the summary tables does not remove
        // them. Left in place, they would write marks into a table that is gone.
        for (const char* table :
             {"coverage", "total", "baseline_coverage", "baseline_total", "baseline_cell"})
            for (const char* event : {"added", "changed", "removed"})
                raw.exec(
                    QStringLiteral("DROP TRIGGER %1_%2").arg(QLatin1String(table), QLatin1String(event)));
        raw.exec("DROP TRIGGER scope_moved; DROP TRIGGER scope_removed");
        raw.setUserVersion(3);
    }
    {
        AnalyticsStore reader(orvtest::dataFile(url), true);
        EXPECT_FALSE(reader.hasSummaries());
        // A read-only store leaves the file at version 3 and still serves the stored rows, one for
        // each of the two days written.
        EXPECT_EQ(
            reader.breakdownFile(downloads(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, false)
                ->rows.size(),
            2u);
        // As text, the empty string sorts before every month and the tilde after every digit, so
        // the range shuts out no month. The refusal comes from the absent summaries, not from the
        // bounds.
        EXPECT_FALSE(BreakdownSummaries::months(reader, downloads(), {{"redownloads"}, territory}, "", "~"));
    }
    {
        // The writer brings it up and its first transaction makes every report's months.
        AnalyticsStore store(orvtest::dataFile(url), false);
        EXPECT_EQ(store.database().userVersion(), AnalyticsSchema::currentVersion);
        StoreTransaction transaction(store, StoreTransaction::immediate());
        // The file has one report to mark, and making it gives two months, January and February.
        // Marking has to come first, because the marks tell refresh() what to make.
        EXPECT_EQ(BreakdownSummaries::markOutdated(store), 1);
        EXPECT_EQ(BreakdownSummaries::refresh(store), 2);
        transaction.commit();
    }
    EXPECT_EQ(orvtest::summaryMismatches(url), QStringList());
}

TEST_F(BreakdownSummariesTest, CellsAreMarkedThroughTheirTotalsAndAVersion4FileLosesTheirTriggers) {
    write({"2024-01-30", "2024-02-01"}, 2);
    {
        // What version 4 left: the cells with triggers of their own.
        SQLiteDatabase raw(url, false, 1000);
        const QString mark = QStringLiteral(
            "INSERT INTO breakdown_pending SELECT %1.report, %1.day WHERE NOT EXISTS "
            "(SELECT 1 FROM breakdown_pending WHERE report = %1.report AND day = %1.day);");
        raw.exec(QStringLiteral("CREATE TRIGGER cell_added AFTER INSERT ON cell BEGIN %1 END")
                     .arg(mark.arg("NEW")));
        // An update gets both marks because it may move a cell to another report or day, and then
        // the place it left needs remaking as much as the one it reached.
        raw.exec(QStringLiteral("CREATE TRIGGER cell_changed AFTER UPDATE ON cell BEGIN %1 %2 END")
                     .arg(mark.arg("OLD"), mark.arg("NEW")));
        raw.exec(QStringLiteral("CREATE TRIGGER cell_removed AFTER DELETE ON cell BEGIN %1 END")
                     .arg(mark.arg("OLD")));
        raw.setUserVersion(4);
    }
    {
        AnalyticsStore store(orvtest::dataFile(url), false);
        EXPECT_EQ(store.database().userVersion(), AnalyticsSchema::currentVersion);
        // Asks by table rather than by trigger name, so a trigger left on the cells under any name
        // would be counted.
        EXPECT_EQ(store.database().queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                            "tbl_name = 'cell'"),
                  0);
    }

    // February's downloads move between territories with the day's totals as they were.
    AnalyticsSelection moved = downloadsOn({"2024-02-01"}, 2);
    // DE 4 and US 1 still add up to 5, the total that DE 2 and US 3 had. Only the cells differ, so
    // the total's value gives no hint of the change.
    moved.breakdown["2024-02-01"]["firstTimeDownloads"]["territory"] = {{"DE", 4}, {"US", 1}};
    // Later than the owner date downloadsOn() gives, so this instance takes the day over from the
    // first one.
    moved.owner["2024-02-01"] = "2024-04-02";
    {
        AnalyticsStore store(orvtest::dataFile(url), false);
        StoreTransaction transaction(store, StoreTransaction::immediate());
        store.apply(moved, scope, {});
        transaction.commit();
    }
    EXPECT_EQ(orvtest::summaryMismatches(url), QStringList());
    const auto after = kept({"firstTimeDownloads"});
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), 2u);
    // If the day had gone unmarked, February would still read DE 2 and US 3.
    EXPECT_EQ(after->back().sums, (std::vector<BreakdownSummaries::Sum>{sum("DE", {4}), sum("US", {1})}));

    // A newer instance's empty day withdraws the day's figures, its cells with them.
    AnalyticsSelection empty;
    // The day is present with no metrics in it. That is a statement about the day, unlike a
    // selection that does not name it at all.
    empty.metrics["2024-02-01"] = {};
    empty.owner["2024-02-01"] = "2024-04-03";
    {
        AnalyticsStore store(orvtest::dataFile(url), false);
        StoreTransaction transaction(store, StoreTransaction::immediate());
        EXPECT_EQ(store.apply(empty, scope, {}).size(), 2);
        transaction.commit();
    }
    EXPECT_EQ(orvtest::summaryMismatches(url), QStringList());
    const auto withdrawn = kept({"firstTimeDownloads"});
    ASSERT_TRUE(withdrawn);
    ASSERT_EQ(withdrawn->size(), 2u);
    EXPECT_EQ(withdrawn->front(), after->front());
    // February is still listed after the withdrawal, only without sums, so a reader gets an empty
    // month instead of a refusal.
    EXPECT_EQ(withdrawn->back().sums, std::vector<BreakdownSummaries::Sum>());
}

TEST_F(BreakdownSummariesTest, AWriterKilledBeforeItsCommitLeavesRowsAndSummariesAsTheyWere) {
    write({"2024-01-30", "2024-02-01"}, 2);
    const auto before = kept({"firstTimeDownloads", "redownloads"});
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // No store is open at this point: write() and kept() have closed theirs. A SQLite connection
    // must not be carried across a fork, so the child opens its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The summaries of the new rows are made, the commit never comes.
        AnalyticsStore store(orvtest::dataFile(url), false);
        store.database().exec("BEGIN IMMEDIATE");
        store.apply(downloadsOn({"2024-02-01", "2024-03-01"}, 50), scope, {});
        BreakdownSummaries::refresh(store);
        const char byte = 1;
        // The byte tells the parent that rows and summaries are both written inside the open
        // transaction. Leaving through _exit keeps the child from running destructors or the rest
        // of the test program.
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    // Blocks until the child has reported, so the kill cannot land before there is uncommitted
    // work to lose. SIGKILL cannot be caught, so the child gets no chance to roll back or close
    // its store.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // Confirms that the child was ended by the signal and did not leave by itself.
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(orvtest::summaryMismatches(url), QStringList());
    // The child's 50 for DE and its new March must both be absent.
    EXPECT_EQ(kept({"firstTimeDownloads", "redownloads"}), before);
}

TEST(BreakdownSummaryRows, OnlyAWholeRowOfItsMonthReadsBack) {
    // The days leave a gap and carry different flags, one category name is empty, and 0.1 and 0.2
    // have no exact binary form, so the round trip covers more than the plain case.
    BreakdownSummaries::Month month{"2024-02",
                                    {{"2024-02-01", true, true}, {"2024-02-03", false, true}},
                                    {sum("DE", {4}), sum("", {0.5, 0.1, 0.2})}};
    const QByteArray bytes = BreakdownSummaries::encode(month);
    EXPECT_EQ(BreakdownSummaries::decode("2024-02", bytes), month);
    // QByteArray copies on write, so changing this one leaves the bytes used by the other cases
    // intact.
    QByteArray lying = bytes;
    lying[0] = char(0xff);  // a day count past what the row holds
    // encode() writes the days in the order given. It is decode() that insists on ascending dates.
    const QByteArray reordered =
        BreakdownSummaries::encode({"2024-02", {{"2024-02-03", true, true}, {"2024-02-01", true, true}}, {}});
    // Each case spoils one thing about a row that otherwise reads back. For another month's row
    // the bytes are intact and only the name asked for differs.
    for (const auto& [what, name, body] : {std::tuple{"cut short", "2024-02", bytes.chopped(1)},
                                           {"longer", "2024-02", bytes + "x"},
                                           {"another month's", "2024-03", bytes},
                                           {"a count past its bytes", "2024-02", lying},
                                           {"days out of order", "2024-02", reordered},
                                           {"empty", "2024-02", QByteArray()}})
        EXPECT_FALSE(BreakdownSummaries::decode(name, body)) << what;
}

}  // namespace
}  // namespace orv
