#pragma once
// The one strict JSON codec every record of the data folder goes through, so that a file written by
// one program reads back the same in the others.
//
// Rules: a required key fails when missing, null or of the wrong type; an optional key may be absent
// or null (both read as absent) but fails when present with the wrong type; unknown keys are ignored.
// Absent optionals are left out when writing, never written as null. Numbers must be finite:
// encoding NaN or infinity throws EncodingError rather than silently writing null. Files are written
// with sorted keys (QJsonObject keeps keys sorted).
//
// A record type T takes part by declaring either
//   static T fromJson(const orv::json::Object&);   QJsonObject toJson() const;       (object forms)
// or
//   static T fromJsonValue(const QJsonValue&, const QString& path);  QJsonValue toJsonValue() const;
// and is then usable as a value of Object::get, in lists, maps and optionals.
#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

#include "platform/Error.h"

namespace orv::json {

class Object;

// Why a document failed to decode; `codingPath()` names the key path, e.g. "apps[2].appID".
class DecodingError : public orv::Error {
public:
    enum Kind { keyNotFound = 1, valueNotFound, typeMismatch, dataCorrupted };
    DecodingError(Kind kind, QString codingPath, const QString& message);
    Kind kind() const { return m_kind; }
    QString codingPath() const { return m_codingPath; }

private:
    Kind m_kind;
    QString m_codingPath;
};

class EncodingError : public orv::Error {
public:
    EncodingError(QString codingPath, const QString& message);
    QString codingPath() const { return m_codingPath; }

private:
    QString m_codingPath;
};

QString joinPath(const QString& path, const QString& key);
QString joinPath(const QString& path, qsizetype index);
QString typeName(const QJsonValue& value);
[[noreturn]] void throwTypeMismatch(const QString& path, const QString& expected, const QJsonValue& found);

// Date forms the files use. Each file's owner picks one.
enum class DateForm {
    iso8601,           // "2025-03-07T13:05:09Z": UTC, whole seconds; fractional seconds refused on read
    iso8601Lenient,    // as iso8601 on write; reading also accepts fractional seconds and offsets
    referenceSeconds,  // a number: seconds since 2001-01-01T00:00:00Z
    unixSeconds,       // a number: seconds since 1970-01-01T00:00:00Z
};
QJsonValue encodeDate(const QDateTime& date, DateForm form);
QDateTime decodeDate(const QJsonValue& value, DateForm form, const QString& path);
QString iso8601(const QDateTime& date);
std::optional<QDateTime> parseIso8601(const QString& text, bool allowFractionalSeconds = false);

// Coder<T>::decode(value, path) and Coder<T>::encode(value). Specialised below for the basic types,
// containers and optionals; record types are detected by their fromJson/fromJsonValue members.
template <class T, class Enable = void>
struct Coder;

namespace detail {
template <class T, class = void>
struct HasObjectForm : std::false_type {};
template <class T>
struct HasObjectForm<T, std::void_t<decltype(T::fromJson(std::declval<const Object&>())),
                                    decltype(std::declval<const T&>().toJson())>> : std::true_type {};
template <class T, class = void>
struct HasValueForm : std::false_type {};
template <class T>
struct HasValueForm<T, std::void_t<decltype(T::fromJsonValue(std::declval<const QJsonValue&>(),
                                                             std::declval<const QString&>())),
                                   decltype(std::declval<const T&>().toJsonValue())>> : std::true_type {};
}  // namespace detail

// A JSON object being read, with the key path that led to it (for error messages).
class Object {
public:
    Object() = default;
    explicit Object(QJsonObject object, QString path = {});
    // The value must be an object.
    static Object from(const QJsonValue& value, const QString& path);
    // Parses a whole document whose top level must be an object.
    static Object parse(const QByteArray& bytes);

    const QJsonObject& raw() const { return m_object; }
    QString path() const { return m_path; }
    QString pathOf(const QString& key) const { return joinPath(m_path, key); }

    // Present and not null.
    bool contains(const QString& key) const;

    template <class T>
    T get(const QString& key) const {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined())
            throw DecodingError(DecodingError::keyNotFound, pathOf(key),
                                QStringLiteral("No value for the key"));
        if (v.isNull())
            throw DecodingError(DecodingError::valueNotFound, pathOf(key), QStringLiteral("Found null"));
        return Coder<T>::decode(v, pathOf(key));
    }

