// Opening, versions, interning, the ledger and the ladder of the analytics database, on real files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Services/Database/AnalyticsStore.h"
#include "Services/Storage/DataPaths.h"
#include "support/DataFileSupport.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

using Scope = AnalyticsStore::Scope;

// The version 1 layout (the tables later steps touch): version 3 without the columns the two steps add.
const char* kVersion1 = R"SQL(
CREATE TABLE report (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE vocabulary (id INTEGER PRIMARY KEY, metrics TEXT NOT NULL, dimensions TEXT NOT NULL);
CREATE TABLE day (id INTEGER PRIMARY KEY, date TEXT NOT NULL UNIQUE);
CREATE TABLE scope (id INTEGER PRIMARY KEY, request_id TEXT NOT NULL, access_type TEXT NOT NULL,
    report_id TEXT NOT NULL, report INTEGER NOT NULL, sequence INTEGER NOT NULL);
CREATE TABLE instance (id INTEGER PRIMARY KEY, scope INTEGER NOT NULL, instance_id TEXT NOT NULL,
    proc_date TEXT NOT NULL, digest TEXT NOT NULL, columns TEXT NOT NULL, dates TEXT NOT NULL,
    structurally_valid INTEGER NOT NULL, calculation_version INTEGER NOT NULL, scanner_version INTEGER NOT NULL);
CREATE TABLE coverage (report INTEGER NOT NULL, day INTEGER NOT NULL, scope INTEGER NOT NULL,
    vocabulary INTEGER, stamped INTEGER NOT NULL, PRIMARY KEY (report, day, scope)) WITHOUT ROWID;
CREATE TABLE total (report INTEGER NOT NULL, day INTEGER NOT NULL, metric INTEGER NOT NULL,
    value REAL NOT NULL, scope INTEGER NOT NULL, proc_date TEXT NOT NULL,
    PRIMARY KEY (report, day, metric)) WITHOUT ROWID;
CREATE TABLE cell (report INTEGER NOT NULL, day INTEGER NOT NULL, metric INTEGER NOT NULL,
    dimension INTEGER NOT NULL, category INTEGER NOT NULL, value REAL NOT NULL,
    PRIMARY KEY (report, day, metric, dimension, category)) WITHOUT ROWID;
CREATE TABLE baseline_coverage (report INTEGER NOT NULL, day INTEGER NOT NULL, vocabulary INTEGER,
    stamped INTEGER NOT NULL, has_rows INTEGER NOT NULL, PRIMARY KEY (report, day)) WITHOUT ROWID;
CREATE TABLE baseline_total (report INTEGER NOT NULL, day INTEGER NOT NULL, metric INTEGER NOT NULL,
    value REAL NOT NULL, PRIMARY KEY (report, day, metric)) WITHOUT ROWID;
CREATE TABLE baseline_cell (report INTEGER NOT NULL, day INTEGER NOT NULL, metric INTEGER NOT NULL,
    dimension INTEGER NOT NULL, category INTEGER NOT NULL, value REAL NOT NULL,
    PRIMARY KEY (report, day, metric, dimension, category)) WITHOUT ROWID;
INSERT INTO report (name) VALUES ('App Crashes');
INSERT INTO day (date) VALUES ('2024-01-01');
INSERT INTO scope VALUES (1, 'A', 'ONGOING', 'r1', 1, 0);
INSERT INTO coverage VALUES (1, 1, 1, NULL, 0);
PRAGMA user_version = 1;
)SQL";

QStringList columnsOf(SQLiteDatabase& db, const QString& table) {
    QStringList names;
    auto statement = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
    statement.bind({table});
    while (statement.step()) names.append(*statement.text(0));
    return names;
}

// A query without a result gives -1, which no count can equal, so a failed lookup cannot pass for
// zero rows.
int countOf(SQLiteDatabase& db, const QString& sql, const QList<SQLiteBinding>& bindings = {}) {
    return int(db.queryInt(sql, bindings).value_or(-1));
}

