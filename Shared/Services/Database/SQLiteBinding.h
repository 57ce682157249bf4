#pragma once
// One positional parameter value of a prepared statement. Values reach SQL only this way: no
// statement text is ever assembled from outside input.
#include <QByteArray>
#include <QString>
#include <concepts>
#include <cstddef>
#include <cstdint>

namespace orv {

class SQLiteBinding {
public:
    enum class Kind { integer, real, text, blob, null };

    template <std::integral T>
    requires(!std::same_as<T, bool>) SQLiteBinding(T value)
        : m_kind(Kind::integer), m_integer(static_cast<std::int64_t>(value)) {}
    SQLiteBinding(double value) : m_kind(Kind::real), m_real(value) {}
    SQLiteBinding(QString value) : m_kind(Kind::text), m_text(std::move(value)) {}
    SQLiteBinding(const char* utf8) : m_kind(Kind::text), m_text(QString::fromUtf8(utf8)) {}
    SQLiteBinding(std::nullptr_t) : m_kind(Kind::null) {}
    // SQLite has no Boolean type; say 0 or 1 where one is meant.
    SQLiteBinding(bool) = delete;

    static SQLiteBinding null() { return SQLiteBinding(nullptr); }
    static SQLiteBinding blob(QByteArray bytes) {
        SQLiteBinding binding(nullptr);
        binding.m_kind = Kind::blob;
        binding.m_blob = std::move(bytes);
        return binding;
    }

    Kind kind() const { return m_kind; }
    std::int64_t integer() const { return m_integer; }
    double real() const { return m_real; }
    const QString& text() const { return m_text; }
    const QByteArray& blob() const { return m_blob; }

private:
    Kind m_kind;
    std::int64_t m_integer = 0;
    double m_real = 0;
    QString m_text;
    QByteArray m_blob;
};

}  // namespace orv
