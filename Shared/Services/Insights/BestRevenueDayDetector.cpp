/*
 * Picks the proceeds runs that are large enough to tell and turns the recent ones into cards. The
 * runs come from the shared day scan, already in start order; qualifyingRuns applies the size
 * limits and detect the history and age limits. insight first builds a two-bar comparison, then
 * replaces it with a 30-day trend if that trend is well formed.
 */
#include "Services/Insights/BestRevenueDayDetector.h"

#include <cmath>

#include "Services/Insights/DetectorText.h"

namespace orv {

// These conditions match those in proceedsRuns and need to stay in step with them, or the trend
// would show values for days the scan took as unreported. The revenue-month detector reads its
// days through this too.
std::optional<double> BestRevenueDayDetector::reportedProceeds(const DailyMetrics* day) {
    if (!day || !day->hasReportData || !day->isSettled(QStringLiteral("proceeds"))) return std::nullopt;
    if (!std::isfinite(day->proceeds)) return std::nullopt;
    return day->proceeds;
}

QList<BestDownloadDayDetector::Run> BestRevenueDayDetector::qualifyingRuns(const DailyMetricsByDay& daily,
                                                                           const QString& before) {
    QList<BestDownloadDayDetector::Run> kept;
    // Over an old record of 50 the peak must reach 55. Over 4, ten percent more would be 4.4, but
    // the floor of 10 decides. The absolute value keeps the required rise positive when the old
    // record is negative.
    for (const auto& run : BestDownloadDayDetector::proceedsRuns(daily, before))
        if (run.peak > 0 && run.peak > run.previousRecord &&
            run.peak - run.previousRecord >= 0.1 * std::abs(run.previousRecord) && run.peak >= 10)
            kept.append(run);
    return kept;
}

QList<Insight> BestRevenueDayDetector::detect(const InsightReviewInput& input) const {
    // With sales days possibly absent, a higher earlier day could be unknown, so no record is
    // claimed.
    if (!input.hasCompleteSalesHistory) return {};
    const QString cutoff = offsetDay(input.today, -30);
    QList<Insight> found;
    // The run's first day is tested, not its latest record, so a streak drops out 30 days after it
    // began.
    for (const auto& run : qualifyingRuns(input.daily, input.today))
        if (run.start >= cutoff) found.append(insight(run, input.now, input.daily));
    // A stable sort leaves cards that compare equal in the order of the scan.
    std::stable_sort(found.begin(), found.end(),
                     [](const Insight& a, const Insight& b) { return a.sortsBefore(b); });
    return found;
}

Insight BestRevenueDayDetector::insight(const BestDownloadDayDetector::Run& run, const QDateTime& now,
                                        const DailyMetricsByDay& daily) {
    const QString last = mediumDayLabel(run.lastRecordDay);
    const QString previous = mediumDayLabel(run.previousRecordDay);
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::bestRevenueDayInMonths).rawValue();
    card.severity = Insight::Severity::celebration;
    card.day = run.start;
    card.title = QStringLiteral("Your best revenue day in eight months");
    card.detail = QStringLiteral(
                      "You earned %1 in proceeds on %2, after Apple\u2019s commission and refunds. Your "
                      "previous best was %3, on %4.")
                      .arg(InsightChart::moneyText(run.peak), last,
                           InsightChart::moneyText(run.previousRecord), previous);
    // Both are day strings that sort by date. They are equal when the run holds a single record
    // day, and then there is no streak to mention.
    if (run.start < run.lastRecordDay) {
        const bool sameYear = run.start.left(4).toInt() == run.lastRecordDay.left(4).toInt();
        card.detail += QStringLiteral(" It topped a streak of record days that began %1.")
                           .arg(sameYear ? shortDayLabel(run.start) : mediumDayLabel(run.start));
    }
    InsightPresentation presentation;
    presentation.summary = QStringLiteral(
        "A new high worth celebrating! You earned more in one day than on any day in the previous eight "
        "months.");
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Proceeds in a day");
    chart.unit = InsightChart::Unit::money;
    // A negative earlier record is drawn as an empty bar, while the detail text and the trend keep
    // its real value.
    chart.points = {
        {shortDayLabel(run.previousRecordDay), run.previousRecord > 0 ? run.previousRecord : 0, std::nullopt},
        {shortDayLabel(run.lastRecordDay), run.peak, std::nullopt}};
    chart.caption =
        QStringLiteral("%1 vs %2. After Apple\u2019s commission and refunds.").arg(previous, last);
    presentation.chart = std::move(chart);
    if (!daily.empty()) {
        InsightRecordTrend trend;
        // Unreported days stay in as points without a value, so the 30 days remain evenly spaced
        // and a gap does not read as zero proceeds.
        for (const QString& day : DayMath::days(offsetDay(run.lastRecordDay, -29), run.lastRecordDay)) {
            const auto it = daily.find(day);
            trend.points.append({day, reportedProceeds(it == daily.end() ? nullptr : &it->second)});
        }
        trend.previousBest = run.previousRecord;
        trend.proceeds = true;
        // The comparison chart is dropped only once the trend is known to be usable, so a card
        // whose trend is not well formed still has a chart.
        if (trend.isWellFormed()) {
            presentation.chart.reset();
            presentation.recordTrend = std::move(trend);
        }
    }
    card.presentation = std::move(presentation);
    card.createdAt = now;
    card.recordRun = DayMath::DateSpan{run.start, run.lastRecordDay};
    return card;
}

}  // namespace orv
