/*
 * Turns JSON text into checked values and back. Reading goes from parseDocument to an Object,
 * whose getters hand each value and its key path to a Coder or to decodeDate; a value that does
 * not fit throws a DecodingError naming that path. Writing goes through Coder encode functions and
 * ObjectBuilder to writeDocument. Encoders do not know where their value sits, so they throw with
 * an empty path and the callers that hold the key or index add it on the way out.
 */
#include "platform/JsonCoding.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <limits>

namespace orv::json {

namespace {
// Built on first use, so it does not depend on the initialisation order of other statics.
const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}
}  // namespace

// The base class is initialised before the members, so codingPath is still whole when the detail
// text reads it and is moved from only afterwards. A detail reads like "apps[2].appID: Expected a
// string but found a number"; an empty path shows as "(top level)".
DecodingError::DecodingError(Kind kind, QString codingPath, const QString& message)
    : orv::Error(QStringLiteral("The data couldn’t be read because it isn’t in the correct format."), kind,
                 (codingPath.isEmpty() ? QStringLiteral("(top level)") : codingPath) + QStringLiteral(": ") +
                     message),
      m_kind(kind),
      m_codingPath(std::move(codingPath)) {}

// Uses code 0, which no DecodingError has, since those kinds start at 1.
EncodingError::EncodingError(QString codingPath, const QString& message)
    : orv::Error(QStringLiteral("The data couldn’t be written because it isn’t valid."), 0,
                 (codingPath.isEmpty() ? QStringLiteral("(top level)") : codingPath) + QStringLiteral(": ") +
                     message),
      m_codingPath(std::move(codingPath)) {}

