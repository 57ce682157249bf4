#pragma once
// One prepared statement of an `SQLiteDatabase` connection, made by `SQLiteDatabase::prepare`.
// Move-only; releasing it finalizes it. It shares the connection's handle cell rather than pointing
// at the database object, so a statement left alive after its database was closed or destroyed
// answers "closed" on failure instead of touching freed memory (the engine keeps a connection
// closed with open statements alive until the last one is finalized).
// Used by one thread at a time, like its connection.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

#include "Services/Database/SQLiteBinding.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orv {

class SQLiteStatement {
public:
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;
    ~SQLiteStatement();

    QString sql() const { return m_sql; }
    bool isFinalized() const { return m_handle == nullptr; }

    // Binds the values to parameters 1, 2, 3 ... in order. Stops at the first failure; values
    // bound before it stay bound. Does not reset the statement.
    void bind(const QList<SQLiteBinding>& bindings);
    void bind(std::initializer_list<SQLiteBinding> bindings);
    // Binds `count` values from `values` to parameters `firstPosition`, `firstPosition` + 1 ...: one
    // row of a statement that writes several rows at once.
    void bind(const SQLiteBinding* values, qsizetype count, int firstPosition);
    // True when a row is available, false when the statement is done.
    bool step();
    // Resets the statement and clears its bindings, binds `bindings` and steps until done,
    // discarding rows: the way one prepared write is run again and again.
    void run(const QList<SQLiteBinding>& bindings = {});
    void run(std::initializer_list<SQLiteBinding> bindings);
    // The same with `count` values from `values`.
    void run(const SQLiteBinding* values, qsizetype count);
    // Resets the statement and clears its bindings, so a prepared read can be bound and stepped
    // again. Does nothing once finalized.
    void reset();

    // Columns of the current row, from 0; absent for NULL or once finalized.
    std::optional<QString> text(int column) const;
    std::optional<std::int64_t> integer(int column) const;
    std::optional<double> real(int column) const;
    // An integer column of a NOT NULL id, for loops over millions of rows: 0 for NULL, no check that
    // the statement is live (call only after step() answered true).
    std::int64_t id(int column) const;
    // The column's bytes (a text column's as UTF-8); absent for NULL or once finalized.
    std::optional<QByteArray> blob(int column) const;

    // Finalizing twice does nothing.
    void finalize();

private:
    friend class SQLiteDatabase;
    SQLiteStatement(sqlite3_stmt* handle, std::shared_ptr<sqlite3*> connection, QString sql);

    [[noreturn]] void throwFailure(int code) const;
    void bindOne(int position, const SQLiteBinding& value);
    void requireLive() const;

    sqlite3_stmt* m_handle = nullptr;
    std::shared_ptr<sqlite3*> m_connection;  // the database's handle cell; holds null once closed
    QString m_sql;
};

}  // namespace orv
