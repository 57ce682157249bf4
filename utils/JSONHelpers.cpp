#include "utils/JSONHelpers.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "utils/DomainError.h"
#include "utils/Logger.h"
#include "utils/UnfairLock.h"

namespace qsw {
namespace {

// Through the Logger (console text as given), so the line is redacted like every other.
void printLine(const QByteArray& line) {
    QSW_LOG_OPTS(QString::fromUtf8(line), QList<Logger::Options>{Logger::Options::noFileInfo});
}

// Why a value has no JSON form; empty when it has one.
struct Conversion {
    std::optional<QJsonValue> value;
    QString failure;
};

Conversion toJSON(const QVariant& value, JSONInput input);

template <typename Map>
Conversion fromMap(const Map& map, JSONInput input) {
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        Conversion element = toJSON(it.value(), input);
        if (!element.value) return element;
        object.insert(it.key(), *element.value);
    }
    return {QJsonValue(object), {}};
}

Conversion fromJSONValue(const QJsonValue& value, JSONInput input) {
    if (value.isDouble() && !std::isfinite(value.toDouble()))
        return {std::nullopt, QStringLiteral("Invalid number value (NaN or infinity) in JSON write")};
    if (input == JSONInput::lenient) return {value, {}};
    if (value.isUndefined()) return {std::nullopt, QStringLiteral("Invalid undefined value in JSON write")};
    // Objects and arrays made by QJson types can still hold non-finite numbers.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            Conversion element = fromJSONValue(it.value(), input);
            if (!element.value) return element;
        }
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            Conversion element = fromJSONValue(item, input);
            if (!element.value) return element;
        }
    }
    return {value, {}};
}

Conversion invalidType(const QVariant& value) {
    return {std::nullopt,
            QStringLiteral("Invalid type in JSON write (%1)").arg(QString::fromLatin1(value.typeName()))};
}

// The JSON form of a variant, as strictly as the platform serialiser: only texts, numbers,
// booleans, null and lists and maps of them.
Conversion toJSON(const QVariant& value, JSONInput input) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return {QJsonValue(QJsonValue::Null), {}};
        case QMetaType::Bool:
            return {QJsonValue(value.toBool()), {}};
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
            return {QJsonValue(value.toLongLong()), {}};
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong n = value.toULongLong();
            if (n > qulonglong(std::numeric_limits<qint64>::max())) return {QJsonValue(double(n)), {}};
            return {QJsonValue(qint64(n)), {}};
        }
        case QMetaType::Float:
        case QMetaType::Double:
            return fromJSONValue(QJsonValue(value.toDouble()), input);
        case QMetaType::QString:
            return {QJsonValue(value.toString()), {}};
        case QMetaType::QStringList:
            return {QJsonValue(QJsonArray::fromStringList(value.toStringList())), {}};
        case QMetaType::QVariantList: {
            QJsonArray array;
            for (const QVariant& item : value.toList()) {
                Conversion element = toJSON(item, input);
                if (!element.value) return element;
                array.append(*element.value);
            }
            return {QJsonValue(array), {}};
        }
        case QMetaType::QVariantMap:
            return fromMap(value.toMap(), input);
        case QMetaType::QVariantHash:
            return fromMap(value.toHash(), input);
        case QMetaType::QJsonValue:
            return fromJSONValue(value.toJsonValue(), input);
        case QMetaType::QJsonObject:
            return fromJSONValue(QJsonValue(value.toJsonObject()), input);
        case QMetaType::QJsonArray:
            return fromJSONValue(QJsonValue(value.toJsonArray()), input);
        case QMetaType::QJsonDocument: {
            if (input == JSONInput::strict) return invalidType(value);
            const QJsonDocument document = value.toJsonDocument();
            if (document.isObject()) return {QJsonValue(document.object()), {}};
            if (document.isArray()) return {QJsonValue(document.array()), {}};
            return {QJsonValue(QJsonValue::Null), {}};
        }
        default:
            return invalidType(value);
    }
}

std::optional<QJsonDocument> documentOf(const QJsonValue& value) {
    if (value.isObject()) return QJsonDocument(value.toObject());
    if (value.isArray()) return QJsonDocument(value.toArray());
    return std::nullopt;
}

// The strict JSON form of a top-level map or list, or why there is none.
std::optional<QJsonValue> topLevel(const QVariant& object, QString* failure) {
    auto converted = jsonValue(object, JSONInput::strict, failure);
    if (!converted) return std::nullopt;
    if (!converted->isObject() && !converted->isArray()) {
        *failure = QStringLiteral("Invalid top-level type in JSON write");
        return std::nullopt;
    }
    return converted;
}

std::optional<QString> prettyText(const QVariant& object) {
    QString failure;
    const auto value = topLevel(object, &failure);
    if (!value) return std::nullopt;
    return prettyJSONString(*value);
}

std::optional<QByteArray> compactBytes(const QVariant& object, QString* failure) {
    const auto value = topLevel(object, failure);
    if (!value) return std::nullopt;
    return compactJSONData(*value);
}

void printPretty(const QVariant& object) {
    const auto text = prettyText(object);
    printLine(text ? text->toUtf8() : QByteArrayLiteral("<error>"));
}

std::optional<QJsonDocument> parsed(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    return document;
}

// One lock for every key-path walk of the process, made on first use.
UnfairLock& keyPathLock() {
    static UnfairLock lock;
    return lock;
}

bool isArrayOfObjects(const QJsonValue& value) {
    if (!value.isArray()) return false;
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(), [](const QJsonValue& item) { return item.isObject(); });
}

}  // namespace