// Writes through a plain connection, so no schema is created and no migration runs. The folder
// must already exist, and the connection closes on return, before a test opens the store on the
// same file.
void writeRawFile(const QString& url, const QString& sql) {
    SQLiteDatabase db(url, false, 1000);
    db.exec(sql);
}

// Holds only a path and opens no store, because each test decides how the file comes into being.
// The folders in the path do not exist at the start.
class AnalyticsStoreFileTest : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    QString url = dir.file(QStringLiteral("cache/instances/123/analytics.sqlite"));
};

TEST_F(AnalyticsStoreFileTest, NewFileInAMissingFolderGetsTheWholeSchema) {
    AnalyticsStore store(orvtest::dataFile(url), false);
    // The number is written out instead of taken from currentVersion, so raising the version makes
    // this test fail until its expectations are looked at again. The table count below works the
    // same way.
    EXPECT_EQ(store.database().userVersion(), 6);
    EXPECT_EQ(
        countOf(store.database(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'")),
        20);
    // The indexes are asked for by name because sqlite_master also lists the automatic ones SQLite
    // creates for UNIQUE and PRIMARY KEY constraints.
    EXPECT_EQ(countOf(store.database(),
                      QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                     "AND name IN ('total_by_day','cell_by_metric','instance_by_scope')")),
              3);
}

TEST_F(AnalyticsStoreFileTest, ReadOnlyOpenNeverCreatesTheFile) {
    // Asking for read-only access to an absent file must fail without side effects; the check
    // after it would catch an empty file left behind.
    EXPECT_THROW(AnalyticsStore(orvtest::dataFile(url), true), SQLiteError);
    EXPECT_FALSE(QFile::exists(url));
}

TEST_F(AnalyticsStoreFileTest, NewerVersionIsRefusedInEitherMode) {
    {
        // The inner block closes the store before the file is opened again under its new version.
        AnalyticsStore store(orvtest::dataFile(url), false);
        store.database().setUserVersion(AnalyticsStore::currentVersion + 1);
    }
    // Opening for writing comes first, so the read-only attempt and the final check would both
    // notice a file that the first attempt had altered.
    for (bool readOnly : {false, true}) {
        try {
            AnalyticsStore store(orvtest::dataFile(url), readOnly);
            // Reached only if the constructor did not throw. FAIL returns from the test, and an
            // exception of another type passes the handler and fails the test as well.
            FAIL() << "opened a newer file";
        } catch (const AnalyticsStoreError& error) {
            EXPECT_EQ(error.kind(), AnalyticsStoreError::Kind::unsupportedVersion);
            EXPECT_EQ(error.storedVersion(), 7);
            EXPECT_EQ(error.description(),
                      QStringLiteral("analytics.sqlite is version 7; this build understands 6"));
        }
    }
    // A plain connection performs no version check, so it can read the number that the refused
    // opens had to leave alone.
    SQLiteDatabase raw(url, true, 1000);
    EXPECT_EQ(raw.userVersion(), 7);
}

TEST_F(AnalyticsStoreFileTest, OlderVersionMigratesOnlyReadWrite) {
    // SQLite creates a file but not its folders, and the raw write below goes around the store,
    // which would have made them.
    QDir().mkpath(QFileInfo(url).absolutePath());
    writeRawFile(url, QString::fromUtf8(kVersion1));
    // The read-only attempt comes first, while the file is still at version 1; after the upgrade
    // below there would be nothing left to refuse.
    try {
        AnalyticsStore store(orvtest::dataFile(url), true);
        FAIL() << "a reader upgraded the file";
    } catch (const AnalyticsStoreError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("analytics.sqlite is open read-only"));
    }

    AnalyticsStore store(orvtest::dataFile(url), false);
    EXPECT_EQ(store.database().userVersion(), 6);
    // The five original columns keep their places and the four new ones follow in the order the
    // steps add them.
    EXPECT_EQ(columnsOf(store.database(), QStringLiteral("coverage")),
              QStringList({"report", "day", "scope", "vocabulary", "stamped", "proc_date", "winner",
                           "calculation_version", "scanner_version"}));
    EXPECT_TRUE(
        columnsOf(store.database(), QStringLiteral("instance")).endsWith(QStringLiteral("vocabulary")));
    EXPECT_TRUE(columnsOf(store.database(), QStringLiteral("total")).endsWith(QStringLiteral("winner")));
    // The single old coverage row survives with NULL in the new columns: the upgrade does not make
    // up a source for days recorded before it.
    EXPECT_EQ(
        countOf(store.database(), QStringLiteral("SELECT count(*) FROM coverage WHERE proc_date IS NULL "
                                                 "AND winner IS NULL AND calculation_version IS NULL")),
        1);
}

