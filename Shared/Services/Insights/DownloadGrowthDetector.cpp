/*
 * Adds daily downloads up into complete Monday-to-Sunday weeks and makes a celebration card for a
 * run of at least four weekly increases. growthInsights walks the weeks in order, takes each sum
 * from weekTotal and keeps one card per streak, so a longer run replaces its shorter self. detect
 * does this for total downloads first, then for first-time downloads with the sales reports merged
 * in, and drops a first-time card whose id is already taken.
 */
#include "Services/Insights/DownloadGrowthDetector.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

qint64 mondayOf(qint64 dayNumber) {
    return dayNumber - DayMath::daysSinceMonday(dayNumber);
}

// `streakStart` is the Monday of the first week that grew, so the base week shown in the text is
// the one before it; `monday` is the streak's latest week.
Insight growthInsight(DownloadBasis basis, int n, double base, double latest, qint64 streakStart,
                      qint64 monday, const QList<InsightChart::Point>& points, const QDateTime& now) {
    static const qsizetype shownWeeks = 26;
    const bool total = basis == DownloadBasis::total;
    const QString baseText = wholeNumberText(base);
    const QString latestText = wholeNumberText(latest);
    const QString baseWeek = shortDayLabel(DayMath::dayString(streakStart - 7));
    const QString week = shortDayLabel(DayMath::dayString(monday));
    QString overall;
    // A base of 0 allows no percentage, so the phrase is left out. Otherwise it is rounded to a
    // tenth: 100 to 150 gives "50", 3 to 4 gives "33.3".
    if (base > 0) {
        const double pct = std::round((latest - base) / base * 1000) / 10;
        overall = QStringLiteral(", up %1% overall").arg(formatNumber(pct, pct == std::floor(pct) ? 0 : 1));
    }
    const QString count = QString::number(n);

    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::weeklyDownloadGrowth).rawValue();
    card.severity = Insight::Severity::celebration;
    card.day = DayMath::dayString(monday + 6);
    card.subject = DayMath::dayString(streakStart);
    card.createdAt = now;
    InsightPresentation presentation;
    InsightChart chart;
    chart.style = InsightChart::Style::weeklyTrend;
    chart.unit = InsightChart::Unit::count;
    // Only the chart is cut to the latest 26 weeks; the title and the base value still cover the
    // whole streak.
    chart.points = points.size() > shownWeeks ? points.mid(points.size() - shownWeeks) : points;
    chart.caption = QStringLiteral("Complete Monday\u2013Sunday weeks") +
                    (points.size() > shownWeeks ? QStringLiteral("; latest 26 shown") : QString()) +
                    QLatin1Char('.');
    if (total) {
        card.title = QStringLiteral("Downloads grew for %1 straight weeks").arg(count);
        card.detail = QStringLiteral(
                          "Weekly total downloads grew from %1 in the week of %2 to %3 in the week of %4%5. "
                          "Includes first-time downloads and redownloads.")
                          .arg(baseText, baseWeek, latestText, week, overall);
        presentation.summary =
            QStringLiteral("Weekly downloads increased every week for %1 weeks in a row.").arg(count);
        chart.title = QStringLiteral("Total downloads per week");
    } else {
        card.title = QStringLiteral("First-time downloads grew for %1 straight weeks").arg(count);
        card.detail =
            QStringLiteral(
                "Weekly first-time downloads grew from %1 in the week of %2 to %3 in the week of %4%5.")
                .arg(baseText, baseWeek, latestText, week, overall);
        presentation.summary =
            QStringLiteral("Weekly first-time downloads increased every week for %1 weeks in a row.")
                .arg(count);
        chart.title = QStringLiteral("First-time downloads per week");
    }
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    return card;
}

}  // namespace

// A week counts only when all seven days are present, have report data and are settled for each
// metric the basis uses. One failing day voids the week, because a partial sum would look like a
// fall or a false rise.
std::optional<double> DownloadGrowthDetector::weekTotal(const QString& monday, const DailyMetricsByDay& daily,
                                                        DownloadBasis basis) {
    if (daily.empty()) return std::nullopt;
    const bool total = basis == DownloadBasis::total;
    const qint64 first = DayMath::dayNumber(monday);
    double sum = 0;
    for (qint64 d = first; d < first + 7; ++d) {
        const auto it = daily.find(DayMath::dayString(d));
        if (it == daily.end()) return std::nullopt;
        const DailyMetrics& day = it->second;
        if (!day.hasReportData) return std::nullopt;
        // Written as a negated comparison so that NaN is refused along with negative values.
        if (!(day.firstTimeDownloads >= 0) || !std::isfinite(day.firstTimeDownloads)) return std::nullopt;
        if (total && (!(day.redownloads >= 0) || !std::isfinite(day.redownloads))) return std::nullopt;
        if (!day.isSettled(QStringLiteral("firstTimeDownloads"))) return std::nullopt;
        if (total && !day.isSettled(QStringLiteral("redownloads"))) return std::nullopt;
        sum += day.firstTimeDownloads + (total ? day.redownloads : 0);
    }
    if (!std::isfinite(sum)) return std::nullopt;
    return sum;
}