std::optional<QString> jsonString(const QVariantMap& dictionary) {
    return prettyText(dictionary);
}
std::optional<QString> jsonString(const QVariantList& array) {
    return prettyText(array);
}
std::optional<QString> jsonString(const QJsonObject& dictionary) {
    return prettyText(dictionary);
}
std::optional<QString> jsonString(const QJsonArray& array) {
    return prettyText(array);
}

std::optional<QByteArray> jsonData(const QVariantMap& dictionary) {
    QString failure;
    return compactBytes(dictionary, &failure);
}
std::optional<QByteArray> jsonData(const QVariantList& array) {
    QString failure;
    return compactBytes(array, &failure);
}
std::optional<QByteArray> jsonData(const QJsonObject& dictionary) {
    QString failure;
    return compactBytes(dictionary, &failure);
}
std::optional<QByteArray> jsonData(const QJsonArray& array) {
    QString failure;
    return compactBytes(array, &failure);
}

void printJSON(const QVariantMap& dictionary) {
    printPretty(dictionary);
}
void printJSON(const QVariantList& array) {
    printPretty(array);
}
void printJSON(const QJsonObject& dictionary) {
    printPretty(dictionary);
}
void printJSON(const QJsonArray& array) {
    printPretty(array);
}

std::optional<QByteArray> jsonData(const QVariant& object) {
    QString failure;
    auto bytes = compactBytes(object, &failure);
    if (!bytes) printLine("JSONSerialization failed with " + failure.toUtf8());
    return bytes;
}

std::optional<QJsonValue> jsonValue(const QVariant& value, JSONInput input, QString* failure) {
    Conversion converted = toJSON(value, input);
    if (!converted.value && failure) *failure = converted.failure;
    return converted.value;
}

std::optional<QByteArray> compactJSONData(const QJsonValue& value) {
    const auto document = documentOf(value);
    if (!document) return std::nullopt;
    // Outside strings compact JSON holds only punctuation, digits, true/false/null and the
    // exponent letters, so every "/" in it lies inside a key or a text value.
    return document->toJson(QJsonDocument::Compact).replace('/', QByteArrayLiteral("\\/"));
}

std::optional<QString> prettyJSONString(const QJsonValue& value) {
    const auto document = documentOf(value);
    if (!document) return std::nullopt;
    // Qt's writer never escapes "/", which is what the pretty style wants.
    return QString::fromUtf8(document->toJson(QJsonDocument::Indented));
}

std::optional<QJsonObject> jsonDictionary(const QByteArray& data) {
    return jsonObject(data);
}

std::optional<QJsonArray> jsonArray(const QByteArray& data) {
    const auto document = parsed(data);
    if (!document || !document->isArray()) return std::nullopt;
    return document->array();
}

std::optional<QJsonObject> jsonObject(const QByteArray& data) {
    const auto document = parsed(data);
    if (!document || !document->isObject()) return std::nullopt;
    return document->object();
}

std::optional<QJsonObject> jsonObject(const QString& text) {
    return jsonObject(text.toUtf8());
}

QJsonObject decodedJSONObject(const QByteArray& data) {
    static const QString domain = QStringLiteral("NSCocoaErrorDomain");
    constexpr int propertyListReadCorruptError = 3840;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        const QString detail =
            QStringLiteral("%1 around line offset %2.").arg(error.errorString()).arg(error.offset);
        throw DomainError(
            domain, propertyListReadCorruptError,
            {{QStringLiteral("NSDebugDescription"), detail},
             {QString::fromLatin1(DomainError::localizedDescriptionKey),
              QStringLiteral("The data couldn't be read because it isn't in the correct format.")}});
    }
    if (!document.isObject()) throw DomainError(domain, propertyListReadCorruptError);
    return document.object();
}

std::optional<QJsonValue> value(const QJsonObject& dictionary, const QString& atKeyPath) {
    const QStringList components = atKeyPath.split(QLatin1Char('/'));
    return keyPathLock().withLock([&]() -> std::optional<QJsonValue> {
        QJsonObject current = dictionary;
        for (qsizetype i = 0; i < components.size(); ++i) {
            const auto found = current.constFind(components[i]);
            if (i == components.size() - 1) {
                if (found == current.constEnd()) return std::nullopt;
                return found.value();
            }
            if (found == current.constEnd() || !found.value().isObject()) {
                printLine("*** not a JSON object");
                return std::nullopt;
            }
            current = found.value().toObject();
        }
        return std::nullopt;  // split() always yields at least one component
    });
}

void forEachNestedDictionary(const QJsonObject& dictionary,
                             const std::function<void(const QJsonObject&)>& body) {
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (value.isObject()) {
            const QJsonObject nested = value.toObject();
            body(nested);
            forEachNestedDictionary(nested, body);
        } else if (isArrayOfObjects(value)) {
            for (const QJsonValue& item : value.toArray()) {
                const QJsonObject nested = item.toObject();
                body(nested);
                forEachNestedDictionary(nested, body);
            }
        }
    }
}

void forEachNestedDictionaryArray(const QJsonObject& dictionary,
                                  const std::function<void(const QJsonArray&)>& body) {
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (isArrayOfObjects(value)) {
            const QJsonArray array = value.toArray();
            body(array);
            for (const QJsonValue& item : array) forEachNestedDictionaryArray(item.toObject(), body);
        } else if (value.isObject()) {
            forEachNestedDictionaryArray(value.toObject(), body);
        }
    }
}

std::optional<qint64> jsonInteger(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!(number >= -limit && number < limit)) return std::nullopt;
    return static_cast<qint64>(number);
}

}  // namespace qsw
