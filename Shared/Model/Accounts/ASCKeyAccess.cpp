/*
 * Maps key abilities to their texts and back. Decoding goes from JSON value to string to
 * fromRawValue, which searches by comparing rawValue() results, so the switch there settles both
 * directions.
 */
#include "Model/Accounts/ASCKeyAccess.h"

#include "platform/JsonCoding.h"

namespace orv {

std::optional<ASCKeyAccess> ASCKeyAccess::fromRawValue(const QString& rawValue) {
    // A new case must join this list too, or its text would be written but refused on reading. The
    // match is exact, letter case included.
    for (ASCKeyAccess access : {analyticsReports, reportRequests, listing})
        if (access.rawValue() == rawValue) return access;
    return std::nullopt;
}

QString ASCKeyAccess::rawValue() const {
    switch (m_value) {
        case analyticsReports:
            return QStringLiteral("analyticsReports");
        case reportRequests:
            return QStringLiteral("reportRequests");
        case listing:
            return QStringLiteral("listing");
    }
    // Reached only when m_value holds none of the enumerators.
    return {};
}

ASCKeyAccess ASCKeyAccess::fromJsonValue(const QJsonValue& value, const QString& path) {
    const QString text = json::Coder<QString>::decode(value, path);
    if (auto access = fromRawValue(text)) return *access;
    throw json::DecodingError(
        json::DecodingError::dataCorrupted, path,
        QStringLiteral("Cannot initialize ASCKeyAccess from invalid String value ") + text);
}

}  // namespace orv
