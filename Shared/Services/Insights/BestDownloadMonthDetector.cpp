/*
 * Sums a daily value over calendar months and reports the months that beat the best earlier one by
 * a margin. monthlyRecords is the shared scan and carries the running best, the length of the
 * unbroken stretch and the lifetime flag from month to month. detect runs it on total downloads
 * when that history is complete, then adds first-time records from firstTimeRecords, which works
 * on data merged with sales reports. insight words the card from the flags and the basis set on
 * the record.
 */
#include "Services/Insights/BestDownloadMonthDetector.h"

#include <QSet>
#include <cmath>

#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

// The same key asks whether a day is settled and whether sales reports supplied it, so both
// questions must keep using one spelling.
const QString kMonthFirstTimeKey = QStringLiteral("firstTimeDownloads");

// Returning nothing marks the day as unreported, which makes its whole month incomplete in the
// scan.
std::optional<double> firstTimeDownloadsOf(const DailyMetrics* day) {
    if (!day || !day->hasReportData || !day->isSettled(kMonthFirstTimeKey)) return std::nullopt;
    if (!std::isfinite(day->firstTimeDownloads)) return std::nullopt;
    return day->firstTimeDownloads;
}

}  // namespace

// A month needs three complete months right before it, so the fourth month of a stretch is the
// earliest possible record. With a best of 1000 it must reach 1050, or 1100 when sales reports
// supplied one of its days and salesReportMargin is 0.05.
QList<BestDownloadMonthDetector::Record> BestDownloadMonthDetector::monthlyRecords(
    const DailyMetricsByDay& daily, const QString& before, const BestDownloadDayDetector::DayValue& value,
    const std::optional<QString>& metric, double minimum, double salesReportMargin) {
    static const int requiredMonths = 3;
    static const double baseMargin = 0.05;
    QList<Record> records;
    const auto end = daily.lower_bound(before);
    if (daily.begin() == end) return records;
    const QString firstDay = daily.begin()->first;
    // A text comparison: a history that begins on or before 2024-01-01 is never called lifetime,
    // while one that begins on 2024-01-02 can be.
    bool lifetime = firstDay > QLatin1String("2024-01-01");
    // Keeps the year and month of the first day, so 2024-03-17 becomes 2024-03-01.
    QString month = firstDay.left(8) + QStringLiteral("01");
    int count = 0;
    std::optional<double> best;
    QString bestMonth;
    std::optional<QString> stretchStart;
    // Ten thousand years of months at most; an unreadable day gives an empty month and ends the scan.
    for (int guard = 0; guard < 120000; ++guard) {
        const QString lastDay = DayMath::lastDayOfMonth(month);
        // A month counts only once its last day is before `before`: on 31 March, March is still
        // left out, and on 1 April it is in.
        if (lastDay.isEmpty() || !(lastDay < before)) break;
        // The first month is summed from the first known day, so a history starting on the 17th
        // can still count that month as complete.
        const QString from = std::max(month, firstDay);
        double total = 0;
        bool complete = true;
        for (qint64 d = DayMath::dayNumber(from), last = DayMath::dayNumber(lastDay); d <= last; ++d) {
            const auto it = daily.find(DayMath::dayString(d));
            const auto v = value(it == daily.end() ? nullptr : &it->second);
            if (!v) {
                complete = false;
                break;
            }
            total += *v;
        }
        // One unreported day breaks the stretch and rules out lifetime for the rest of the scan.
        // The best total is kept, so later months must still beat the months before the gap.
        if (!complete) {
            count = 0;
            lifetime = false;
            stretchStart.reset();
        } else {
            if (!stretchStart) stretchStart = month;
            const double margin =
                metric && hasSalesReportDay(daily, from, lastDay, *metric) ? salesReportMargin : 0;
            // Compared before the best is updated, or a month would be measured against itself.
            // The absolute value keeps the margin positive when the best is negative, as it can be
            // for a value other than downloads.
            if (best && count >= requiredMonths && total > 0 && total >= minimum && total > *best &&
                total - *best >= std::abs(*best) * (baseMargin + margin))
                records.append(Record{month, total, *best, bestMonth, *stretchStart, lifetime,
                                      DownloadBasis::total, false});
            // The best rises even when the margin was missed: after 1000, a month of 1030 is no
            // record, yet the next one then needs 1081.5.
            if (!best || total >= *best) {
                best = total;
                bestMonth = month;
            }
            ++count;
        }
        month = DayMath::addingMonths(1, month);
        if (month.isEmpty()) break;
    }
    return records;
}