TEST_F(AnalyticsStoreFileTest, FailedMigrationLeavesTheFileAsItWas) {
    QDir().mkpath(QFileInfo(url).absolutePath());
    // A version 2 file whose coverage already has one of the columns the step adds.
    writeRawFile(url,
                 QString::fromUtf8(kVersion1) +
                     QStringLiteral("ALTER TABLE coverage ADD COLUMN winner TEXT; PRAGMA user_version = 2;"));
    try {
        AnalyticsStore store(orvtest::dataFile(url), false);
        FAIL() << "migrated over an existing column";
    } catch (const SQLiteError& error) {
        // The error carries the statement that failed, which proves that the migration stopped at
        // the prepared clash and not somewhere else.
        EXPECT_EQ(error.sql(), QStringLiteral("ALTER TABLE coverage ADD COLUMN winner TEXT"));
    }
    SQLiteDatabase raw(url, true, 1000);
    EXPECT_EQ(raw.userVersion(), 2);
    // In the upgraded layout proc_date stands before winner, so it had already been added when the
    // step failed. Its absence shows that the step was rolled back as a whole, together with the
    // version number.
    EXPECT_FALSE(columnsOf(raw, QStringLiteral("coverage")).contains(QStringLiteral("proc_date")));
}

TEST_F(AnalyticsStoreFileTest, ReadOnlyStoreRefusesWrites) {
    { AnalyticsStore store(orvtest::dataFile(url), false); }
    // A reader cannot create the file, hence the short-lived writable store before it.
    AnalyticsStore reader(orvtest::dataFile(url), true);
    // The name is new, so interning has to insert a row, and that is what the read-only connection
    // rejects.
    EXPECT_THROW(reader.intern(QStringLiteral("x"), AnalyticsStore::Lookup::report), SQLiteError);
}

TEST_F(AnalyticsStoreFileTest, RemoveStoreFilesIgnoresMissingSideFiles) {
    { AnalyticsStore store(orvtest::dataFile(url), false); }
    // The side files may or may not exist once the store is closed, so the result of each removal
    // is ignored. Afterwards both are certain to be gone.
    for (const QString& side : AnalyticsStore::sidecarFiles(url)) QFile::remove(side);
    // The names are derived from the path alone and are returned even though neither file exists.
    EXPECT_EQ(AnalyticsStore::sidecarFiles(url), QStringList({url + "-wal", url + "-shm"}));
    AnalyticsStore::removeStoreFiles(url);
    EXPECT_FALSE(QFile::exists(url));
}

// Opens a new store for each test. db refers to the connection inside the store, so it has to be
// declared after it and is usable only while the store lives.
class AnalyticsStoreWriteTest : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    DataPaths paths{dir.path()};
    AnalyticsStore store{orvtest::dataFile(dir.file(QStringLiteral("analytics.sqlite"))), false};
    SQLiteDatabase& db = store.database();

    // The report id is the given id, or else the request, plus a dash and the first three letters
    // of the report: request A gives "A-App" for App Crashes and "A-Not" for Not In The Catalogue.
    // Two reports that start with the same three letters would share an id.
    static Scope scope(const char* request, const char* report = "App Crashes",
                       const char* access = "ONGOING", const char* reportID = nullptr) {
        return {QString::fromUtf8(request), QString::fromUtf8(access),
                QString::fromUtf8(reportID ? reportID : request) + QStringLiteral("-") +
                    QString::fromUtf8(report).left(3),
                QString::fromUtf8(report)};
    }
};

