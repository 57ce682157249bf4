#pragma once
// The JSON form of an enumeration stored as its integer raw value: an integer that names no case
// fails decoding with "Cannot initialize <Type> from invalid Int value <n>".
#include <QJsonValue>
#include <QString>

#include "platform/JsonCoding.h"

namespace orv {

// `T::fromRawValue(int)` answers the case or nothing.
template <class T>
T decodeIntegerRawValue(const QJsonValue& value, const QString& path, const char* typeName) {
    const int raw = json::Coder<int>::decode(value, path);
    if (const auto found = T::fromRawValue(raw)) return *found;
    throw json::DecodingError(json::DecodingError::dataCorrupted, path,
                              QStringLiteral("Cannot initialize %1 from invalid Int value %2")
                                  .arg(QString::fromLatin1(typeName))
                                  .arg(raw));
}

}  // namespace orv
