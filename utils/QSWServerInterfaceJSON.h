#pragma once
// The JSON conversions the HTTP client and its form builder share: request payloads given as
// variants become JSON only when every value in them is one JSON can hold (a date, a byte array or
// a non-finite number makes the whole payload fail, as a strict serialiser would), and log lines
// show JSON pretty-printed with "/" left as it is.
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <optional>

namespace qsw::serverjson {

// `value` as JSON, or absent when it (or anything inside it) has no JSON form. An invalid variant
// and a null are JSON null.
std::optional<QJsonValue> toJSONValue(const QVariant& value);

// The compact JSON bytes of a top-level object or array, with "/" written "\/" as the platform
// serialiser does; absent (after a line on stderr) when the value has no JSON form or is a scalar.
std::optional<QByteArray> compactData(const QVariant& object);

// Pretty-printed JSON of an object or array with slashes unescaped; absent for a scalar.
std::optional<QString> prettyString(const QJsonValue& value);

// The plain text form of a scalar value: text as it is, integers in decimal, other numbers in
// their shortest round-trip form, booleans as "true" or "false".
QString plainText(const QVariant& value);

}  // namespace qsw::serverjson