TEST_F(AnalyticsStoreWriteTest, InterningCachesAfterOneSelectAndInsert) {
    const auto first = store.intern(QStringLiteral("App Crashes"), AnalyticsStore::Lookup::report);
    // The cached id answers without reaching the table, which a second statement would need.
    db.exec(QStringLiteral("ALTER TABLE report RENAME TO report_gone"));
    EXPECT_EQ(store.intern(QStringLiteral("App Crashes"), AnalyticsStore::Lookup::report), first);
    // Clearing forces the next lookup back to the table, which no longer exists under its name.
    // The exception confirms that the call before it was answered from memory.
    store.clearInterned();
    EXPECT_THROW(store.intern(QStringLiteral("App Crashes"), AnalyticsStore::Lookup::report), SQLiteError);
}

TEST_F(AnalyticsStoreWriteTest, NewScopesGoToTheBottom) {
    EXPECT_EQ(store.scopeID(scope("A")), 1);
    store.scopeID(scope("B"));
    // The gap is deliberate: with sequences 0 and 7 the next scope must get 8, one more than the
    // highest. Numbering by row count would give 2.
    db.exec(QStringLiteral("UPDATE scope SET sequence = 7 WHERE id = 2"));
    const auto third = store.scopeID(scope("A", "App Crashes", "ONGOING", "other"));
    EXPECT_NE(third, 1);  // another report id of the same request and name is another row
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT sequence FROM scope WHERE id = ?"), {third}), 8);
    // A known scope is found again under its first id, even with a sibling row of the same request
    // and report present.
    EXPECT_EQ(store.scopeID(scope("A")), 1);
}

TEST_F(AnalyticsStoreWriteTest, LedgerEntriesRoundTripAndReplace) {
    // Dates and metrics are given out of order on purpose, and the column list is empty, so the
    // checks below can show how each is normalized.
    AnalyticsStore::LedgerEntry entry{QStringLiteral("inst-1"),
                                      QStringLiteral("2024-02-01"),
                                      QStringLiteral("ab"),
                                      {},
                                      {QStringLiteral("2024-01-31"), QStringLiteral("2024-01-30")},
                                      true,
                                      2,
                                      3,
                                      BreakdownSchema{{"b", "a"}, {}}};
    store.recordLedgerEntry(entry, scope("A"));
    auto read = store.ledgerEntry(scope("A"), entry.instanceID, entry.procDate);
    ASSERT_TRUE(read);
    // The metrics went in as b, a and compare equal to a, b, so the order in which a caller lists
    // them has no effect.
    EXPECT_EQ(read->vocabulary, (BreakdownSchema{{"a", "b"}, {}}));
    // An empty list is stored as an empty string and has to come back as an empty list; simply
    // splitting that string would give a list with one empty entry.
    EXPECT_TRUE(read->columns.isEmpty());
    EXPECT_EQ(read->dates, entry.dates);
    // The dates are stored sorted and joined by tabs, whatever order they came in, so equal sets
    // give equal text.
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT count(*) FROM instance WHERE columns = '' AND dates = ?"),
                      {QStringLiteral("2024-01-30\t2024-01-31")}),
              1);

    // The scope, instance and processing date stay the same, so this second write replaces the
    // row. The vocabulary is cleared to show that replacing also removes old values and does not
    // merge them.
    entry.digest = QStringLiteral("cd");
    entry.vocabulary.reset();
    store.recordLedgerEntry(entry, scope("A"));
    read = store.ledgerEntry(scope("A"), entry.instanceID, entry.procDate);
    EXPECT_EQ(read->digest, QStringLiteral("cd"));
    EXPECT_FALSE(read->vocabulary);
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT count(*) FROM instance")), 1);
    EXPECT_FALSE(store.ledgerEntry(scope("A"), QStringLiteral("other"), entry.procDate));
}

