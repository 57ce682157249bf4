#pragma once
// The AI usage card's numbers: token counts in compact en_US form ("1.23K", "1.5M", 1 to 3
// significant digits), the exact counts of its tooltip, and how its meter splits a period's tokens
// into the uncached and the cached part. Pure; any thread.
#include <QString>

#include "Model/AI/AIUsage.h"

namespace orv {

class UsageCardText {
public:
    UsageCardText() = delete;

    static QString compactTokens(qint64 count);
    // "12,345 uncached tokens, 6,789 cached".
    static QString tooltip(const AIUsage& usage);

    static constexpr double meterGap = 2;
    static constexpr double minimumUncachedWidth = 6;
    struct Meter {
        enum class Fill { empty, uncached, cached, split };
        Fill fill = Fill::empty;
        // For a split: the uncached segment from 0, the cached one from cachedX.
        double uncachedWidth = 0;
        double cachedX = 0;
        double cachedWidth = 0;
    };
    // The meter of `usage` at `width`: the uncached part on the left, at least 6 wide, 2 apart from
    // the cached part.
    static Meter meter(const AIUsage& usage, double width);
};

}  // namespace orv
