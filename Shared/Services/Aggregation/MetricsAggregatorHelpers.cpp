// The change texts and rating helpers of MetricsAggregator.
#include <algorithm>
#include <cmath>

#include "Services/Aggregation/MetricsAggregator.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

// A separate constant because the arrow stands between the earlier and later value in each branch
// of changeText; the spaces around it are part of the text.
const QString kArrow = QStringLiteral(" \u2192 ");

// Adding 0 turns a negative zero into 0, so no text ever reads "-0" or "+-0.00pp".
double unsignedZero(double value) {
    return value + 0.0;
}

// The sign is written before the symbol and the size after it, so -3.5 with the symbol "$" reads
// "-$3.50" and not "$-3.50".
QString moneyText(double value, const QString& currency) {
    return (value < 0 ? QStringLiteral("-") : QString()) + currencySymbol(currency) +
           formatNumber(std::fabs(value), 2);
}

// Rounds first and clears the sign second: -0.4 rounds to negative zero, which would otherwise
// keep its minus in the text.
QString wholeText(double value) {
    return formatNumber(unsignedZero(std::round(value)), 0);
}

}  // namespace

MetricsAggregator::Change MetricsAggregator::changeText(MetricKind kind, const QString& currency, double from,
                                                        double to) {
    Change change;
    // Compares the raw values, not the rounded texts, so 10.1 to 10.4 is up although both sides
    // read "10". Every comparison with NaN is false, which leaves unchanged.
    change.direction = to > from   ? ChangeDirection::up
                       : to < from ? ChangeDirection::down
                                   : ChangeDirection::unchanged;

    // Rates arrive as fractions and are compared in percentage points, not as a relative change:
    // 0.04 to 0.0525 gives "+1.25pp" and "4.00% → 5.25%".
    if (kind == MetricKind::rate) {
        const double points = unsignedZero((to - from) * 100);
        change.delta = (points >= 0 ? QStringLiteral("+") : QString()) + qsw::cFormatted("%.2fpp", points);
        change.values = qsw::cFormatted("%.2f%%", from * 100) + kArrow + qsw::cFormatted("%.2f%%", to * 100);
        return change;
    }

    if (kind == MetricKind::money)
        change.values = moneyText(from, currency) + kArrow + moneyText(to, currency);
    else
        change.values = wholeText(from) + kArrow + wholeText(to);

    if (from != 0) {
        // Of the earlier value's size: a rise from a negative value (a net refund) is still a rise.
        const double percent = unsignedZero((to - from) / std::fabs(from) * 100);
        // From -50 to 25 the rise is 75 / 50 * 100, so the text is "+150%"; dividing by the signed
        // value would print a fall.
        change.delta = (percent >= 0 ? QStringLiteral("+") : QString()) + qsw::cFormatted("%.0f%%", percent);
    } else {
        // No percentage can be taken of zero, so a rise from it reads "new", and staying at zero
        // or going below it reads "0".
        change.delta = to > 0 ? QStringLiteral("new") : QStringLiteral("0");
    }
    return change;
}

std::optional<double> MetricsAggregator::smoothedRatingsPerThousand(
    const DailyMetricsByDay& daily, const QString& endingOn,
    const std::optional<RatingCountSeries>& ratingCounts) {
    const RatingCountSeries series = ratingCounts ? *ratingCounts : ratingCountSeries(daily);
    if (series.isEmpty()) return std::nullopt;

    // The window never starts on or before the first counted day, so a count exists before it.
    const qint64 end = DayMath::dayNumber(endingOn);
    // With the first count on the 1st and the window ending on the 10th, start is max(4, 2), the
    // 4th, giving seven days. With the first count on the 7th it is the 8th, a window of three
    // days.
    const qint64 start = std::max(end - 6, DayMath::dayNumber(series.first().day) + 1);
    // Happens when endingOn is the first counted day or earlier: no count lies before the window
    // to measure growth from.
    if (start > end) return std::nullopt;
    const QString startDay = DayMath::dayString(start);
    const QStringList days = DayMath::days(startDay, endingOn);

    const bool anyReported = std::any_of(days.begin(), days.end(), [&](const QString& day) {
        const auto it = daily.find(day);
        return it != daily.end() && it->second.hasReportData;
    });
    if (!anyReported) return std::nullopt;

    const RatingWindow window = ratingWindow(daily, startDay, days, series);
    // The downloads test also guards the division below. A count going from 110 to 120 over 500
    // first-time downloads gives 10 / 500 * 1000 = 20.
    if (!window.latest || !window.baseline || !window.downloads || *window.downloads <= 0)
        return std::nullopt;
    // A count that fell (a store correction) is no negative rating rate.
    return std::max(*window.latest - *window.baseline, 0.0) / *window.downloads * 1000;
}

std::optional<double> MetricsAggregator::latestRatingCount(const DailyMetricsByDay& daily) {
    // The map is ordered by day text, so walking it backwards meets the latest day first and stops
    // at the first count found.
    for (auto it = daily.rbegin(); it != daily.rend(); ++it)
        if (it->second.ratingCount) return it->second.ratingCount;
    return std::nullopt;
}

std::optional<QString> MetricsAggregator::lastReportedDay(const DailyMetricsByDay& daily) {
    if (daily.empty()) return std::nullopt;
    for (auto it = daily.rbegin(); it != daily.rend(); ++it)
        if (it->second.hasReportData) return it->first;
    // Days that carry just a rating count end up here. Because of this fallback a non-empty map
    // always yields a day, which lets the row builders dereference the result after their own
    // empty check.
    return daily.rbegin()->first;
}

bool MetricsAggregator::hasAnyIntegrationMetrics(const DailyMetricsByDay& daily) {
    return std::any_of(daily.begin(), daily.end(), [](const auto& entry) {
        const DailyMetrics& d = entry.second;
        return d.activeUsers || d.activeUsers7Day || d.activeUsers28Day || d.newUsers || d.sessions;
    });
}

}  // namespace orv