TEST_F(AnalyticsStoreWriteTest, LedgerRefusesIdentifiersThatCannotNameAFile) {
    // Instance and processing date together form the name of a cached file. The cases cover
    // separators, an empty id and a space in the id, and dates that lack padding, do not exist in
    // the calendar (February 30) or are no date at all.
    const struct {
        const char* instanceID;
        const char* procDate;
    } cases[] = {{"../../etc", "2024-02-01"}, {"a/b", "2024-02-01"},  {"", "2024-02-01"},
                 {"ok-1", "2024-2-1"},        {"ok-1", "2024-02-30"}, {"ok-1", "../2024"},
                 {"ok 1", "2024-02-01"}};
    for (const auto& c : cases) {
        AnalyticsStore::LedgerEntry entry;
        entry.instanceID = QString::fromUtf8(c.instanceID);
        entry.procDate = QString::fromUtf8(c.procDate);
        EXPECT_THROW(store.recordLedgerEntry(entry, scope("A")), AnalyticsStoreError)
            << c.instanceID << " " << c.procDate;
    }
    // A refused entry leaves nothing behind, so the table is still empty after all seven attempts.
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT count(*) FROM instance")), 0);
}

TEST_F(AnalyticsStoreWriteTest, PruneDropsRowsWhoseFilesLeftTheCache) {
    const DataPath cache =
        paths.entry(QStringLiteral("cache")).child(QStringLiteral("instances")).child(QStringLiteral("123"));
    // The report's cache folder is its name with the space replaced by an underscore.
    const QString folder = cache.path() + QStringLiteral("/App_Crashes");
    QDir().mkpath(folder);
    // The temporary QFile creates an empty file and closes it at the end of the statement. Pruning
    // goes by the presence of the file, so it needs no content.
    QFile(folder + QStringLiteral("/2024-01-03__c.tsv")).open(QIODevice::WriteOnly);
    for (const char* id : {"a", "b", "c"}) {
        AnalyticsStore::LedgerEntry entry;
        entry.instanceID = QString::fromUtf8(id);
        // The day follows from the letter: a gives 2024-01-01, b 2024-01-02 and c 2024-01-03. Only
        // c matches the file created above.
        entry.procDate = QStringLiteral("2024-01-0") + QString::number(id[0] - 'a' + 1);
        store.recordLedgerEntry(entry, scope("A"));
    }
    // This entry has no file either, but its report is not in the catalogue, and such rows are
    // kept.
    AnalyticsStore::LedgerEntry foreign;
    foreign.instanceID = QStringLiteral("z");
    foreign.procDate = QStringLiteral("2024-01-01");
    store.recordLedgerEntry(foreign, scope("A", "Not In The Catalogue"));

    // The rows of a and b go, while c and the entry of the unknown report remain. The second call
    // at the end finds nothing more to remove.
    EXPECT_EQ(store.pruneLedger(cache), 2);
    EXPECT_EQ(store.instanceKeys(QStringLiteral("App Crashes")), QSet<QString>({"2024-01-03__c"}));
    EXPECT_EQ(store.instanceKeys(QStringLiteral("Not In The Catalogue")).size(), 1);
    EXPECT_EQ(store.pruneLedger(cache), 0);
}

// ---- the ladder ----

QStringList names(const QList<Scope>& ladder) {
    // Labels have the form request/report id, which is enough to tell the scopes of one ladder
    // apart here.
    QStringList out;
    for (const Scope& s : ladder) out.append(s.requestID + QStringLiteral("/") + s.reportID);
    return out;
}

