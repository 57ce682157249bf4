/*
 * Walks the daily history in calendar order, gathers days that beat a trailing eight-month window
 * into runs, and turns the recent runs with a large enough rise into cards. The scan gets its
 * daily value from a function, so downloads and proceeds share one set of rules and differ only in
 * what they read and when a day counts as unreported. detect runs it on totalDownloads and passes
 * each kept run to insight, which goes back to the daily map for the trend.
 */
#include "Services/Insights/BestDownloadDayDetector.h"

#include <algorithm>
#include <cmath>

#include "Services/Insights/DetectorText.h"

namespace orv {

// With 12 as the window's best, the days 15, 14, 18, 9, 9 give one run with peak 18 and
// previousRecord 12: 14 counts as one day without a high, 18 sets that count back to 0, and the
// second 9 closes the run.
QList<BestDownloadDayDetector::Run> BestDownloadDayDetector::runs(const DailyMetricsByDay& daily,
                                                                  const QString& before,
                                                                  const DayValue& value) {
    static const qint64 lookBackMonths = 8;
    static const int closingDays = 2;
    QList<Run> found;
    // Day strings sort in date order, so this stops short of `before` itself. The emptiness check
    // after it is what makes std::prev valid.
    const auto end = daily.lower_bound(before);
    if (daily.begin() == end) return found;
    const QString firstDay = daily.begin()->first;
    const QString lastDay = std::prev(end)->first;
    const qint64 firstNumber = DayMath::dayNumber(firstDay);
    // Holds the calendar days without gaps, so an index here equals a day number minus
    // firstNumber. The window start below is turned into an index on that basis.
    const QStringList days = DayMath::days(firstDay, lastDay);

    std::vector<std::optional<double>> values;
    values.reserve(days.size());
    for (const QString& day : days) {
        const auto it = daily.find(day);
        values.push_back(value(it == daily.end() ? nullptr : &it->second));
    }

    qsizetype latestUnreported = -1;
    std::optional<Run> open;
    // The window's best so far, kept as the index of its latest holder within a sliding window.
    for (qsizetype j = 0; j < days.size(); ++j) {
        if (!values[j]) {
            // An unreported day neither ends an open run nor counts towards ending it, but no new
            // run can open until the window start has moved past it.
            latestUnreported = j;
            continue;
        }
        const double v = *values[j];
        // An open run competes only with its own peak. Its previousRecord stays the best of the
        // window before its first day, so a long streak is still measured against what came before
        // it.
        if (open) {
            if (v > open->peak) {
                open->peak = v;
                open->lastRecordDay = days[j];
                open->nonRecordDays = 0;
            } else if (++open->nonRecordDays >= closingDays) {
                found.append(*open);
                open.reset();
            }
            continue;
        }
        const QString windowStart = DayMath::addingMonths(-lookBackMonths, days[j]);
        if (windowStart.isEmpty()) continue;
        const qint64 k = DayMath::dayNumber(windowStart) - firstNumber;
        // A record needs the full window: one that starts before the first known day, or that
        // holds an unreported day, could hide a higher value.
        if (k < 0 || k >= j || latestUnreported >= k) continue;
        qsizetype bestIndex = k;
        // On a tie the later day wins, so the card names the most recent day that held the old
        // record.
        for (qsizetype m = k + 1; m < j; ++m)
            if (*values[m] >= *values[bestIndex]) bestIndex = m;
        if (v > *values[bestIndex]) open = Run{days[j], days[j], v, *values[bestIndex], days[bestIndex], 0};
    }
    // A streak still going when the data ends is returned too, with nonRecordDays at 0 or 1.
    if (open) found.append(*open);
    return found;
}

std::optional<double> BestDownloadDayDetector::totalDownloads(const DailyMetrics* day) {
    if (!day || !day->hasReportData) return std::nullopt;
    // Both parts must be settled, since half a total would look like a weak day and could make a
    // later day seem a record.
    if (!day->isSettled(QStringLiteral("firstTimeDownloads")) ||
        !day->isSettled(QStringLiteral("redownloads")))
        return std::nullopt;
    const double total = day->firstTimeDownloads + day->redownloads;
    // The sum is checked as well because two finite values can overflow. A NaN would make the
    // scan's comparisons false without any sign of it.
    if (!std::isfinite(day->firstTimeDownloads) || !std::isfinite(day->redownloads) || !std::isfinite(total))
        return std::nullopt;
    return total;
}

QList<BestDownloadDayDetector::Run> BestDownloadDayDetector::proceedsRuns(const DailyMetricsByDay& daily,
                                                                          const QString& before) {
    return runs(daily, before, [](const DailyMetrics* day) -> std::optional<double> {
        if (!day || !day->hasReportData || !day->isSettled(QStringLiteral("proceeds"))) return std::nullopt;
        if (!std::isfinite(day->proceeds)) return std::nullopt;
        return day->proceeds;
    });
}

QList<Insight> BestDownloadDayDetector::detect(const InsightReviewInput& input) const {
    static const qint64 recentDays = 30;
    static const double minimumIncrease = 0.1;
    const QString cutoff = offsetDay(input.today, -recentDays);
    QList<Insight> insights;
    for (const Run& run : runs(input.daily, input.today, &BestDownloadDayDetector::totalDownloads)) {
        // The rise is taken from the peak, not from the first record day: over an old record of
        // 200, a run opening at 205 is told once it reaches 220. The age test uses the start, so a
        // streak begun before the cutoff is left out even if it is still growing.
        if (!(run.peak > 0 && run.peak > run.previousRecord &&
              run.peak - run.previousRecord >= minimumIncrease * std::abs(run.previousRecord) &&
              run.start >= cutoff))
            continue;
        insights.append(insight(run, input.daily, input.now));
    }
    std::sort(insights.begin(), insights.end(),
              [](const Insight& a, const Insight& b) { return a.sortsBefore(b); });
    return insights;
}

Insight BestDownloadDayDetector::insight(const Run& run, const DailyMetricsByDay& daily,
                                         const QDateTime& now) {
    const QString recordDay = mediumDayLabel(run.lastRecordDay);
    const QString previousBestDay = mediumDayLabel(run.previousRecordDay);
    QString streak;
    if (run.start < run.lastRecordDay) {
        const bool sameYear = DayMath::year(run.start) == DayMath::year(run.lastRecordDay);
        streak = QStringLiteral(" It topped a streak of record days that began %1.")
                     .arg(sameYear ? shortDayLabel(run.start) : mediumDayLabel(run.start));
    }

    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::bestDownloadDayInMonths).rawValue();
    card.severity = Insight::Severity::celebration;
    // The start stays fixed while the streak grows, unlike lastRecordDay, which moves with each
    // new high.
    card.day = run.start;
    card.title = QStringLiteral("Your best download day in eight months");
    card.detail =
        QStringLiteral("You got %1 downloads on %2, including redownloads. Your previous best was %3, on %4.")
            .arg(wholeNumberText(run.peak), recordDay, wholeNumberText(run.previousRecord), previousBestDay) +
        streak;
    card.createdAt = now;
    card.recordRun = DayMath::DateSpan{run.start, run.lastRecordDay};

    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Total downloads in a day");
    chart.unit = InsightChart::Unit::count;
    chart.points = {{shortDayLabel(run.previousRecordDay), run.previousRecord, std::nullopt},
                    {shortDayLabel(run.lastRecordDay), run.peak, std::nullopt}};
    chart.caption = QStringLiteral("%1 vs %2. Includes redownloads.").arg(previousBestDay, recordDay);
    InsightPresentation presentation;
    presentation.summary = QStringLiteral(
        "A new high worth celebrating! You got more downloads in one day than on any day in the previous "
        "eight "
        "months.");
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);

    if (!daily.empty()) {
        std::map<QString, double> totals;
        // Going back 29 days gives 30 with the record day included. Days without a settled total
        // are left out of the map rather than entered as zero.
        const QString from = offsetDay(run.lastRecordDay, -29);
        for (const QString& day : DayMath::days(from, run.lastRecordDay)) {
            const auto it = daily.find(day);
            if (const auto total = totalDownloads(it == daily.end() ? nullptr : &it->second))
                totals[day] = *total;
        }
        attachTrend(card, trendEndingOn(run.lastRecordDay, totals, run.previousRecord, std::nullopt),
                    QString());
    }
    return card;
}

}  // namespace orv
