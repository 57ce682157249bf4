/*
 * Finds the days on which the average rating moved across a star threshold and stayed there, and
 * writes a card for each recent one. The first crossings overload keeps only usable daily
 * averages, and the second walks them once per threshold, remembering the confirmed side and the
 * run of readings that may replace it. detect then drops old crossings and those outdone by a
 * stronger one in the same direction. Readings must be in day order, which the map of averages
 * provides.
 */
#include "Services/Insights/AverageRatingThresholdDetector.h"

#include <cmath>

#include "Services/Insights/DetectorText.h"
#include "utils/StringExtras.h"

namespace orv {

AverageRatingThresholdDetector::Side AverageRatingThresholdDetector::side(double average, double threshold) {
    bool read = false;
    double rounded = qsw::cFormatted("%.1f", average).toDouble(&read);
    if (!read) rounded = average;
    if (rounded >= threshold) return Side::above;
    if (average < threshold - 0.05 - 0.02) return Side::below;
    return Side::neither;
}

QList<AverageRatingThresholdDetector::Crossing> AverageRatingThresholdDetector::crossings(
    const QMap<QString, double>& averages, const DailyMetricsByDay& daily, const QString& today) {
    QList<Reading> readings;
    for (auto it = averages.begin(); it != averages.end(); ++it) {
        // Keys ascend, so the first day after today ends the loop.
        if (it.key() > today) break;
        const double average = it.value();
        if (!std::isfinite(average) || average < 1 || average > 5) continue;
        const auto day = daily.find(it.key());
        // A day needs a known count of at least 30 ratings. Days left out produce no reading at
        // all, so they don't interrupt a run; they only leave a gap in it.
        if (day == daily.end() || !day->second.ratingCount || !std::isfinite(*day->second.ratingCount) ||
            *day->second.ratingCount < 30)
            continue;
        readings.append({it.key(), average});
    }
    QList<Crossing> all;
    for (const double threshold : thresholds) all += crossings(readings, threshold);
    return all;
}

QList<AverageRatingThresholdDetector::Crossing> AverageRatingThresholdDetector::crossings(
    const QList<Reading>& readings, double threshold) {
    QList<Crossing> found;
    std::optional<Side> settled;
    std::optional<std::pair<Side, qsizetype>> run;
    std::optional<QString> lastCrossing;
    for (qsizetype i = 0; i < readings.size(); ++i) {
        const Reading& reading = readings[i];
        const Side here = side(reading.average, threshold);
        // A reading in the gap or back on the confirmed side discards the run, so a change must be
        // carried by consecutive readings on the new side.
        if (here == Side::neither || (settled && here == *settled)) {
            run.reset();
            continue;
        }
        if (!run || run->first != here) run = std::make_pair(here, i);
        const QString& first = readings[run->second].day;
        const qint64 span = DayMath::dayNumber(reading.day) - DayMath::dayNumber(first);
        // Measured from the last crossing's first day to this run's first day. A change that
        // starts within 60 days of it must hold longer before it counts.
        const bool recent =
            lastCrossing && DayMath::dayNumber(first) - DayMath::dayNumber(*lastCrossing) < 60;
        // At least three readings are needed, and the last must lie 6 days after the first, or 29
        // after a recent crossing. Readings on 1, 4 and 7 March are just enough in the normal
        // case.
        if (!(i - run->second + 1 >= 3 && span >= (recent ? 29 : 6))) continue;
        // The first side to be confirmed is only the starting point and isn't reported, since
        // nothing is known about the side before it.
        if (settled) {
            Crossing crossing;
            crossing.threshold = threshold;
            crossing.direction = here == Side::above ? Direction::reached : Direction::fell;
            crossing.day = first;
            crossing.confirmed = reading;
            // Picks a 30-day window that holds at least the 7 days before the crossing. With first
            // day 100 and confirmation on 106 it runs from 77 to 106; with confirmation on 129 it
            // runs from 93 to 122, leaving out the last days.
            const qint64 start =
                std::min(DayMath::dayNumber(reading.day) - 29, DayMath::dayNumber(first) - 7);
            const QString from = DayMath::dayString(start);
            const QString through = DayMath::dayString(start + 29);
            for (qsizetype k = 0; k <= i; ++k)
                if (readings[k].day >= from && readings[k].day <= through)
                    crossing.readings.append(readings[k]);
            found.append(std::move(crossing));
            lastCrossing = first;
        }
        settled = here;
        run.reset();
    }
    return found;
}

QList<Insight> AverageRatingThresholdDetector::detect(const InsightReviewInput& input) const {
    const QString cutoff = offsetDay(input.today, -30);
    QList<Crossing> kept;
    // The confirmation day is what must be recent, so a crossing whose first day is older than 30
    // days can still get a card.
    for (const Crossing& crossing : crossings(input.ratingAverages, input.daily, input.today))
        if (crossing.confirmed.day >= cutoff) kept.append(crossing);
    QList<Insight> found;
    for (const Crossing& crossing : kept) {
        // When 4.0 and 4.5 were both reached, only 4.5 gets a card; for falls the lowest threshold
        // wins. Crossings in opposite directions don't displace each other.
        const bool outdone = std::any_of(kept.begin(), kept.end(), [&](const Crossing& other) {
            if (other.direction != crossing.direction) return false;
            return crossing.direction == Direction::reached ? other.threshold > crossing.threshold
                                                            : other.threshold < crossing.threshold;
        });
        if (!outdone) found.append(insight(crossing, input.appName, input.now));
    }
    return found;
}

std::optional<InsightChart> AverageRatingThresholdDetector::chart(const Crossing& crossing) {
    InsightChart chart;
    chart.style = InsightChart::Style::averageRating;
    chart.title = QStringLiteral("Worldwide average rating");
    chart.unit = InsightChart::Unit::stars;
    for (const Reading& reading : crossing.readings)
        chart.points.append({shortDayLabel(reading.day), reading.average, reading.day});
    chart.caption =
        QStringLiteral("The line marks %1 stars.").arg(qsw::cFormatted("%.1f", crossing.threshold));
    chart.threshold = crossing.threshold;
    // A chart that isn't well formed is left out, and insight still returns the card with its
    // texts.
    if (!chart.isWellFormed()) return std::nullopt;
    return chart;
}

Insight AverageRatingThresholdDetector::insight(const Crossing& crossing, const QString& appName,
                                                const QDateTime& now) {
    const QString mark = qsw::cFormatted("%.1f", crossing.threshold);
    const bool reached = crossing.direction == Direction::reached;
    const QString from = mediumDayLabel(crossing.day);
    const QString through = shortDayLabel(crossing.confirmed.day);
    Insight card;
    card.rawKind =
        Insight::Kind(reached ? Insight::Kind::averageRatingReached : Insight::Kind::averageRatingFell)
            .rawValue();
    card.severity = reached ? Insight::Severity::celebration : Insight::Severity::problem;
    card.day = crossing.day;
    // The threshold as text tells apart cards of the same kind and day that concern different
    // marks.
    card.subject = mark;
    InsightPresentation presentation;
    if (reached) {
        card.title = QStringLiteral("Your average rating reached %1 stars").arg(mark);
        card.detail =
            QStringLiteral(
                "%1\u2019s worldwide average rating reached %2 stars on %3 and stayed there through %4. Each "
                "country\u2019s App Store page shows its own average.")
                .arg(appName, mark, from, through);
        presentation.summary =
            QStringLiteral("Good news! On average, people around the world now rate %1 %2 stars or higher.")
                .arg(appName, mark);
    } else {
        card.title = QStringLiteral("Your average rating fell below %1 stars").arg(mark);
        card.detail =
            QStringLiteral(
                "%1\u2019s worldwide average rating fell below %2 stars on %3 and stayed below through %4. "
                "Each country\u2019s App Store page shows its own average.")
                .arg(appName, mark, from, through);
        presentation.summary =
            QStringLiteral(
                "On average, people around the world now rate %1 below %2 stars. Recent low-star "
                "reviews may show why.")
                .arg(appName, mark);
    }
    presentation.chart = chart(crossing);
    card.presentation = std::move(presentation);
    card.createdAt = now;
    return card;
}

}  // namespace orv
