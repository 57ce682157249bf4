/*
 * Converts metrics to and from their names by position in one name table, and decodes them from
 * JSON on top of that lookup.
 */
#include "Catalog/CanonicalMetric.h"

#include <array>

#include "platform/JsonCoding.h"

namespace orv {

namespace {
// The index is the enum value in both directions, so this order must match the enum:
// "weeklyActiveUsers" at index 1 is value 1. A name out of place would make texts read and written
// stand for the wrong metric.
constexpr std::array<const char16_t*, 6> kNames = {u"dailyActiveUsers",   u"weeklyActiveUsers",
                                                   u"monthlyActiveUsers", u"newUsers",
                                                   u"sessions",           u"engagementDuration"};
}

std::optional<CanonicalMetric> CanonicalMetric::fromRawValue(const QString& rawValue) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (rawValue == QStringView(kNames[i])) return CanonicalMetric(Value(i));
    return std::nullopt;
}

QString CanonicalMetric::rawValue() const {
    return QString::fromUtf16(kNames[size_t(m_value)]);
}

const QList<CanonicalMetric>& CanonicalMetric::allCases() {
    static const QList<CanonicalMetric> cases = {dailyActiveUsers, weeklyActiveUsers, monthlyActiveUsers,
                                                 newUsers,         sessions,          engagementDuration};
    return cases;
}

// Where fromRawValue returns nothing for an unknown name, this throws dataCorrupted with the JSON
// path and the offending text.
CanonicalMetric CanonicalMetric::fromJsonValue(const QJsonValue& value, const QString& path) {
    const QString text = json::Coder<QString>::decode(value, path);
    if (auto metric = fromRawValue(text)) return *metric;
    throw json::DecodingError(
        json::DecodingError::dataCorrupted, path,
        QStringLiteral("Cannot initialize CanonicalMetric from invalid String value ") + text);
}

}  // namespace orv