    template <class T>
    std::optional<T> getOptional(const QString& key) const {
        const QJsonValue v = m_object.value(key);
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        return Coder<T>::decode(v, pathOf(key));
    }

    template <class T>
    T get(const QString& key, T fallback) const {
        auto v = getOptional<T>(key);
        return v ? std::move(*v) : std::move(fallback);
    }

    QDateTime getDate(const QString& key, DateForm form) const;
    std::optional<QDateTime> getOptionalDate(const QString& key, DateForm form) const;

    // A nested object, required or optional.
    Object object(const QString& key) const { return Object::from(requiredValue(key), pathOf(key)); }
    std::optional<Object> optionalObject(const QString& key) const;

private:
    QJsonValue requiredValue(const QString& key) const;

    QJsonObject m_object;
    QString m_path;
};

// Builds a JSON object; optionals that hold nothing are left out.
class ObjectBuilder {
public:
    explicit ObjectBuilder(QString path = {}) : m_path(std::move(path)) {}

    template <class T>
    ObjectBuilder& set(const QString& key, const T& value) {
        m_object.insert(key, encodeAt(value, key));
        return *this;
    }
    template <class T>
    ObjectBuilder& set(const QString& key, const std::optional<T>& value) {
        if (value) m_object.insert(key, encodeAt(*value, key));
        return *this;
    }
    ObjectBuilder& setDate(const QString& key, const QDateTime& date, DateForm form);
    ObjectBuilder& setDate(const QString& key, const std::optional<QDateTime>& date, DateForm form);
    ObjectBuilder& setRaw(const QString& key, const QJsonValue& value);

    QJsonObject build() const { return m_object; }
    operator QJsonObject() const { return m_object; }

private:
    template <class T>
    QJsonValue encodeAt(const T& value, const QString& key) {
        try {
            return Coder<T>::encode(value);
        } catch (const EncodingError& e) {
            // Name where the bad value sits, keeping the innermost message.
            throw EncodingError(joinPath(m_path, key) + e.codingPath(), e.description());
        }
    }
    QJsonObject m_object;
    QString m_path;
};

// ---- whole documents ----
// Parses a document (object or array at the top); bad JSON is a dataCorrupted error.
QJsonValue parseDocument(const QByteArray& bytes);
// Sorted keys (QJsonObject order); `pretty` indents.
QByteArray writeDocument(const QJsonValue& value, bool pretty = true);
template <class T>
T decodeDocument(const QByteArray& bytes) {
    return Coder<T>::decode(parseDocument(bytes), QString());
}
template <class T>
QByteArray encodeDocument(const T& value, bool pretty = true) {
    return writeDocument(Coder<T>::encode(value), pretty);
}

// ---- basic types ----
template <>
struct Coder<bool> {
    static bool decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(bool v) { return v; }
};
template <>
struct Coder<double> {
    static double decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(double v);
};
template <>
struct Coder<qint64> {
    static qint64 decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(qint64 v) { return v; }
};
template <>
struct Coder<int> {
    static int decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(int v) { return v; }
};
template <>
struct Coder<QString> {
    static QString decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(const QString& v) { return v; }
};
template <>
struct Coder<QJsonValue> {
    static QJsonValue decode(const QJsonValue& v, const QString&) { return v; }
    static QJsonValue encode(const QJsonValue& v) { return v; }
};
template <>
struct Coder<QJsonObject> {
    static QJsonObject decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(const QJsonObject& v) { return v; }
};
template <>
struct Coder<QStringList> {
    static QStringList decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(const QStringList& v) { return QJsonArray::fromStringList(v); }
};

// UUIDs are written in the standard upper-case 8-4-4-4-12 form (uuidString) and read in that form
// in either letter case; any other text is a dataCorrupted error.
QString uuidString(const QUuid& uuid);
template <>
struct Coder<QUuid> {
    static QUuid decode(const QJsonValue& v, const QString& path);
    static QJsonValue encode(const QUuid& v) { return uuidString(v); }
};

// ---- records ----
template <class T>
struct Coder<T, std::enable_if_t<detail::HasObjectForm<T>::value>> {
    static T decode(const QJsonValue& v, const QString& path) { return T::fromJson(Object::from(v, path)); }
    static QJsonValue encode(const T& v) { return v.toJson(); }
};
template <class T>
struct Coder<T, std::enable_if_t<detail::HasValueForm<T>::value && !detail::HasObjectForm<T>::value>> {
    static T decode(const QJsonValue& v, const QString& path) { return T::fromJsonValue(v, path); }
    static QJsonValue encode(const T& v) { return v.toJsonValue(); }
};

