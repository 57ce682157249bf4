#pragma once
// The JSON forms the HTTP client and its form builder need on top of JSONHelpers: request payloads
// given as variants become JSON only when every value in them is one JSON can hold (a date, a byte
// array or a non-finite number makes the whole payload fail, as a strict serialiser would), and
// form fields and query values are written as plain text.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace qsw::serverjson {

// The compact JSON bytes of a top-level object or array, with "/" written "\/" as the platform
// serialiser does; absent (after a line on stderr) when the value has no JSON form or is a scalar.
// Values already JSON are taken leniently (JSONInput::lenient).
std::optional<QByteArray> compactData(const QVariant& object);

// The plain text form of a scalar value: text as it is, integers in decimal, other numbers in
// their shortest round-trip form, booleans as "true" or "false".
QString plainText(const QVariant& value);

}  // namespace qsw::serverjson