// The totals scan takes only a complete download history, while this one also accepts complete
// sales reports, which is why it counts first-time downloads alone.
QList<BestDownloadMonthDetector::Record> BestDownloadMonthDetector::firstTimeRecords(
    const InsightReviewInput& input) {
    const InsightReviewInput& merged = input.withSalesReports();
    if (!merged.hasCompleteDownloadHistory && !input.salesReportsComplete) return {};
    QList<Record> records;
    for (Record record :
         monthlyRecords(merged.daily, input.today, &firstTimeDownloadsOf, kMonthFirstTimeKey, 0, 0.05)) {
        // Keeps a record only if sales reports supplied a day somewhere between the start of its
        // stretch and its own month.
        if (!hasSalesReportDay(merged.daily, record.historyBegins, DayMath::lastDayOfMonth(record.month),
                               kMonthFirstTimeKey))
            continue;
        // The scan marks its records as total downloads, so the basis has to be corrected here or
        // the card would claim redownloads.
        record.basis = DownloadBasis::firstTime;
        // Without the complete download history the card may not say "ever", whatever the scan
        // concluded.
        if (!merged.hasCompleteDownloadHistory) {
            record.isLifetime = false;
            record.withinPastYear = true;
        }
        records.append(record);
    }
    return records;
}

QList<Insight> BestDownloadMonthDetector::detect(const InsightReviewInput& input) const {
    // Measured from the month's last day: on 2 March 2025 the cutoff is 31 January, so a January
    // record is told for the last time that day.
    const QString cutoff = offsetDay(input.today, -30);
    QList<Insight> insights;
    QSet<QString> ids;
    if (input.hasCompleteDownloadHistory)
        for (const Record& record : monthlyRecords(
                 input.daily, input.today, &BestDownloadDayDetector::totalDownloads, std::nullopt, 0, 0))
            if (DayMath::lastDayOfMonth(record.month) >= cutoff) {
                insights.append(insight(record, input.now));
                ids.insert(insights.last().id());
            }
    for (const Record& record : firstTimeRecords(input)) {
        if (DayMath::lastDayOfMonth(record.month) < cutoff) continue;
        Insight card = insight(record, input.now);
        // Total records go in first, so a first-time card with the same id gives way to them.
        if (!ids.contains(card.id())) insights.append(std::move(card));
    }
    return insights;
}

Insight BestDownloadMonthDetector::insight(const Record& record, const QDateTime& now) {
    const bool total = record.basis == DownloadBasis::total;
    const QString unit = total ? QStringLiteral("downloads") : QStringLiteral("first-time downloads");
    const QString month = monthYearLabel(record.month);
    const QString previousMonth = monthYearLabel(record.previousBestMonth);
    const QString historyBegins = monthYearLabel(record.historyBegins);

    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::bestDownloadMonth).rawValue();
    card.severity = Insight::Severity::celebration;
    card.day = DayMath::lastDayOfMonth(record.month);
    card.createdAt = now;
    // Lifetime is tested first and wins over withinPastYear.
    card.title = record.isLifetime       ? QStringLiteral("Your best month ever!")
                 : record.withinPastYear ? QStringLiteral("Your best month in the past year")
                                         : QStringLiteral("Your best month on record");
    // All seven values go into one arg call, which fills the places in a single pass, so a percent
    // sign inside a value is not taken for a place. Empty strings make %4 and %7 vanish.
    card.detail = QStringLiteral("You got %1 %2 in %3%4. Your previous best was %5, in %6.%7")
                      .arg(wholeNumberText(record.total), unit, month,
                           total ? QStringLiteral(", including redownloads") : QString(),
                           wholeNumberText(record.previousBest), previousMonth,
                           record.isLifetime
                               ? QString()
                               : QStringLiteral(" This compares every month since %1.").arg(historyBegins));
    InsightPresentation presentation;
    presentation.summary =
        record.isLifetime
            ? QStringLiteral(
                  "A new high worth celebrating! You got more %1 in %2 than in any month before it.")
                  .arg(unit, month)
            : QStringLiteral(
                  "A new high worth celebrating! You got more %1 in %2 than in any month since %3.")
                  .arg(unit, month, historyBegins);
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.unit = InsightChart::Unit::count;
    chart.title = (total ? QStringLiteral("Total downloads") : QStringLiteral("First-time downloads")) +
                  QStringLiteral(" in a month");
    chart.points = {{previousMonth, record.previousBest, std::nullopt}, {month, record.total, std::nullopt}};
    chart.caption = previousMonth + QStringLiteral(" vs ") + month + QLatin1Char('.') +
                    (total ? QStringLiteral(" Includes redownloads.") : QString());
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    return card;
}

}  // namespace orv
