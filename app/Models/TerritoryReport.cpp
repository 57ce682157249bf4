/*
 * Turns the report's ranges and columns into their text raw values and back. Both enums go through
 * indexOf, which gives a name's position in a table; that position is cast to the enum, and
 * rawValue indexes the same table.
 */
#include "app/Models/TerritoryReport.h"

#include <array>

namespace orv {

namespace {
// Entry i names enumerator i of Range::Value: "last90" is at index 2, and last90 is 2. Changing
// one order alone would turn stored texts into other periods. kColumnNames is tied to
// Column::Value in the same way.
constexpr std::array<const char16_t*, 5> kRangeNames = {u"last7", u"last30", u"last90", u"last365",
                                                        u"allTime"};
constexpr std::array<const char16_t*, 6> kColumnNames = {
    u"impressions", u"pageViews", u"conversionRate", u"firstTimeDownloads", u"redownloads", u"sales"};

// The match is exact and case-sensitive, so "Last7" gives nullopt.
template <class Names>
std::optional<size_t> indexOf(const Names& names, const QString& rawValue) {
    for (size_t i = 0; i < names.size(); ++i)
        if (rawValue == QStringView(names[i])) return i;
    return std::nullopt;
}
}  // namespace

std::optional<TerritoryReport::Range> TerritoryReport::Range::fromRawValue(const QString& rawValue) {
    if (const auto i = indexOf(kRangeNames, rawValue)) return Range(Value(*i));
    return std::nullopt;
}

QString TerritoryReport::Range::rawValue() const {
    return QString::fromUtf16(kRangeNames[size_t(m_value)]);
}

const QList<TerritoryReport::Range>& TerritoryReport::Range::allCases() {
    static const QList<Range> cases = {last7, last30, last90, last365, allTime};
    return cases;
}

std::optional<TerritoryReport::Column> TerritoryReport::Column::fromRawValue(const QString& rawValue) {
    if (const auto i = indexOf(kColumnNames, rawValue)) return Column(Value(*i));
    return std::nullopt;
}

QString TerritoryReport::Column::rawValue() const {
    return QString::fromUtf16(kColumnNames[size_t(m_value)]);
}

const QList<TerritoryReport::Column>& TerritoryReport::Column::allCases() {
    static const QList<Column> cases = {impressions,        pageViews,   conversionRate,
                                        firstTimeDownloads, redownloads, sales};
    return cases;
}

}  // namespace orv
