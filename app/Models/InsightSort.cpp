/*
 * Converts the sort order to and from its stored text, using the enum value as an index into one
 * name table.
 */
#include "app/Models/InsightSort.h"

#include <array>

namespace orv {

namespace {
// Same order as InsightSort::Value; changing one alone would change what stored texts mean.
constexpr std::array<const char16_t*, 4> kNames = {u"latest", u"oldest", u"severity", u"category"};
}

std::optional<InsightSort> InsightSort::fromRawValue(const QString& rawValue) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (rawValue == QStringView(kNames[i])) return InsightSort(Value(i));
    return std::nullopt;
}

QString InsightSort::rawValue() const {
    return QString::fromUtf16(kNames[size_t(m_value)]);
}

const QList<InsightSort>& InsightSort::allCases() {
    static const QList<InsightSort> cases = {latest, oldest, severity, category};
    return cases;
}

}  // namespace orv
