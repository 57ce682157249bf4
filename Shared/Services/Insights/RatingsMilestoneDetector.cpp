/*
 * Walks the rating-count readings in order, keeps the highest step reached so far and records a
 * crossing when a higher one is confirmed by the following reading. From the crossings of the last
 * 30 days, the highest becomes a single card.
 */
#include "Services/Insights/RatingsMilestoneDetector.h"

#include "Services/Insights/DetectorText.h"
#include "Services/Insights/FirstRatingDetector.h"

namespace orv {

std::optional<qint64> RatingsMilestoneDetector::milestone(double count) {
    static const qint64 ladder[] = {10, 50, 100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000, 100000};
    // Written as a negation so that NaN also gives nothing.
    if (!(count >= 10)) return std::nullopt;
    // From 200,000 the steps are computed: 250,000 gives 200,000. Counts from 100,000 up to there
    // stay on the ladder's last rung.
    if (count >= 200000) return static_cast<qint64>(std::floor(count / 100000)) * 100000;
    qint64 step = 10;
    for (const qint64 rung : ladder)
        if (count >= static_cast<double>(rung)) step = rung;
    return step;
}

QString RatingsMilestoneDetector::label(qint64 milestone) {
    if (milestone < 1000000) return formatNumber(static_cast<double>(milestone), 0);
    // One digit is exact because steps this large are multiples of 100,000: 1,500,000 leaves 5.
    const qint64 tenths = (milestone % 1000000) / 100000;
    return QString::number(milestone / 1000000) + (tenths ? QStringLiteral(".%1").arg(tenths) : QString()) +
           QStringLiteral(" million");
}

QList<RatingsMilestoneDetector::Crossing> RatingsMilestoneDetector::crossings(
    const DailyMetricsByDay& daily) {
    const auto readings = FirstRatingDetector::countReadings(daily);
    QList<Crossing> found;
    if (readings.size() < 3) return found;
    // The higher of the first two readings sets the starting level, so steps already passed there
    // are not reported.
    qint64 reached = milestone(std::max(readings[0].second, readings[1].second)).value_or(0);
    for (size_t k = 1; k + 1 < readings.size(); ++k) {
        // The lower of two neighbouring readings must reach the step. With 2,490, 2,510 and 2,505,
        // the crossing of 2,500 belongs to the 2,510 reading; had the last been 2,495, there would
        // be none.
        const double held = std::min(readings[k].second, readings[k + 1].second);
        const auto step = milestone(held);
        if (!step || *step <= reached) continue;
        // After a zero reading the step is still marked as reached, so it cannot be reported
        // later.
        if (readings[k - 1].second > 0) found.append({*step, readings[k].first, readings[k].second});
        reached = *step;
    }
    return found;
}

QList<Insight> RatingsMilestoneDetector::detect(const InsightReviewInput& input) const {
    const QString cutoff = offsetDay(input.today, -30);
    std::optional<Crossing> best;
    for (const Crossing& crossing : crossings(input.daily))
        if (crossing.day >= cutoff && (!best || crossing.milestone > best->milestone)) best = crossing;
    if (!best) return {};
    return {insight(*best, input.appName, input.now)};
}

Insight RatingsMilestoneDetector::insight(const Crossing& crossing, const QString& appName,
                                          const QDateTime& now) {
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::ratingsMilestone).rawValue();
    card.severity = Insight::Severity::celebration;
    card.day = crossing.day;
    card.subject = QString::number(crossing.milestone);
    card.title = QStringLiteral("You passed %1 ratings").arg(label(crossing.milestone));
    card.detail = QStringLiteral("%1 has %2 ratings worldwide on %3. Congratulations!")
                      .arg(appName, wholeNumberText(crossing.count), mediumDayLabel(crossing.day));
    card.createdAt = now;
    return card;
}

}  // namespace orv
