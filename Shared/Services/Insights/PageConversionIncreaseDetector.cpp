/*
 * Runs the shared scan with the rising rules, drops episodes whose daily downloads fell too far,
 * and makes cards for the recent rest.
 */
#include "Services/Insights/PageConversionIncreaseDetector.h"

#include "Services/Insights/DetectorText.h"

namespace orv {

QList<Insight> PageConversionIncreaseDetector::detect(const InsightReviewInput& input) const {
    const QString cutoff = offsetDay(input.today, -60);
    QList<Insight> found;
    // The earlier window is twice as long, hence the doubled divisor: 2,800 downloads over 28 days
    // is 100 a day, so fewer than 1,190 in the next 14 is skipped.
    for (const auto& episode : PageConversionScan::episodes(input, rules)) {
        // A higher rate on fewer downloads a day is no opportunity.
        if (episode.before.downloads / (2 * episode.days) * 0.85 > episode.after.downloads / episode.days)
            continue;
        if (episode.day >= cutoff) found.append(insight(episode, input));
    }
    return found;
}

Insight PageConversionIncreaseDetector::insight(const PageConversionScan::Episode& episode,
                                                const InsightReviewInput& input) {
    return PageConversionScan::insight(episode, input, true);
}

}  // namespace orv
