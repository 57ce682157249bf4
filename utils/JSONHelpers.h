#pragma once
// Small JSON helpers of the package: writing dictionaries and arrays as pretty or compact JSON,
// lenient and strict readers of JSON bytes, a "/"-separated key-path lookup and visitors of nested
// dictionaries.
//
// Two writing styles exist. Pretty text is indented over several lines with "/" left as it is.
// Compact bytes are one line with every "/" written "\/", the form the HTTP client sends. Values
// given as variants must be ones JSON can hold (text, numbers, booleans, null, lists and maps of
// them): a date, a byte array or any other type makes the whole write fail, as does a non-finite
// number. Readers accept only an object or an array at the top level; a bare text or number is a
// parse error.
//
// Apart from the key-path lookups, which all run one at a time under one process-wide lock, these
// are plain functions without shared state, safe from any thread. The few diagnostic lines go to
// stderr: stdout carries the MCP server's protocol.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace qsw {

// ---- Writing (never throws; absent on failure) ----
// Pretty JSON text; absent when a value has no JSON form.
std::optional<QString> jsonString(const QVariantMap& dictionary);
std::optional<QString> jsonString(const QVariantList& array);
std::optional<QString> jsonString(const QJsonObject& dictionary);
std::optional<QString> jsonString(const QJsonArray& array);

// Compact JSON bytes with "/" escaped; absent when a value has no JSON form.
std::optional<QByteArray> jsonData(const QVariantMap& dictionary);
std::optional<QByteArray> jsonData(const QVariantList& array);
std::optional<QByteArray> jsonData(const QJsonObject& dictionary);
std::optional<QByteArray> jsonData(const QJsonArray& array);

// Writes jsonString() as one line, or "<error>" when it is absent.
void printJSON(const QVariantMap& dictionary);
void printJSON(const QVariantList& array);
void printJSON(const QJsonObject& dictionary);
void printJSON(const QJsonArray& array);

// The compact JSON bytes of any value whose top level is a map or a list. On failure writes
// "JSONSerialization failed with <reason>" and answers absent.
std::optional<QByteArray> jsonData(const QVariant& object);

// ---- Reading numbers ----
// A JSON number as a 64-bit integer, its fraction dropped; absent for any other value and for a
// number beyond qint64's range, whose conversion would be undefined.
std::optional<qint64> jsonInteger(const QJsonValue& value);

// ---- Converting (the one strict conversion every writer here and the HTTP client use) ----
// How values that already are JSON (QJsonValue, QJsonObject, QJsonArray, QJsonDocument) are taken.
enum class JSONInput {
    // Checked all the way down: a non-finite number or an undefined value anywhere in them fails,
    // and a QJsonDocument has no JSON form. The writers above use this.
    strict,
    // Taken as they are, apart from a QJsonValue that is itself a non-finite number; a
    // QJsonDocument gives its object or array, or null when it holds neither. The HTTP client's
    // payloads and log lines use this.
    lenient,
};

// The JSON form of a variant: texts, numbers, booleans, null (an invalid variant too) and lists
// and maps of them. Absent when it, or anything inside it, has no JSON form; `failure`, when given,
// then receives the reason.
std::optional<QJsonValue> jsonValue(const QVariant& value, JSONInput input = JSONInput::strict,
                                    QString* failure = nullptr);

// Compact bytes of an object or array with every "/" written "\/"; absent for a scalar.
std::optional<QByteArray> compactJSONData(const QJsonValue& value);
// Indented text of an object or array with "/" left as it is; absent for a scalar.
std::optional<QString> prettyJSONString(const QJsonValue& value);

// ---- Reading ----
// The top-level object; absent when the bytes do not parse or hold something else.
std::optional<QJsonObject> jsonDictionary(const QByteArray& data);
// The top-level array; absent when the bytes do not parse or hold something else.
std::optional<QJsonArray> jsonArray(const QByteArray& data);
// The top-level object of JSON bytes, or of a text's UTF-8 bytes.
std::optional<QJsonObject> jsonObject(const QByteArray& data);
std::optional<QJsonObject> jsonObject(const QString& text);

// The strict reader. Throws a DomainError in "NSCocoaErrorDomain" with code 3840: with the
// parser's message in its user info when the bytes do not parse, with no user info when they parse
// to something other than an object.
QJsonObject decodedJSONObject(const QByteArray& data);

// The value along a "/"-separated key path ("a/b/c"; empty components count, so "a//b" has three).
// Absent when the last key is missing; when an earlier step is missing or not an object, writes
// "*** not a JSON object" and answers absent. A JSON null is a present value.
std::optional<QJsonValue> value(const QJsonObject& dictionary, const QString& atKeyPath);

// Depth first, in key order: `body` gets every nested object, whether it is a value or an element
// of an array made only of objects, before that object's own nested objects.
void forEachNestedDictionary(const QJsonObject& dictionary,
                             const std::function<void(const QJsonObject&)>& body);
// Depth first, in key order: `body` gets every nested array made only of objects (an empty array
// counts), and the search goes on inside its elements and inside nested objects.
void forEachNestedDictionaryArray(const QJsonObject& dictionary,
                                  const std::function<void(const QJsonArray&)>& body);

}  // namespace qsw
