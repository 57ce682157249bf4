#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <limits>

#include "Services/Database/SQLiteDatabase.h"
#include "support/TestSupport.h"

namespace {

using orv::SQLiteDatabase;
using Error = SQLiteDatabase::Error;

// Runs `work` and hands back the SQLite error it threw; fails the test when it throws none.
template <typename Work>
Error errorOf(Work&& work) {
    try {
        work();
    } catch (const Error& error) {
        return error;
    }
    // ADD_FAILURE records the failure but does not leave the function, so a value must still be
    // returned. Code -1 equals none of the codes the tests expect. An exception of another type is
    // not caught here and ends the test.
    ADD_FAILURE() << "no SQLiteDatabase::Error thrown";
    return Error(-1, QString(), std::nullopt);
}

QString textOf(SQLiteDatabase& db, const QString& sql) {
    // A statement has no current row until step() returns true, so the step comes before the read.
    // A NULL column becomes an empty string, which makes this helper fit only for values expected
    // to hold text.
    SQLiteDatabase::Statement statement = db.prepare(sql);
    EXPECT_TRUE(statement.step());
    return statement.text(0).value_or(QString());
}

// A database written by someone else with the engine's defaults (rollback journal), one row.
void writePlainDatabase(const QString& path) {
    sqlite3* raw = nullptr;
    // A failed ASSERT returns from this helper only; the calling test carries on. The UTF-8
    // temporary lives until the whole expression ends, so the pointer stays valid during the open.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(raw, "CREATE TABLE t(v INTEGER); INSERT INTO t VALUES (7);", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(raw);
}

TEST(SQLiteDatabase, ReadWriteOpenCreatesTheFileWithItsPragmas) {
    orvtest::TempDir dir;
    const QString path = dir.file("analytics.sqlite");
    // The last argument is the busy timeout in milliseconds. An unusual value is passed so that
    // reading 1234 back below proves it reached the engine.
    SQLiteDatabase db(path, false, 1234);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(db.isOpen());
    EXPECT_FALSE(db.isReadOnly());
    EXPECT_EQ(db.url(), path);
    EXPECT_EQ(textOf(db, "PRAGMA journal_mode"), QString("wal"));
    // 1 is NORMAL. This setting, foreign_keys and busy_timeout belong to the connection and must
    // be set at each open, whereas WAL mode is recorded in the file.
    EXPECT_EQ(db.queryInt("PRAGMA synchronous"), 1);
    EXPECT_EQ(db.queryInt("PRAGMA foreign_keys"), 1);
    EXPECT_EQ(db.queryInt("PRAGMA busy_timeout"), 1234);
    EXPECT_EQ(db.queryInt("PRAGMA query_only"), 0);

    EXPECT_EQ(db.userVersion(), 0);
    db.setUserVersion(3);
    db.close();
    // The version lives in the database header, so a new connection opened read-only after the
    // close still finds the 3.
    EXPECT_EQ(SQLiteDatabase(path, true, 5000).userVersion(), 3);
}

TEST(SQLiteDatabase, ReadOnlyOpenOfAMissingFileFailsAndCreatesNothing) {
    orvtest::TempDir dir;
    const QString path = dir.file("analytics.sqlite");
    const Error error = errorOf([&] { SQLiteDatabase(path, true, 5000); });
    EXPECT_EQ(error.code(), SQLITE_CANTOPEN);
    EXPECT_EQ(error.message(), QString("unable to open database file"));
    // No statement was running when the open failed, so the error has no SQL and its description
    // ends after the message, without the dash and statement that other failures append.
    EXPECT_FALSE(error.sql().has_value());
    EXPECT_EQ(error.description(), QString("SQLite error 14: unable to open database file"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    EXPECT_FALSE(QFile::exists(path + "-shm"));
}

TEST(SQLiteDatabase, ReadOnlyConnectionReadsAndRefusesWrites) {
    orvtest::TempDir dir;
    const QString path = dir.file("analytics.sqlite");
    SQLiteDatabase writer(path, false, 5000);
    writer.exec("CREATE TABLE t(v INTEGER); INSERT INTO t VALUES (1), (2);");

    // Read while the writer's connection is still open, as the application does beside the agent.
    SQLiteDatabase reader(path, true, 5000);
    EXPECT_TRUE(reader.isReadOnly());
    EXPECT_EQ(reader.queryInt("SELECT sum(v) FROM t"), 3);
    EXPECT_EQ(reader.queryInt("PRAGMA query_only"), 1);
    EXPECT_EQ(textOf(reader, "PRAGMA journal_mode"), QString("wal"));

    // The three statements try a row, the schema and a header field, so a refusal that covered
    // only ordinary inserts would show up here.
    for (const QString& sql : {QString("INSERT INTO t VALUES (3)"), QString("CREATE TABLE u(x)"),
                               QString("PRAGMA user_version = 9")}) {
        const Error error = errorOf([&] { reader.exec(sql); });
        EXPECT_EQ(error.code(), SQLITE_READONLY) << sql.toStdString();
        EXPECT_EQ(error.message(), QString("attempt to write a readonly database"));
        EXPECT_EQ(error.sql(), sql);
    }
    // Checked through the writer: still two rows and version 0, so none of the refused statements
    // left a trace.
    EXPECT_EQ(writer.queryInt("SELECT count(*) FROM t"), 2);
    EXPECT_EQ(writer.userVersion(), 0);
}

TEST(SQLiteDatabase, ReadOnlyConnectionLeavesARollbackJournalDatabaseAsItIs) {
    orvtest::TempDir dir;
    const QString path = dir.file("plain.sqlite");
    writePlainDatabase(path);
    {
        // The inner block closes the reader before the header is inspected, so anything it might
        // write while closing would be caught as well.
        SQLiteDatabase reader(path, true, 5000);
        EXPECT_EQ(reader.queryInt("SELECT v FROM t"), 7);
        EXPECT_EQ(textOf(reader, "PRAGMA journal_mode"), QString("delete"));
    }
    // Byte 18 of the header is the write format: 1 for a rollback journal, 2 for WAL.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Twenty bytes are enough to reach index 18. Looking at the file itself shows what is stored,
    // independent of what a connection reports.
    EXPECT_EQ(file.read(20).at(18), 1);
    // The writer is the one that turns it to WAL.
    SQLiteDatabase writer(path, false, 5000);
    EXPECT_EQ(textOf(writer, "PRAGMA journal_mode"), QString("wal"));
}

TEST(SQLiteDatabase, ClosedConnectionRefusesEverything) {
    orvtest::TempDir dir;
    SQLiteDatabase db(dir.file("a.sqlite"), false, 5000);
    db.close();
    db.close();  // a second close does nothing
    EXPECT_FALSE(db.isOpen());

    const Error commit = errorOf([&] { db.exec("COMMIT"); });
    // 21 is SQLITE_MISUSE. The text "closed" is the class's own wording, and the refused statement
    // is still carried in the error.
    EXPECT_EQ(commit.code(), 21);
    EXPECT_EQ(commit.message(), QString("closed"));
    EXPECT_EQ(commit.sql(), QString("COMMIT"));
    EXPECT_EQ(commit.description(), QString("SQLite error 21: closed \u2014 COMMIT"));

    EXPECT_EQ(errorOf([&] { db.prepare("SELECT 1"); }).code(), 21);
    EXPECT_EQ(errorOf([&] { db.queryInt("SELECT 1"); }).message(), QString("closed"));
    const Error version = errorOf([&] { db.userVersion(); });
    EXPECT_EQ(version.code(), 21);
    EXPECT_EQ(version.sql(), QString("PRAGMA user_version"));
}

TEST(SQLiteDatabase, EngineFailuresCarryCodeMessageAndStatement) {
    orvtest::TempDir dir;
    SQLiteDatabase db(dir.file("a.sqlite"), false, 5000);
    db.exec(
        "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
        "CREATE TABLE child(parent INTEGER REFERENCES parent(id));");

    const Error syntax = errorOf([&] { db.exec("SELEC 1"); });
    EXPECT_EQ(syntax.code(), SQLITE_ERROR);
    EXPECT_EQ(syntax.message(), QString("near \"SELEC\": syntax error"));
    EXPECT_EQ(syntax.description(), QString("SQLite error 1: near \"SELEC\": syntax error \u2014 SELEC 1"));

    // Table names are resolved while a statement is compiled, so prepare() already throws and no
    // step is needed.
    const Error missing = errorOf([&] { db.prepare("SELECT * FROM nowhere"); });
    EXPECT_EQ(missing.code(), SQLITE_ERROR);
    EXPECT_EQ(missing.message(), QString("no such table: nowhere"));

    // Foreign keys are enforced.
    const Error orphan = errorOf([&] { db.exec("INSERT INTO child VALUES (42)"); });
    EXPECT_EQ(orphan.code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(orphan.message(), QString("FOREIGN KEY constraint failed"));

    // Text with no statement in it.
    for (const QString& sql : {QString(""), QString("-- only a comment"), QString("  ")}) {
        // SQLite compiles such text successfully but yields no statement. The class throws all the
        // same, with the engine's success code 0 and its matching text, so code 0 in an Error does
        // not mean that the call worked.
        const Error none = errorOf([&] { db.prepare(sql); });
        EXPECT_EQ(none.code(), 0);
        EXPECT_EQ(none.message(), QString("not an error"));
        EXPECT_EQ(none.sql(), sql);
    }
}

TEST(SQLiteDatabase, BusyDatabaseFailsWithTheEngineCodeOnceTheTimeoutRunsOut) {
    orvtest::TempDir dir;
    const QString path = dir.file("a.sqlite");
    SQLiteDatabase first(path, false, 5000);
    // With a timeout of 0 the second connection gives up at once, which keeps the test fast.
    SQLiteDatabase second(path, false, 0);
    // IMMEDIATE takes the write lock at BEGIN instead of at the first write, so the clash happens
    // on a known line.
    first.exec("BEGIN IMMEDIATE");
    const Error busy = errorOf([&] { second.exec("BEGIN IMMEDIATE"); });
    EXPECT_EQ(busy.code(), SQLITE_BUSY);
    EXPECT_EQ(busy.message(), QString("database is locked"));
    first.exec("COMMIT");
    // This BEGIN would fail if the busy attempt had left a transaction open on the second
    // connection.
    second.exec("BEGIN IMMEDIATE");
    second.exec("COMMIT");
}

TEST(SQLiteDatabase, FailedPragmaOnOpenLeavesNoConnectionAndTheFileUntouched) {
    orvtest::TempDir dir;
    const QString path = dir.file("not-a-database.sqlite");
    const QByteArray junk(4096, 'x');
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    const Error error = errorOf([&] { SQLiteDatabase(path, false, 5000); });
    EXPECT_EQ(error.code(), SQLITE_NOTADB);
    EXPECT_EQ(error.sql(), QString("PRAGMA journal_mode = WAL"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), junk);
}

TEST(SQLiteDatabase, QueryIntTakesTheFirstColumnOfTheFirstRow) {
    orvtest::TempDir dir;
    SQLiteDatabase db(dir.file("a.sqlite"), false, 5000);
    db.exec("CREATE TABLE t(k TEXT, v INTEGER); INSERT INTO t VALUES ('a', 5), ('a', 6), ('b', NULL);");
    EXPECT_EQ(db.queryInt("SELECT v FROM t WHERE k = ? ORDER BY v", {"a"}), 5);
    // A NULL value and a query without rows both give nullopt, so a caller cannot tell them apart
    // from the result.
    EXPECT_EQ(db.queryInt("SELECT v FROM t WHERE k = ?", {"b"}), std::nullopt);
    EXPECT_EQ(db.queryInt("SELECT v FROM t WHERE k = ?", {"zzz"}), std::nullopt);
    // A failing bind still finalizes the statement: the table can be dropped right after.
    EXPECT_EQ(errorOf([&] { db.queryInt("SELECT v FROM t WHERE k = ?", {"a", "b"}); }).code(), SQLITE_RANGE);
    db.exec("DROP TABLE t");
}

TEST(SQLiteDatabase, BindingsOfEveryKindRoundTrip) {
    orvtest::TempDir dir;
    SQLiteDatabase db(dir.file("a.sqlite"), false, 5000);
    // Column n has no declared type, so SQLite stores what is bound there without converting it.
    db.exec("CREATE TABLE t(i INTEGER, r REAL, s TEXT, n)");

    // The lowest 64-bit integer shows that nothing is narrowed to 32 bits. It also sorts before 7,
    // so the ordered select below returns the first insert first.
    const qint64 big = std::numeric_limits<qint64>::min();
    // Holds quotes, a character outside the 16-bit range and SQL that would drop the table if the
    // text were spliced into the statement instead of bound.
    const QString text = QStringLiteral("Zoë's \"report\" \u2014 \U0001F4C8; DROP TABLE t; --");
    {
        SQLiteDatabase::Statement insert = db.prepare("INSERT INTO t VALUES (?, ?, ?, ?)");
        insert.run({big, 2.5, text, nullptr});
        // The same statement runs again with new values; text is copied at bind time.
        insert.run({7, -0.125, QString("x").repeated(3), SQLiteDatabase::Binding::null()});
    }
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM t"), 2);

    SQLiteDatabase::Statement select = db.prepare("SELECT i, r, s, n FROM t ORDER BY i");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.integer(0), big);
    // 2.5 and -0.125 are exact in binary, so plain equality is right for these doubles.
    EXPECT_EQ(select.real(1), 2.5);
    EXPECT_EQ(select.text(2), text);
    EXPECT_EQ(select.text(3), std::nullopt);
    EXPECT_EQ(select.integer(3), std::nullopt);
    EXPECT_EQ(select.real(3), std::nullopt);
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.integer(0), 7);
    EXPECT_EQ(select.real(1), -0.125);
    EXPECT_EQ(select.text(2), QString("xxx"));
    EXPECT_FALSE(select.step());
}

TEST(SQLiteDatabase, StatementBindingRulesAndFinalizedStatements) {
    orvtest::TempDir dir;
    SQLiteDatabase db(dir.file("a.sqlite"), false, 5000);
    const QString sql = "SELECT ?, ?";
    SQLiteDatabase::Statement statement = db.prepare(sql);
    statement.bind({});  // binds nothing

    // The third value lies past the statement's parameters; the first two stay bound.
    const Error range = errorOf([&] { statement.bind({1, 2, 3}); });
    EXPECT_EQ(range.code(), SQLITE_RANGE);
    EXPECT_EQ(range.message(), QString("column index out of range"));
    EXPECT_EQ(range.sql(), sql);
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.integer(0), 1);
    EXPECT_EQ(statement.integer(1), 2);

    statement.finalize();
    statement.finalize();  // a second finalize does nothing
    EXPECT_TRUE(statement.isFinalized());
    // Reading a column of a finalized statement gives nullopt, while bind, step and run throw. The
    // error still knows the SQL, though the engine's statement is gone.
    EXPECT_EQ(statement.integer(0), std::nullopt);
    for (const auto& call : std::initializer_list<std::function<void()>>{
             [&] { statement.bind({1}); }, [&] { statement.step(); }, [&] { statement.run({}); }}) {
        const Error finalized = errorOf(call);
        EXPECT_EQ(finalized.code(), 21);
        EXPECT_EQ(finalized.message(), QString("finalized"));
        EXPECT_EQ(finalized.sql(), sql);
    }
}

TEST(SQLiteDatabase, StatementOutlivingItsConnectionStaysSafe) {
    orvtest::TempDir dir;
    // The optional lets the statement be declared outside the block and filled inside it, so the
    // connection object is destroyed first.
    std::optional<SQLiteDatabase::Statement> statement;
    {
        SQLiteDatabase db(dir.file("a.sqlite"), false, 5000);
        db.exec("CREATE TABLE t(v); INSERT INTO t VALUES (1);");
        statement.emplace(db.prepare("SELECT v FROM t WHERE v = ?"));
    }
    // A failure now reports the connection as closed; the first value stays bound.
    const Error error = errorOf([&] { statement->bind({1, 2}); });
    // The code still comes from the engine; only the message is replaced, because the connection
    // that would supply it is closed.
    EXPECT_EQ(error.code(), SQLITE_RANGE);
    EXPECT_EQ(error.message(), QString("closed"));
    // The engine keeps the connection until the statement is finalized.
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->integer(0), 1);
    statement.reset();
}

TEST(SQLiteDatabase, CallersTransactionsCommitAndRollBack) {
    orvtest::TempDir dir;
    SQLiteDatabase db(dir.file("a.sqlite"), false, 5000);
    db.exec("CREATE TABLE t(v INTEGER NOT NULL)");
    db.exec("BEGIN IMMEDIATE");
    // The temporary statement is destroyed at the end of this line, so it is gone before COMMIT
    // runs.
    db.prepare("INSERT INTO t VALUES (?)").run({1});
    db.exec("COMMIT");

    db.exec("BEGIN IMMEDIATE");
    db.prepare("INSERT INTO t VALUES (?)").run({2});
    // A constraint failure cancels only its own insert. The transaction stays open with the 2 in
    // it, and the ROLLBACK below removes that row, leaving a sum of 1.
    EXPECT_EQ(errorOf([&] { db.prepare("INSERT INTO t VALUES (?)").run({nullptr}); }).code(),
              SQLITE_CONSTRAINT);
    db.exec("ROLLBACK");
    EXPECT_EQ(db.queryInt("SELECT sum(v) FROM t"), 1);
}

}  // namespace
