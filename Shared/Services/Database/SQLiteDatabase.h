#pragma once
// The one thin layer through which every program touches an SQLite file: one connection, SQL run
// as text, the schema version, prepared statements with positional bindings. Every failure is an
// `SQLiteDatabase::Error` naming the engine's result code, its message and the statement.
//
// Opening sets the busy timeout, WAL journaling, `synchronous = NORMAL` and foreign keys. A
// read-only connection is opened read-only without the create flag (a missing file is an error,
// never created), leaves the journal mode as the file's writer set it, and also sets
// `query_only`, so a reader can never change the file.
//
// A writer keeps the file's -wal and -shm when it closes (the log emptied): a reader that may not
// write in the file's folder (the MCP server inside an AI tool's box, where the data folder is
// read-only) can open a WAL file only while they exist.
//
// Transactions are the callers' statements: "BEGIN IMMEDIATE" (writers) or "BEGIN DEFERRED"
// (readers), then "COMMIT"; on a failure of the work or the commit, "ROLLBACK" with its own
// failure ignored, and the first error rethrown.
//
// Threads: the connection is opened without the engine's mutex. One connection and its statements
// are used by one thread at a time; each program and each reader opens its own connection.
// Movable, not copyable; releasing it closes it.
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "Services/Database/SQLiteBinding.h"
#include "Services/Database/SQLiteError.h"
#include "Services/Database/SQLiteStatement.h"

struct sqlite3;

namespace orv {

class SQLiteDatabase {
public:
    using Error = SQLiteError;
    using Statement = SQLiteStatement;
    using Binding = SQLiteBinding;

    // `url` is the database file's path; `busyTimeout` in milliseconds (readers of the analytics
    // database pass 5000). A path holding a symbolic link anywhere is refused (SQLITE_OPEN_NOFOLLOW),
    // so callers pass the resolved path of a checked folder. Throws Error; a failed open leaves no
    // connection behind.
    SQLiteDatabase(QString url, bool readOnly, int busyTimeout);
    SQLiteDatabase(SQLiteDatabase&& other) noexcept;
    SQLiteDatabase& operator=(SQLiteDatabase&& other) noexcept;
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;
    ~SQLiteDatabase();

    QString url() const { return m_url; }
    bool isReadOnly() const { return m_readOnly; }
    bool isOpen() const;

    // Runs one or more statements, discarding any rows.
    void exec(const QString& sql);

    // `PRAGMA user_version`; throws code 1 "user_version returned no row" when there is no value.
    int userVersion();
    void setUserVersion(int version);

    // Prepares, binds and steps once: the first column of the first row as an integer, absent
    // when there is no row or the value is NULL. The statement is finalized on every path.
    std::optional<std::int64_t> queryInt(const QString& sql, const QList<Binding>& bindings = {});

    // A statement for the first statement of `sql`; text after it is ignored. Text holding no
    // statement at all (empty, or only a comment) fails with code 0.
    Statement prepare(const QString& sql);

    // Closing twice does nothing. Statements still open keep the engine's connection until they
    // are finalized; their failures then read "closed".
    void close();

private:
    [[noreturn]] void throwClosed(const QString& sql) const;
    sqlite3* connection() const;

    QString m_url;
    bool m_readOnly = false;
    // The handle cell shared with this connection's statements; holds null once closed.
    std::shared_ptr<sqlite3*> m_handle;
};

}  // namespace orv
