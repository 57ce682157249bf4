/*
 * Runs the shared scan with the falling rules over the whole history, then makes cards only for
 * episodes detected within the last 60 days.
 */
#include "Services/Insights/PageConversionDeclineDetector.h"

#include "Services/Insights/DetectorText.h"

namespace orv {

QList<Insight> PageConversionDeclineDetector::detect(const InsightReviewInput& input) const {
    // Days are compared as text, so their format must sort in date order.
    const QString cutoff = offsetDay(input.today, -60);
    QList<Insight> found;
    for (const auto& episode : PageConversionScan::episodes(input, rules))
        if (episode.day >= cutoff) found.append(insight(episode, input));
    return found;
}

Insight PageConversionDeclineDetector::insight(const PageConversionScan::Episode& episode,
                                               const InsightReviewInput& input) {
    return PageConversionScan::insight(episode, input, false);
}

}  // namespace orv