// ---- containers ----
namespace detail {
QJsonArray arrayAt(const QJsonValue& v, const QString& path);
QJsonObject objectAt(const QJsonValue& v, const QString& path);
// Whether a value may be null: an optional's absence.
template <class U>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {};
}  // namespace detail

template <class T>
struct Coder<std::optional<T>> {
    // Inside lists and maps a null element is an absent value.
    static std::optional<T> decode(const QJsonValue& v, const QString& path) {
        if (v.isNull() || v.isUndefined()) return std::nullopt;
        return Coder<T>::decode(v, path);
    }
    static QJsonValue encode(const std::optional<T>& v) { return v ? Coder<T>::encode(*v) : QJsonValue(); }
};

template <class T>
struct Coder<std::vector<T>> {
    static std::vector<T> decode(const QJsonValue& v, const QString& path) {
        const QJsonArray a = detail::arrayAt(v, path);
        std::vector<T> out;
        out.reserve(a.size());
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QJsonValue element = a.at(i);
            if (element.isNull() && !detail::IsOptional<T>::value)
                throw DecodingError(DecodingError::valueNotFound, joinPath(path, i),
                                    QStringLiteral("Found null"));
            out.push_back(Coder<T>::decode(element, joinPath(path, i)));
        }
        return out;
    }
    static QJsonValue encode(const std::vector<T>& v) {
        QJsonArray a;
        for (size_t i = 0; i < v.size(); ++i) {
            try {
                a.append(Coder<T>::encode(v[i]));
            } catch (const EncodingError& e) {
                throw EncodingError(joinPath(QString(), qsizetype(i)) + e.codingPath(), e.description());
            }
        }
        return a;
    }
};

template <class T>
struct Coder<QList<T>, std::enable_if_t<!std::is_same_v<T, QString>>> {
    static QList<T> decode(const QJsonValue& v, const QString& path) {
        auto items = Coder<std::vector<T>>::decode(v, path);
        return QList<T>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    static QJsonValue encode(const QList<T>& v) {
        return Coder<std::vector<T>>::encode(std::vector<T>(v.begin(), v.end()));
    }
};

// Sets are written as arrays in no defined order (here: the set's sorted order).
template <class T>
struct Coder<std::set<T>> {
    static std::set<T> decode(const QJsonValue& v, const QString& path) {
        auto items = Coder<std::vector<T>>::decode(v, path);
        return std::set<T>(items.begin(), items.end());
    }
    static QJsonValue encode(const std::set<T>& v) {
        return Coder<std::vector<T>>::encode(std::vector<T>(v.begin(), v.end()));
    }
};

template <class T>
struct Coder<std::map<QString, T>> {
    static std::map<QString, T> decode(const QJsonValue& v, const QString& path) {
        const QJsonObject o = detail::objectAt(v, path);
        std::map<QString, T> out;
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.value().isNull() && !detail::IsOptional<T>::value)
                throw DecodingError(DecodingError::valueNotFound, joinPath(path, it.key()),
                                    QStringLiteral("Found null"));
            out.emplace(it.key(), Coder<T>::decode(it.value(), joinPath(path, it.key())));
        }
        return out;
    }
    static QJsonValue encode(const std::map<QString, T>& v) {
        QJsonObject o;
        for (const auto& [key, value] : v) {
            try {
                o.insert(key, Coder<T>::encode(value));
            } catch (const EncodingError& e) {
                throw EncodingError(joinPath(QString(), key) + e.codingPath(), e.description());
            }
        }
        return o;
    }
};

template <class T>
struct Coder<QMap<QString, T>> {
    static QMap<QString, T> decode(const QJsonValue& v, const QString& path) {
        QMap<QString, T> out;
        for (auto& [key, value] : Coder<std::map<QString, T>>::decode(v, path))
            out.insert(key, std::move(value));
        return out;
    }
    static QJsonValue encode(const QMap<QString, T>& v) {
        return Coder<std::map<QString, T>>::encode(std::map<QString, T>(v.toStdMap()));
    }
};

}  // namespace orv::json
