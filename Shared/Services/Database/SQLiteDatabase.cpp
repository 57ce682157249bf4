#include "Services/Database/SQLiteDatabase.h"

#include <sqlite3.h>

namespace orv {

SQLiteDatabase::SQLiteDatabase(QString url, bool readOnly, int busyTimeout)
    : m_url(std::move(url)), m_readOnly(readOnly), m_handle(std::make_shared<sqlite3*>(nullptr)) {
    // A reader opens the file read-only and never creates it: a reader must not leave an empty
    // database behind for the writer to find, nor change the file in any way.
    // Never through a link: a link planted at the file's name (or on the way) is refused by the engine
    // rather than followed to wherever it points.
    const int flags =
        readOnly ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW)
                 : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW);
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(m_url.toUtf8().constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK || !handle) {
        const QString message =
            handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("unable to open");
        sqlite3_close_v2(handle);
        throw Error(rc, message, std::nullopt);
    }
    *m_handle = handle;
    sqlite3_busy_timeout(handle, busyTimeout);

    try {
        // Only the writer turns the journal to WAL; a reader leaves a file that is not WAL yet as
        // its writer made it.
        if (!readOnly) {
            exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            // The side files stay for readers that cannot make them (see the header); a limit makes the
            // last close empty the log instead of leaving its pages.
            int persist = 1;
            sqlite3_file_control(handle, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
            exec(QStringLiteral("PRAGMA journal_size_limit = 4194304"));
        }
        exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        if (readOnly) exec(QStringLiteral("PRAGMA query_only = 1"));
    } catch (...) {
        close();
        throw;
    }
}

SQLiteDatabase::SQLiteDatabase(SQLiteDatabase&& other) noexcept
    : m_url(std::move(other.m_url)), m_readOnly(other.m_readOnly), m_handle(std::move(other.m_handle)) {}

SQLiteDatabase& SQLiteDatabase::operator=(SQLiteDatabase&& other) noexcept {
    if (this != &other) {
        close();
        m_url = std::move(other.m_url);
        m_readOnly = other.m_readOnly;
        m_handle = std::move(other.m_handle);
    }
    return *this;
}

SQLiteDatabase::~SQLiteDatabase() {
    close();
}

sqlite3* SQLiteDatabase::connection() const {
    return m_handle ? *m_handle : nullptr;
}

bool SQLiteDatabase::isOpen() const {
    return connection() != nullptr;
}

void SQLiteDatabase::throwClosed(const QString& sql) const {
    throw Error(SQLITE_MISUSE, QStringLiteral("closed"), sql);
}

void SQLiteDatabase::exec(const QString& sql) {
    sqlite3* handle = connection();
    if (!handle) throwClosed(sql);
    char* engineMessage = nullptr;
    const int rc = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &engineMessage);
    if (rc == SQLITE_OK) return;
    const QString message =
        engineMessage ? QString::fromUtf8(engineMessage) : QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_free(engineMessage);
    throw Error(rc, message, sql);
}

int SQLiteDatabase::userVersion() {
    const QString sql = QStringLiteral("PRAGMA user_version");
    const std::optional<std::int64_t> version = queryInt(sql);
    if (!version) throw Error(SQLITE_ERROR, QStringLiteral("user_version returned no row"), sql);
    return static_cast<int>(*version);
}

void SQLiteDatabase::setUserVersion(int version) {
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

std::optional<std::int64_t> SQLiteDatabase::queryInt(const QString& sql, const QList<Binding>& bindings) {
    Statement statement = prepare(sql);  // finalized when it leaves scope, errors included
    statement.bind(bindings);
    if (!statement.step()) return std::nullopt;
    return statement.integer(0);
}

SQLiteDatabase::Statement SQLiteDatabase::prepare(const QString& sql) {
    sqlite3* handle = connection();
    if (!handle) throwClosed(sql);
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(handle, utf8.constData(), -1, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw Error(rc, QString::fromUtf8(sqlite3_errmsg(handle)), sql);
    }
    if (!statement) throw Error(SQLITE_OK, QString::fromUtf8(sqlite3_errstr(SQLITE_OK)), sql);
    return Statement(statement, m_handle, sql);
}

void SQLiteDatabase::close() {
    sqlite3* handle = connection();
    if (!handle) return;
    // The deferred close: statements still open keep the engine's connection until finalized.
    sqlite3_close_v2(handle);
    *m_handle = nullptr;
}

}  // namespace orv