TEST_F(AnalyticsStoreWriteTest, LadderArrangement) {
    const Scope a1{"A", "ONGOING", "R1", "App Crashes"}, a2{"A", "ONGOING", "R2", "App Opt In"};
    // a1 is listed twice and takes one slot. The result is not a sign that rows were written: it
    // is false here and when a sibling is squeezed in, and true when a new request takes the top
    // or the snapshots change order.
    EXPECT_FALSE(store.arrangeLadder({a1, a2, a1}, "A", {}));
    EXPECT_EQ(names(store.ladder()), QStringList({"A/R1", "A/R2"}));

    // A new ongoing request takes the top band; the old one moves down.
    const Scope b1{"B", "ONGOING", "R1", "App Crashes"}, s1{"S", "ONE_TIME_SNAPSHOT", "R1", "App Crashes"};
    EXPECT_TRUE(store.arrangeLadder({b1, s1}, "B", {"S"}));
    // The ladder has three bands: the current ongoing request, then the older ongoing one with its
    // own order intact, then the snapshots.
    EXPECT_EQ(names(store.ladder()), QStringList({"B/R1", "A/R1", "A/R2", "S/R1"}));

    // A new report id of a known request and report sits directly above its sibling.
    const Scope a1b{"A", "ONGOING", "R1b", "App Crashes"};
    EXPECT_FALSE(store.arrangeLadder({a1b}, "B", {"S"}));
    EXPECT_EQ(names(store.ladder()), QStringList({"B/R1", "A/R1b", "A/R1", "A/R2", "S/R1"}));
    EXPECT_FALSE(store.arrangeLadder({a1b}, "B", {"S"}));
    // Five scopes use the sequences 0 to 4, so inserting in the middle moves the rest down and
    // leaves no gaps.
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT max(sequence) FROM scope")), 4);

    // A ladder found as it was is not written again; one that moves writes only the slots that change.
    db.exec(
        QStringLiteral("CREATE TEMP TABLE written (scope INTEGER);\n"
                       "CREATE TEMP TRIGGER scope_written AFTER UPDATE ON main.scope BEGIN\n"
                       "    INSERT INTO written VALUES (NEW.id);\n"
                       "END;"));
    EXPECT_FALSE(store.arrangeLadder({b1, a1b, a1, a2, s1}, "B", {"S"}));
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT count(*) FROM written")), 0);
    // The new snapshot is inserted below the last slot. The trigger counts updates and not
    // inserts, so the count stays at 0 as no existing row has to move.
    const Scope t1{"T", "ONE_TIME_SNAPSHOT", "R1", "App Crashes"};
    EXPECT_FALSE(store.arrangeLadder({t1}, "B", {"S", "T"}));
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT count(*) FROM written")), 0);
    // With no scopes passed, the order of the snapshot requests alone is enough to rearrange known
    // rows.
    EXPECT_TRUE(store.arrangeLadder({}, "B", {"T", "S"}));
    EXPECT_EQ(names(store.ladder()), QStringList({"B/R1", "A/R1b", "A/R1", "A/R2", "T/R1", "S/R1"}));
    // Nothing clears the table in between, so this is the total so far. T and S swap places with
    // one update each, which also rules out parking a row on a temporary sequence.
    EXPECT_EQ(countOf(db, QStringLiteral("SELECT count(*) FROM written")), 2);
}

TEST_F(AnalyticsStoreWriteTest, UnnamedSnapshotKeepsItsSlot) {
    const Scope s1{"S1", "ONE_TIME_SNAPSHOT", "R", "App Crashes"},
        x{"X", "ONE_TIME_SNAPSHOT", "R", "App Crashes"}, s2{"S2", "ONE_TIME_SNAPSHOT", "R", "App Crashes"};
    // The snapshots start in slots 0, 1 and 2. Request A has no scope of its own here, so the
    // ladder consists of snapshots alone.
    store.arrangeLadder({s1, x, s2}, "A", {"S1", "X", "S2"});
    EXPECT_TRUE(store.arrangeLadder({}, "A", {"S2", "S1"}));
    // The named requests are dealt out over the slots they already held, 0 and 2: S2 takes 0 and
    // S1 takes 2. X was not named and stays in slot 1 instead of sinking to the bottom.
    EXPECT_EQ(names(store.ladder()), QStringList({"S2/R", "X/R", "S1/R"}));
}

}  // namespace
}  // namespace orv