QList<Insight> DownloadGrowthDetector::growthInsights(const InsightReviewInput& input, DownloadBasis basis) {
    static const int qualifyingWeeks = 4;
    if (input.daily.empty()) return {};
    const qint64 current = mondayOf(DayMath::dayNumber(input.today));
    const qint64 firstWeek = mondayOf(DayMath::dayNumber(input.daily.begin()->first));
    const QString cutoff = offsetDay(input.today, -30);
    // Needs at least one week before the current one, which is left out as unfinished, and bounds
    // the number of weeks the loop can walk.
    if (!(firstWeek < current) || current - firstWeek > DayMath::maxSpanDays) return {};
    int count = 0;
    // The previous week's total, when it had one (a plain pair keeps the compiler's flow analysis quiet).
    bool hasPrevious = false;
    double previous = 0;
    double base = 0;
    qint64 streakStart = 0;
    QList<InsightChart::Point> points;
    std::map<qint64, Insight> byStreak;
    for (qint64 monday = firstWeek; monday < current; monday += 7) {
        const QString mondayDay = DayMath::dayString(monday);
        const auto total = weekTotal(mondayDay, input.daily, basis);
        // A week without a total breaks the streak and also clears the comparison, so the next
        // week is never measured against one before the gap.
        if (!total) {
            count = 0;
            points.clear();
            hasPrevious = false;
            continue;
        }
        if (hasPrevious && *total > previous) {
            // The first increase fixes the base. Totals of 100, 110, 120, 130 and 150 give a count
            // of 4 with base 100 and streakStart at the week of 110.
            if (count == 0) {
                base = previous;
                streakStart = monday;
            }
            ++count;
        } else {
            // An equal or lower week ends the streak. Its point is added just below and becomes
            // the base of the next one, so a streak of n increases has n + 1 points.
            count = 0;
            points.clear();
        }
        points.append({shortDayLabel(mondayDay), *total, mondayDay});
        // Keyed by the streak's start, each further week overwrites the card before it. A streak
        // that has since ended is still told if its last growing week ended within 30 days of
        // today.
        if (count >= qualifyingWeeks && DayMath::dayString(monday + 6) >= cutoff)
            byStreak.insert_or_assign(streakStart, growthInsight(basis, count, base, *total, streakStart,
                                                                 monday, points, input.now));
        previous = *total;
        hasPrevious = true;
    }
    QList<Insight> insights;
    for (auto& [start, insight] : byStreak) insights.append(std::move(insight));
    std::sort(insights.begin(), insights.end(),
              [](const Insight& a, const Insight& b) { return a.sortsBefore(b); });
    return insights;
}

QList<Insight> DownloadGrowthDetector::detect(const InsightReviewInput& input) const {
    QList<Insight> insights = growthInsights(input, DownloadBasis::total);
    QSet<QString> ids;
    // The ids of the total cards are gathered first, so the total card wins over a first-time card
    // with the same id.
    for (const Insight& insight : insights) ids.insert(insight.id());
    const InsightReviewInput& merged = input.withSalesReports();
    for (Insight& insight : growthInsights(merged, DownloadBasis::firstTime)) {
        if (ids.contains(insight.id())) continue;
        // Going back seven days from the streak's start takes in the base week. The first-time
        // card is kept only if the sales reports supplied that metric on some day from there to
        // the streak's last Sunday.
        const QString from = offsetDay(insight.subject.value_or(insight.day), -7);
        if (hasSalesReportDay(merged.daily, from, insight.day, QStringLiteral("firstTimeDownloads")))
            insights.append(std::move(insight));
    }
    std::sort(insights.begin(), insights.end(),
              [](const Insight& a, const Insight& b) { return a.sortsBefore(b); });
    return insights;
}

}  // namespace orv
