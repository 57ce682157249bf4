/*
 * Converts report cadences to and from their text and JSON forms through one name table.
 */
#include "Catalog/ReportCadence.h"

#include <array>

#include "platform/JsonCoding.h"

namespace orv {

namespace {
// The order must match Value: rawValue() indexes by the enum value and fromRawValue() casts the
// index back, so "monthly" at index 1 becomes Value(1).
constexpr std::array<const char16_t*, 3> kNames = {u"weekly", u"monthly", u"annual"};
}

// The match is exact and case-sensitive, so "Weekly" gives nothing.
std::optional<ReportCadence> ReportCadence::fromRawValue(const QString& rawValue) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (rawValue == QStringView(kNames[i])) return ReportCadence(Value(i));
    return std::nullopt;
}

QString ReportCadence::rawValue() const {
    return QString::fromUtf16(kNames[size_t(m_value)]);
}

const QList<ReportCadence>& ReportCadence::allCases() {
    static const QList<ReportCadence> cases = {weekly, monthly, annual};
    return cases;
}

// Unknown text throws with `path`, so the error tells which JSON field held it.
ReportCadence ReportCadence::fromJsonValue(const QJsonValue& value, const QString& path) {
    const QString text = json::Coder<QString>::decode(value, path);
    if (auto cadence = fromRawValue(text)) return *cadence;
    throw json::DecodingError(
        json::DecodingError::dataCorrupted, path,
        QStringLiteral("Cannot initialize ReportCadence from invalid String value ") + text);
}

}  // namespace orv
