/*
 * Finds the step from a zero rating count to a positive one and words a card about it. The days
 * are first reduced to usable count readings; the first positive reading and the one just before
 * it then decide whether the rise was really observed, was close enough in time, and came while
 * the app still had few downloads. Only then is the 30-day limit applied, so an older first rating
 * gives no card and later rises are not considered instead.
 */
#include "Services/Insights/FirstRatingDetector.h"

#include <cmath>

#include "Services/Insights/DetectorText.h"

namespace orv {

std::vector<std::pair<QString, double>> FirstRatingDetector::countReadings(const DailyMetricsByDay& daily) {
    std::vector<std::pair<QString, double>> readings;
    // Days without a usable count are left out, so neighbouring readings may lie several calendar
    // days apart.
    for (const auto& [day, metrics] : daily)
        if (metrics.ratingCount && std::isfinite(*metrics.ratingCount) && *metrics.ratingCount >= 0)
            readings.emplace_back(day, *metrics.ratingCount);
    return readings;
}

double FirstRatingDetector::firstTimeDownloads(const QString& through, const DailyMetricsByDay& daily) {
    static const QString key = QStringLiteral("firstTimeDownloads");
    double sum = 0;
    // The map is ordered by day, so the loop can stop at the first day past the limit.
    for (auto it = daily.begin(); it != daily.end() && it->first <= through; ++it) {
        const DailyMetrics& m = it->second;
        if (m.hasReportData && m.isSettled(key) && std::isfinite(m.firstTimeDownloads))
            sum += m.firstTimeDownloads;
    }
    return sum;
}

std::optional<FirstRatingDetector::FirstRating> FirstRatingDetector::firstRating(
    const DailyMetricsByDay& daily) {
    const auto readings = countReadings(daily);
    const auto positive = std::find_if(readings.begin(), readings.end(),
                                       [](const auto& reading) { return reading.second > 0; });
    // If the very first reading is already positive, no zero was seen before it and the rise
    // cannot be dated. Otherwise every earlier reading is exactly 0, as negative counts were
    // dropped.
    if (positive == readings.end() || positive == readings.begin()) return std::nullopt;
    const auto& previous = *(positive - 1);
    // A zero on 1 March and a first count on 8 March are 7 days apart and pass; 9 March would be 8
    // and fail.
    if (DayMath::dayNumber(positive->first) - DayMath::dayNumber(previous.first) > 7) return std::nullopt;
    // Downloads are summed through the zero day, not the rating day. A sum of exactly 1000 still
    // passes.
    if (firstTimeDownloads(previous.first, daily) > 1000) return std::nullopt;
    return FirstRating{positive->first, positive->second, previous.first};
}

QList<Insight> FirstRatingDetector::detect(const InsightReviewInput& input) const {
    if (!input.hasCompleteDownloadHistory) return {};
    const auto first = firstRating(input.daily);
    if (!first || first->day < offsetDay(input.today, -30)) return {};
    return {insight(*first, input.appName, input.now)};
}

Insight FirstRatingDetector::insight(const FirstRating& first, const QString& appName, const QDateTime& now) {
    const bool one = first.count <= 1;
    // Readings can be up to a week apart, so "the day before" is used for a difference of 1 and
    // the date of the zero reading is named otherwise.
    const QString since = DayMath::dayNumber(first.day) - DayMath::dayNumber(first.previousDay) == 1
                              ? QStringLiteral("the day before")
                              : QStringLiteral("on ") + shortDayLabel(first.previousDay);
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::firstRating).rawValue();
    card.severity = Insight::Severity::celebration;
    card.day = first.day;
    card.title = one ? QStringLiteral("Your app got its first rating!")
                     : QStringLiteral("Your app got its first ratings!");
    card.detail =
        QStringLiteral(
            "The App Store showed %1 for %2 on %3, up from none %4. This counts ratings in every "
            "country.")
            .arg(one ? QStringLiteral("1 rating") : wholeNumberText(first.count) + QStringLiteral(" ratings"),
                 appName, mediumDayLabel(first.day), since);
    InsightPresentation presentation;
    presentation.summary =
        one ? QStringLiteral("A big moment! Someone rated %1 on the App Store.").arg(appName)
            : QStringLiteral("A big moment! People have started rating %1 on the App Store.").arg(appName);
    card.presentation = std::move(presentation);
    card.createdAt = now;
    return card;
}

}  // namespace orv
