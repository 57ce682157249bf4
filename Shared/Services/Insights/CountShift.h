#pragma once
// How much more a count varies from block to block than chance alone would make it: the dispersion
// factor the drop and shift significance tests scale their z-scores by. A block is a stretch of days
// (or any other exposure) and the amount counted in it. Pure; any thread.
#include <QList>

namespace orv {

class CountShift {
public:
    CountShift() = delete;

    struct Block {
        double count = 0;
        double exposure = 0;
    };

    // The Pearson dispersion of the blocks around `rate` per unit of exposure, over the blocks whose
    // expected count (exposure × rate) is above 0, never below 2: 2 as well for fewer than two such
    // blocks or a result that is no number.
    static double dispersion(const QList<Block>& blocks, double rate);
};

}  // namespace orv
