/*
 * Builds the text of an engine failure and keeps its parts.
 */
#include "Services/Database/SQLiteError.h"

namespace orv {

// The base is built first, so describe() reads both strings before the members move them.
SQLiteError::SQLiteError(int code, QString message, std::optional<QString> sql)
    : Error(describe(code, message, sql), code, message),
      m_message(std::move(message)),
      m_sql(std::move(sql)) {}

QString SQLiteError::describe(int code, const QString& message, const std::optional<QString>& sql) {
    QString text = QStringLiteral("SQLite error %1: %2").arg(code).arg(message);
    if (sql) text += QStringLiteral(" \u2014 ") + *sql;
    return text;
}

}  // namespace orv