// No dot is put before a first key: "" and "apps" give "apps", while "apps[2]" and "appID" give
// "apps[2].appID".
QString joinPath(const QString& path, const QString& key) {
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

QString joinPath(const QString& path, qsizetype index) {
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

QString typeName(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Bool:
            return QStringLiteral("a boolean");
        case QJsonValue::Double:
            return QStringLiteral("a number");
        case QJsonValue::String:
            return QStringLiteral("a string");
        case QJsonValue::Array:
            return QStringLiteral("an array");
        case QJsonValue::Object:
            return QStringLiteral("an object");
        case QJsonValue::Undefined:
            return QStringLiteral("nothing");
    }
    return QStringLiteral("an unknown value");
}

void throwTypeMismatch(const QString& path, const QString& expected, const QJsonValue& found) {
    // The two-argument arg() fills both places in one pass, so a percent sign in the first text is
    // not taken for a placeholder.
    throw DecodingError(DecodingError::typeMismatch, path,
                        QStringLiteral("Expected %1 but found %2").arg(expected, typeName(found)));
}

// The Z in the format is literal text, so the conversion to UTC must come first; otherwise a local
// time would be labelled as UTC. Milliseconds are dropped.
QString iso8601(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// Returns nothing for text that does not fit. The flag governs fractional seconds only: an offset
// such as "+05:30" or "+0530" is read with either setting.
std::optional<QDateTime> parseIso8601(const QString& text, bool allowFractionalSeconds) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?(Z|[+-]\d{2}:?\d{2})$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    if (m.capturedLength(7) > 0 && !allowFractionalSeconds) return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks digits only, so this is what refuses "2025-02-30", hour 24 and second 60.
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    QDateTime result(day, time, Qt::UTC);
    if (m.capturedLength(7) > 0) {
        // Keeps milliseconds by padding or cutting to three digits: ".5" becomes "500", and
        // ".123456" becomes "123", cut and not rounded.
        const QString fraction = m.captured(7).mid(1).left(3).leftJustified(3, QLatin1Char('0'));
        result = result.addMSecs(fraction.toInt());
    }
    const QString zone = m.captured(8);
    if (zone != QLatin1String("Z")) {
        // Without the colon both offset spellings have the hours at position 1 and the minutes at
        // position 3, after the sign.
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        const int hours = digits.mid(1, 2).toInt();
        const int minutes = digits.mid(3, 2).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        const int offset = (hours * 3600 + minutes * 60) * (digits.startsWith(QLatin1Char('-')) ? -1 : 1);
        // The clock time was read as if it were UTC, so the offset is taken away: 13:05:09+05:30
        // less 19800 seconds is 07:35:09Z.
        result = result.addSecs(-offset);
    }
    return result;
}

// The two text forms write the same thing and differ only on reading. The number forms keep
// milliseconds as a fraction: 1.5 seconds after the start of 2001 is 1.5 as referenceSeconds and
// 978307201.5 as unixSeconds. Earlier dates give negative numbers.
QJsonValue encodeDate(const QDateTime& date, DateForm form) {
    if (!date.isValid()) throw EncodingError(QString(), QStringLiteral("Invalid date"));
    switch (form) {
        case DateForm::iso8601:
        case DateForm::iso8601Lenient:
            return iso8601(date);
        case DateForm::referenceSeconds:
            return double(referenceDate().msecsTo(date)) / 1000.0;
        case DateForm::unixSeconds:
            return double(date.toMSecsSinceEpoch()) / 1000.0;
    }
    return QJsonValue();
}

QDateTime decodeDate(const QJsonValue& value, DateForm form, const QString& path) {
    switch (form) {
        case DateForm::iso8601:
        case DateForm::iso8601Lenient: {
            if (!value.isString()) throwTypeMismatch(path, QStringLiteral("a date string"), value);
            const auto date = parseIso8601(value.toString(), form == DateForm::iso8601Lenient);
            if (!date)
                throw DecodingError(DecodingError::dataCorrupted, path,
                                    QStringLiteral("Expected date string to be ISO8601-formatted."));
            return *date;
        }
        case DateForm::referenceSeconds:
        case DateForm::unixSeconds: {
            const double seconds = Coder<double>::decode(value, path);
            // Rounds to the nearest millisecond, because a decimal fraction is seldom exact in a
            // double and truncating could lose one: 12.3456 becomes 12346 ms.
            const qint64 ms = qint64(std::llround(seconds * 1000.0));
            return form == DateForm::referenceSeconds ? referenceDate().addMSecs(ms)
                                                      : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        }
    }
    return {};
}

Object::Object(QJsonObject object, QString path) : m_object(std::move(object)), m_path(std::move(path)) {}

Object Object::from(const QJsonValue& value, const QString& path) {
    return Object(detail::objectAt(value, path), path);
}

// The root path is empty, so key paths start with the bare key. An array at the top is a
// typeMismatch.
Object Object::parse(const QByteArray& bytes) {
    return Object::from(parseDocument(bytes), QString());
}

// getOptionalDate and optionalObject rely on this to treat null as absent.
bool Object::contains(const QString& key) const {
    const QJsonValue v = m_object.value(key);
    return !v.isUndefined() && !v.isNull();
}

// Keeps a missing key and a null apart as keyNotFound and valueNotFound, as get() does, for the
// dates and nested objects that do not go through it.
QJsonValue Object::requiredValue(const QString& key) const {
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined())
        throw DecodingError(DecodingError::keyNotFound, pathOf(key), QStringLiteral("No value for the key"));
    if (v.isNull())
        throw DecodingError(DecodingError::valueNotFound, pathOf(key), QStringLiteral("Found null"));
    return v;
}

std::optional<Object> Object::optionalObject(const QString& key) const {
    if (!contains(key)) return std::nullopt;
    return Object::from(m_object.value(key), pathOf(key));
}

QDateTime Object::getDate(const QString& key, DateForm form) const {
    return decodeDate(requiredValue(key), form, pathOf(key));
}

std::optional<QDateTime> Object::getOptionalDate(const QString& key, DateForm form) const {
    if (!contains(key)) return std::nullopt;
    return decodeDate(m_object.value(key), form, pathOf(key));
}

ObjectBuilder& ObjectBuilder::setDate(const QString& key, const QDateTime& date, DateForm form) {
    try {
        m_object.insert(key, encodeDate(date, form));
    } catch (const EncodingError& e) {
        // encodeDate throws with an empty path; only here is the key known.
        throw EncodingError(joinPath(m_path, key), e.description());
    }
    return *this;
}

ObjectBuilder& ObjectBuilder::setDate(const QString& key, const std::optional<QDateTime>& date,
                                      DateForm form) {
    // Dereferencing picks the overload for a plain date. An empty optional changes nothing, so a
    // value set earlier under this key stays.
    if (date) setDate(key, *date, form);
    return *this;
}

// Unlike set() with an empty optional, a null given here is stored and written as null. An
// undefined value removes the key, as QJsonObject::insert does.
ObjectBuilder& ObjectBuilder::setRaw(const QString& key, const QJsonValue& value) {
    m_object.insert(key, value);
    return *this;
}

