/*
 * Runs one prepared statement through its cycle: bind values, step through rows, read columns,
 * reset for the next round. The bind() and run() overloads funnel into the pointer-and-count
 * forms, and bindOne() picks the engine call by the value's kind. A null handle marks a statement
 * finalized or moved from: binding and stepping then throw, while reset() and the optional column
 * readers quietly do nothing or answer absent.
 */
#include "Services/Database/SQLiteStatement.h"

#include <sqlite3.h>

#include "Services/Database/SQLiteError.h"

namespace orv {

namespace {
constexpr int kMisuse = SQLITE_MISUSE;
}

SQLiteStatement::SQLiteStatement(sqlite3_stmt* handle, std::shared_ptr<sqlite3*> connection, QString sql)
    : m_handle(handle), m_connection(std::move(connection)), m_sql(std::move(sql)) {}

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_connection(std::move(other.m_connection)),
      m_sql(std::move(other.m_sql)) {}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept {
    // Without this check a self-move would finalize the very handle it is meant to keep.
    if (this != &other) {
        finalize();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_connection = std::move(other.m_connection);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

SQLiteStatement::~SQLiteStatement() {
    finalize();
}

void SQLiteStatement::throwFailure(int code) const {
    // The pointer is empty in a moved-from statement, and the cell holds null once the database is
    // closed; both read "closed". The engine's message describes its latest call, so it is fetched
    // before anything else uses the connection.
    sqlite3* connection = m_connection ? *m_connection : nullptr;
    const QString message =
        connection ? QString::fromUtf8(sqlite3_errmsg(connection)) : QStringLiteral("closed");
    throw SQLiteError(code, message, m_sql);
}

void SQLiteStatement::requireLive() const {
    if (!m_handle) throw SQLiteError(kMisuse, QStringLiteral("finalized"), m_sql);
}

void SQLiteStatement::bindOne(int position, const SQLiteBinding& value) {
    int rc = SQLITE_OK;
    switch (value.kind()) {
        case SQLiteBinding::Kind::integer:
            rc = sqlite3_bind_int64(m_handle, position, value.integer());
            break;
        case SQLiteBinding::Kind::real:
            rc = sqlite3_bind_double(m_handle, position, value.real());
            break;
        case SQLiteBinding::Kind::text: {
            const QByteArray utf8 = value.text().toUtf8();
            // SQLITE_TRANSIENT makes the engine copy the bytes during the call; `utf8` dies at the
            // end of this case, long before the statement is stepped.
            rc = sqlite3_bind_text(m_handle, position, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        case SQLiteBinding::Kind::blob:
            rc = sqlite3_bind_blob(m_handle, position, value.blob().constData(), int(value.blob().size()),
                                   SQLITE_TRANSIENT);
            break;
        case SQLiteBinding::Kind::null:
            rc = sqlite3_bind_null(m_handle, position);
            break;
    }
    if (rc != SQLITE_OK) throwFailure(rc);
}

void SQLiteStatement::bind(const SQLiteBinding* values, qsizetype count, int firstPosition) {
    requireLive();
    // With `firstPosition` 4 and three values, parameters 4, 5 and 6 are set.
    for (qsizetype i = 0; i < count; ++i) bindOne(firstPosition + int(i), values[i]);
}

void SQLiteStatement::bind(const QList<SQLiteBinding>& bindings) {
    bind(bindings.constData(), bindings.size(), 1);
}

void SQLiteStatement::bind(std::initializer_list<SQLiteBinding> bindings) {
    bind(bindings.begin(), qsizetype(bindings.size()), 1);
}

bool SQLiteStatement::step() {
    requireLive();
    const int rc = sqlite3_step(m_handle);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throwFailure(rc);
}

void SQLiteStatement::reset() {
    if (!m_handle) return;
    // The result of reset repeats the previous step's failure, which was already reported.
    sqlite3_reset(m_handle);
    // sqlite3_reset alone keeps the old values. Clearing them means a parameter that the next
    // round leaves unbound is NULL, not the previous row's value.
    sqlite3_clear_bindings(m_handle);
}

void SQLiteStatement::run(const SQLiteBinding* values, qsizetype count) {
    reset();
    bind(values, count, 1);
    while (step()) {
    }
}

void SQLiteStatement::run(const QList<SQLiteBinding>& bindings) {
    run(bindings.constData(), bindings.size());
}

void SQLiteStatement::run(std::initializer_list<SQLiteBinding> bindings) {
    run(bindings.begin(), qsizetype(bindings.size()));
}

std::optional<QString> SQLiteStatement::text(int column) const {
    if (!m_handle || sqlite3_column_type(m_handle, column) == SQLITE_NULL) return std::nullopt;
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_handle, column));
    if (!data) return std::nullopt;
    // The size is asked for after the text call, so it counts the UTF-8 bytes; passing it keeps
    // text with embedded zero characters whole.
    return QString::fromUtf8(data, sqlite3_column_bytes(m_handle, column));
}

std::optional<QByteArray> SQLiteStatement::blob(int column) const {
    // The type is read before the value, because fetching a value may convert it and the type is
    // undefined after that.
    if (!m_handle || sqlite3_column_type(m_handle, column) == SQLITE_NULL) return std::nullopt;
    const void* data = sqlite3_column_blob(m_handle, column);
    const int size = sqlite3_column_bytes(m_handle, column);
    // The engine returns a null pointer for a zero-length blob, so an empty value comes back as an
    // empty array, distinct from NULL.
    return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
}

std::optional<std::int64_t> SQLiteStatement::integer(int column) const {
    if (!m_handle || sqlite3_column_type(m_handle, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(m_handle, column);
}

std::int64_t SQLiteStatement::id(int column) const {
    return sqlite3_column_int64(m_handle, column);
}

std::optional<double> SQLiteStatement::real(int column) const {
    if (!m_handle || sqlite3_column_type(m_handle, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_double(m_handle, column);
}

void SQLiteStatement::finalize() {
    if (!m_handle) return;
    sqlite3_finalize(m_handle);
    m_handle = nullptr;
}

}  // namespace orv
