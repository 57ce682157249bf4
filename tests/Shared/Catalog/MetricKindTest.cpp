/*
 * Checks the text MetricKind writes for each kind of value, including signs, rounding, the
 * currency symbol and values that have no text.
 */
#include <gtest/gtest.h>

#include <QString>
#include <optional>

#include "Catalog/MetricKind.h"

using namespace orv;

namespace {

TEST(MetricKind, FormatsEachKindInEnUS) {
    struct Case {
        MetricKind kind;
        std::optional<double> value;
        std::optional<QString> expected;
    };
    const QString usd = QStringLiteral("USD");
    // The minus sign precedes the currency symbol. Rates are fractions, so 0.1234 is multiplied by
    // 100 to give "12.34%". Counts round halves up here, 1234.5 to "1,235", and a negative
    // duration has no text.
    const Case cases[] = {
        {MetricKind::money, -12.5, "-$12.50"},   {MetricKind::money, 1234.567, "$1,234.57"},
        {MetricKind::money, 0.0, "$0.00"},       {MetricKind::rate, 0.1234, "12.34%"},
        {MetricKind::rate, 1.0, "100.00%"},      {MetricKind::ratio, 0.0, "0.0"},
        {MetricKind::ratio, 1234.56, "1,234.6"}, {MetricKind::count, 0.0, "0"},
        {MetricKind::count, 1234.5, "1,235"},    {MetricKind::count, 42.26, "42.3"},
        {MetricKind::duration, 200.0, "3m 20s"}, {MetricKind::duration, -5.0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.kind.format(c.value, usd), c.expected) << int(c.kind);
    EXPECT_EQ(MetricKind(MetricKind::money).format(-3.0, QStringLiteral("EUR")), QStringLiteral("-€3.00"));
    // A missing value gives no text for any of the five kinds, not a zero.
    for (MetricKind kind :
         {MetricKind::count, MetricKind::rate, MetricKind::money, MetricKind::ratio, MetricKind::duration})
        EXPECT_FALSE(kind.format(std::nullopt, usd)) << int(kind);
}

}  // namespace
