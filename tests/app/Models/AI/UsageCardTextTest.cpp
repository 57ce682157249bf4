// The usage card's numbers: compact en_US counts, the exact tooltip and the meter's split.
#include <gtest/gtest.h>

#include "app/Models/AI/UsageCardText.h"

namespace {

using orv::UsageCardText;

TEST(UsageCardText, CompactCountsKeepOneToThreeSignificantDigits) {
    // Class template deduction turns each literal into const char*, so strings of different
    // lengths still give one pair type and the braced list can be looped over. The rows cover both
    // sides of the first unit step (999 stays plain, 1000 becomes 1K), three kept digits (1234
    // gives 1.23K, 12345 gives 12.3K) and dropped trailing zeros (1.5M, 1M).
    for (const auto& [count, text] :
         {std::pair{qint64(0), "0"}, std::pair{qint64(950), "950"}, std::pair{qint64(999), "999"},
          std::pair{qint64(1000), "1K"}, std::pair{qint64(1234), "1.23K"}, std::pair{qint64(12345), "12.3K"},
          std::pair{qint64(1500000), "1.5M"}, std::pair{qint64(1000000), "1M"}})
        EXPECT_EQ(UsageCardText::compactTokens(count), text) << count;
    // The first argument is the total with the cached tokens included: 19,134 less 6,789 cached
    // leaves the 12,345 shown as uncached.
    EXPECT_EQ(UsageCardText::tooltip(orv::AIUsage(12345 + 6789, 6789)),
              "12,345 uncached tokens, 6,789 cached");
}

TEST(UsageCardText, MeterKeepsASixPointUncachedSegmentTwoPointsFromTheCachedOne) {
    using Fill = UsageCardText::Meter::Fill;
    // One uncached token in a million is far below one point of 200, so the minimum of 6 applies.
    // The cached part starts after the gap at 6 + 2 = 8 and takes the remaining 200 - 8 = 192.
    const auto tiny = UsageCardText::meter(orv::AIUsage(1000000, 999999), 200);
    EXPECT_EQ(tiny.fill, Fill::split);
    EXPECT_EQ(tiny.uncachedWidth, 6);
    EXPECT_EQ(tiny.cachedX, 8);
    EXPECT_EQ(tiny.cachedWidth, 192);
    // The gap comes off before the split: 102 - 2 leaves 100 points, halved into 50 and 50.
    const auto half = UsageCardText::meter(orv::AIUsage(100, 50), 102);
    EXPECT_EQ(half.uncachedWidth, 50);
    EXPECT_EQ(half.cachedWidth, 50);
    // With a single kind of token, or none at all, the fill is not a split; a zero total has its
    // own value.
    EXPECT_EQ(UsageCardText::meter(orv::AIUsage(0, 0), 100).fill, Fill::empty);
    EXPECT_EQ(UsageCardText::meter(orv::AIUsage(10, 10), 100).fill, Fill::cached);
    EXPECT_EQ(UsageCardText::meter(orv::AIUsage(10, 0), 100).fill, Fill::uncached);
}

}  // namespace
