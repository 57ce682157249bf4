/*
 * Adds up each block's squared gap from its expected count, relative to that count: counts of 4
 * and 16 where 10 were expected give 3.6 + 3.6 = 7.2.
 */
#include "Services/Insights/CountShift.h"

#include <algorithm>
#include <cmath>

namespace orv {

double CountShift::dispersion(const QList<Block>& blocks, double rate) {
    static const double floor = 2.0;
    double sum = 0;
    int kept = 0;
    for (const Block& block : blocks) {
        const double expected = block.exposure * rate;
        if (!(expected > 0)) continue;
        const double difference = block.count - expected;
        sum += difference * difference / expected;
        ++kept;
    }
    if (kept < 2) return floor;
    const double result = sum / (kept - 1);
    // std::max would hand a NaN first argument straight back.
    if (std::isnan(result)) return floor;
    return std::max(result, floor);
}

}  // namespace orv