QJsonValue parseDocument(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(DecodingError::dataCorrupted, QString(),
                            QStringLiteral("The given data was not valid JSON (%1 at offset %2).")
                                .arg(error.errorString())
                                .arg(error.offset));
    if (doc.isObject()) return doc.object();
    return doc.array();
}

QByteArray writeDocument(const QJsonValue& value, bool pretty) {
    const auto format = pretty ? QJsonDocument::Indented : QJsonDocument::Compact;
    if (value.isObject()) return QJsonDocument(value.toObject()).toJson(format);
    if (value.isArray()) return QJsonDocument(value.toArray()).toJson(format);
    // A bare scalar: wrap in an array and strip the brackets, so escaping stays Qt's.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops one bracket at each end: [true] becomes true. This needs the compact form, whatever
    // `pretty` says, as indenting would add line breaks inside the brackets.
    return text.mid(1, text.size() - 2);
}

bool Coder<bool>::decode(const QJsonValue& v, const QString& path) {
    if (!v.isBool()) throwTypeMismatch(path, QStringLiteral("a boolean"), v);
    return v.toBool();
}

double Coder<double>::decode(const QJsonValue& v, const QString& path) {
    if (!v.isDouble()) throwTypeMismatch(path, QStringLiteral("a number"), v);
    return v.toDouble();
}

// Checked here because Qt would write a non-finite number as null. A list adds the index and
// ObjectBuilder the key, giving a path like "rates[3]".
QJsonValue Coder<double>::encode(double v) {
    if (!std::isfinite(v))
        throw EncodingError(QString(), QStringLiteral("Unable to encode %1 directly in JSON.").arg(v));
    return v;
}

qint64 Coder<qint64>::decode(const QJsonValue& v, const QString& path) {
    if (!v.isDouble()) throwTypeMismatch(path, QStringLiteral("an integer"), v);
    // Qt keeps integers read from text exactly; a number with a fraction is not an integer.
    const double d = v.toDouble();
    // The range test must come before the cast to qint64 below, which is undefined for a double
    // outside that range. 2.5 fails the trunc test, while 2.0 passes as 2.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        throw DecodingError(DecodingError::dataCorrupted, path,
                            QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(d));
    // Asks the value again instead of using d, which is exact only up to 2^53: 9007199254740993
    // comes back whole here, though d holds 9007199254740992.
    return v.toInteger(qint64(d));
}

// Decodes at 64 bits first, so 3000000000 is refused by the range test and never wraps.
int Coder<int>::decode(const QJsonValue& v, const QString& path) {
    const qint64 n = Coder<qint64>::decode(v, path);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw DecodingError(DecodingError::dataCorrupted, path,
                            QStringLiteral("Parsed JSON number <%1> does not fit in Int32.").arg(n));
    return int(n);
}

QString Coder<QString>::decode(const QJsonValue& v, const QString& path) {
    if (!v.isString()) throwTypeMismatch(path, QStringLiteral("a string"), v);
    return v.toString();
}

QJsonObject Coder<QJsonObject>::decode(const QJsonValue& v, const QString& path) {
    return detail::objectAt(v, path);
}

// Going through the vector coder refuses null elements and names the index of a bad one, such as
// "tags[2]".
QStringList Coder<QStringList>::decode(const QJsonValue& v, const QString& path) {
    const auto items = Coder<std::vector<QString>>::decode(v, path);
    return QStringList(items.begin(), items.end());
}

QString uuidString(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// The pattern is tested first because QUuid::fromString also takes braces and answers unreadable
// text with a null UUID instead of an error.
QUuid Coder<QUuid>::decode(const QJsonValue& v, const QString& path) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QString text = Coder<QString>::decode(v, path);
    if (!pattern.match(text).hasMatch())
        throw DecodingError(DecodingError::dataCorrupted, path,
                            QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    return QUuid::fromString(text);
}

namespace detail {
// With objectAt, the type check in front of Qt's conversions, which would quietly turn a value of
// another type into an empty container.
QJsonArray arrayAt(const QJsonValue& v, const QString& path) {
    if (!v.isArray()) throwTypeMismatch(path, QStringLiteral("an array"), v);
    return v.toArray();
}
QJsonObject objectAt(const QJsonValue& v, const QString& path) {
    if (!v.isObject()) throwTypeMismatch(path, QStringLiteral("an object"), v);
    return v.toObject();
}
}  // namespace detail

}  // namespace orv::json
