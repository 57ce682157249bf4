#pragma once
// The one error every SQLite operation throws. It keeps the engine's result code, its message and
// the statement concerned, so a log line says exactly which statement failed and why; the layer
// that knows the subject turns it into a sentence for the user.
#include <QString>
#include <optional>

#include "platform/Error.h"

namespace orv {

class SQLiteError : public Error {
public:
    // `sql` is absent only when opening the file failed.
    SQLiteError(int code, QString message, std::optional<QString> sql);

    QString message() const { return m_message; }
    std::optional<QString> sql() const { return m_sql; }

    // "SQLite error <code>: <message>", then " — <sql>" when a statement is concerned.
    static QString describe(int code, const QString& message, const std::optional<QString>& sql);

private:
    QString m_message;
    std::optional<QString> m_sql;
};

}  // namespace orv
