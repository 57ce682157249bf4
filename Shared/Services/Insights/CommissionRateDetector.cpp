/*
 * Looks for the one day in the last 180 that splits an app's sales into two stretches with the
 * most different commission rates, and words it as a card. detect hands the daily metrics to
 * change, which builds running totals, tries sold days as the first day of a new rate and then
 * tests only the widest gap. A rate here is 1 - proceeds / sales, so a higher rate means a smaller
 * kept share; insight turns it back into that share for the text and chart.
 */
#include "Services/Insights/CommissionRateDetector.h"

#include <cmath>
#include <vector>

#include "Services/Insights/DetectorText.h"

namespace orv {

std::optional<CommissionRateDetector::Change> CommissionRateDetector::change(const DailyMetricsByDay& daily,
                                                                             const QString& today) {
    // upper_bound finds the first day after today, so one step back is the newest stored day up to
    // today. Ending the span there keeps days not yet stored from counting toward the two weeks
    // needed after a change.
    auto last = daily.upper_bound(today);
    if (last == daily.begin()) return std::nullopt;
    --last;
    const QStringList span = DayMath::days(offsetDay(today, -180), last->first);
    const auto n = span.size();
    if (n < 29) return std::nullopt;
    // Element k is the total of the days before day k, so [j] is the sum before a split at j and
    // [n] - [j] the sum from j on.
    std::vector<double> sales(static_cast<size_t>(n) + 1, 0);
    std::vector<double> proceeds(static_cast<size_t>(n) + 1, 0);
    std::vector<char> sold(static_cast<size_t>(n), 0);
    for (qsizetype k = 0; k < n; ++k) {
        sales[k + 1] = sales[k];
        proceeds[k + 1] = proceeds[k];
        const auto day = daily.find(span[k]);
        // A day that is missing or has no positive sales carries both totals forward and can't be
        // a split. Its proceeds are left out as well, so the two totals cover the same days.
        if (day == daily.end() || !(day->second.sales > 0)) continue;
        sold[k] = 1;
        sales[k + 1] += day->second.sales;
        proceeds[k + 1] += day->second.proceeds;
    }
    std::optional<qsizetype> best;
    double bestBefore = 0;
    double bestAfter = 0;
    // Starting at 28 leaves four calendar weeks before the split, which is why a span under 29
    // days was turned away.
    for (qsizetype j = 28; j < n; ++j) {
        if (!sold[j]) continue;
        const double before = sales[j];
        const double after = sales[n] - sales[j];
        if (!(before >= 200) || !(after >= 200)) continue;
        // With $1,000 sold and $850 received before, then $500 and $350 after, the rates are 0.15
        // and 0.30 and the difference is 0.15.
        const double rateBefore = 1 - proceeds[j] / before;
        const double rateAfter = 1 - (proceeds[n] - proceeds[j]) / after;
        const double difference = std::abs(rateAfter - rateBefore);
        // The strict comparison keeps the earliest of equal splits, and a difference of 0 never
        // becomes the best.
        if (!(difference > (best ? std::abs(bestAfter - bestBefore) : 0))) continue;
        best = j;
        bestBefore = rateBefore;
        bestAfter = rateAfter;
    }
    if (!best) return std::nullopt;
    const qsizetype j = *best;
    if (std::abs(bestAfter - bestBefore) < 0.08 || j + 14 >= n) return std::nullopt;
    // At least $200 must also have sold from the fifteenth day of the new rate on, so the first
    // two weeks can't carry the finding alone.
    if (sales[n] - sales[j + 14] < 200) return std::nullopt;
    if (span[j] < offsetDay(today, -90)) return std::nullopt;
    return Change{span[j], bestBefore, bestAfter, sales[n] - sales[j]};
}

QList<Insight> CommissionRateDetector::detect(const InsightReviewInput& input) const {
    if (const auto found = change(input.daily, input.today)) return {insight(*found, input)};
    return {};
}

Insight CommissionRateDetector::insight(const Change& change, const InsightReviewInput& input) {
    const bool dropped = change.after > change.before;
    const QString keptBefore = QString::number(static_cast<qint64>(std::round((1 - change.before) * 100)));
    const QString keptAfter = QString::number(static_cast<qint64>(std::round((1 - change.after) * 100)));
    // The change in rate times the sales since: 0.15 on $500 gives $75.
    const QString money = InsightChart::moneyText(std::abs(change.after - change.before) * change.salesSince);
    const QString day = mediumDayLabel(change.day);
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::commissionRateChanged).rawValue();
    card.severity = dropped ? Insight::Severity::problem : Insight::Severity::celebration;
    card.day = change.day;
    card.title =
        dropped ? QStringLiteral("Revenue share dropped") : QStringLiteral("Revenue share increased");
    card.detail =
        QStringLiteral(
            "You kept about %1% of sales before %2 and about %3% since. That is %4 %5 on everything sold "
            "since "
            "then. ")
            .arg(keptBefore, day, keptAfter, money, dropped ? "less" : "more") +
        (dropped ? QStringLiteral(
                       "This can happen when you leave the App Store Small Business Program, such as when "
                       "proceeds pass $1M or enrollment lapses.")
                 : QStringLiteral(
                       "Joining the App Store Small Business Program does this, as does a subscriber base "
                       "passing its first year.")) +
        QStringLiteral(" Check Business \u203a App Store Small Business Program in App Store Connect.");
    InsightPresentation presentation;
    presentation.summary =
        dropped ? QStringLiteral(
                      "Your share of sales dropped. Check your Small Business Program status in App Store "
                      "Connect.")
                : QStringLiteral(
                      "Your share of sales increased. Joining the Small Business Program or subscribers "
                      "passing their first year can do this.");
    InsightChart chart;
    chart.style = InsightChart::Style::saleSplit;
    chart.title = QStringLiteral("Share of sales you keep");
    chart.unit = InsightChart::Unit::percent;
    chart.points = {{QStringLiteral("Through ") + shortDayLabel(offsetDay(change.day, -1)), 1 - change.before,
                     std::nullopt},
                    {QStringLiteral("From ") + shortDayLabel(change.day), 1 - change.after, std::nullopt}};
    chart.caption = QStringLiteral("Change began %1.").arg(day);
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = input.now;
    return card;
}

}  // namespace orv
