// Exact sums: the exact total rounded once, whatever the order and grouping of the addends (month
// sums kept ahead of a fold rely on it), on the cases where a running sum goes wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Model/Metrics/ExactSum.h"

using orv::ExactSum;

namespace {

double sumOf(const std::vector<double>& values) {
    ExactSum sum;
    for (const double value : values) sum.add(value);
    return sum.value();
}

TEST(ExactSum, RoundsTheExactTotalOnce) {
    const double p53 = std::ldexp(1.0, 53);
    std::vector<double> harmonic, alternating;
    for (int n = 1; n <= 1000; ++n) {
        harmonic.push_back(1.0 / n);
        alternating.push_back((n % 2 ? -1.0 : 1.0) / n);
    }
    const struct {
        const char* name;
        std::vector<double> values;
        double expected;
    } cases[] = {
        {"nothing", {}, 0.0},
        {"ten tenths", std::vector<double>(10, 0.1), 1.0},
        {"cancelling giants", {1e100, 1.0, -1e100, 1e-100, 1e50, -1.0, -1e50}, 1e-100},
        {"below 2^53", {p53, -0.5, -std::ldexp(1.0, -54)}, p53 - 1.0},
        {"half way, pushed up", {p53, 1.0, std::ldexp(1.0, -100)}, p53 + 2.0},
        {"half way to even", {p53 + 10.0, 1.0, std::ldexp(1.0, -100)}, p53 + 12.0},
        {"half way, pushed down", {p53 - 4.0, 0.5, std::ldexp(1.0, -54)}, p53 - 3.0},
        {"small after large", {1e16, 1.0, 1e-16}, 10000000000000002.0},
        {"cancelling to zero",
         {1e16 - 2.0, 1.0 - std::ldexp(1.0, -53), -(1e16 - 2.0), -(1.0 - std::ldexp(1.0, -53))},
         0.0},
        {"harmonic", harmonic, 0x1.df11f45f4e61ap+2},
        {"alternating", alternating, -0x1.62a2af1bd3624p-1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sumOf(c.values), c.expected) << c.name;
        EXPECT_FALSE(std::signbit(sumOf(c.values)) && c.expected == 0) << c.name;
        // Backwards, and in groups summed first, the same to the bit.
        EXPECT_EQ(sumOf({c.values.rbegin(), c.values.rend()}), c.expected) << c.name;
        ExactSum grouped;
        for (std::size_t at = 0; at < c.values.size(); at += 7) {
            ExactSum group;
            for (std::size_t i = at; i < std::min(at + 7, c.values.size()); ++i) group.add(c.values[i]);
            const ExactSum::Partials partials = group.partials();
            grouped.add(ExactSum::fromPartials(partials.data(), partials.size()));
        }
        EXPECT_EQ(grouped.value(), c.expected) << c.name;
    }
}

TEST(ExactSum, MoneyAddsTheSameWhicheverWayItIsGrouped) {
    // Cents over five years, a running sum of which depends on where it starts.
    std::vector<double> cents;
    for (int day = 0; day < 1826; ++day) cents.push_back(double((day * 7919) % 100000) / 100.0);
    ExactSum whole, byMonth;
    for (const double value : cents) whole.add(value);
    for (std::size_t at = 0; at < cents.size(); at += 30) {
        ExactSum month;
        for (std::size_t i = at; i < std::min(at + 30, cents.size()); ++i) month.add(cents[i]);
        byMonth.add(month);
    }
    EXPECT_EQ(byMonth.value(), whole.value());
    EXPECT_TRUE(byMonth == whole);
    ExactSum other = whole;
    other.add(0.01);
    EXPECT_FALSE(other == whole);
    // A zero sum still gives a partial, so a fold adding partials sees its category.
    EXPECT_EQ(ExactSum().partials().size(), 1);
    EXPECT_EQ(ExactSum().partials()[0], 0.0);
}

TEST(ExactSum, NonFiniteValuesReadAsTheirPlainSum) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(sumOf({1.0, inf, 2.0}), inf);
    EXPECT_TRUE(std::isnan(sumOf({inf, -inf})));
    EXPECT_TRUE(std::isnan(sumOf({1.0, std::nan("")})));
    EXPECT_EQ(sumOf({1e308, 1e308}), inf);
    ExactSum special;
    special.add(-inf);
    const ExactSum::Partials partials = special.partials();
    EXPECT_EQ(ExactSum::fromPartials(partials.data(), partials.size()).value(), -inf);
}

}  // namespace
