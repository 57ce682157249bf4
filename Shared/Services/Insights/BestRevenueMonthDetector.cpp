/*
 * Finds record months for proceeds by running the shared month scan with its own daily value,
 * minimum and margin, then words a card for each recent one. Everything about stretches, ties and
 * lifetime is decided in that scan, so a change there alters these cards too.
 */
#include "Services/Insights/BestRevenueMonthDetector.h"

#include "Services/Insights/BestRevenueDayDetector.h"
#include "Services/Insights/DetectorText.h"

namespace orv {

// Passing the call on keeps one definition of a reported day for both revenue detectors.
std::optional<double> BestRevenueMonthDetector::reportedProceeds(const DailyMetrics* day) {
    return BestRevenueDayDetector::reportedProceeds(day);
}

QList<Insight> BestRevenueMonthDetector::detect(const InsightReviewInput& input) const {
    // A complete sales history is required before any month is compared.
    if (!input.hasCompleteSalesHistory) return {};
    const QString cutoff = offsetDay(input.today, -30);
    QList<Insight> found;
    // A month must earn at least 30 and beat the best by 5 %, or by 10 % when sales reports
    // supplied proceeds for one of its days: over 400 that means 420 or 440. Over a best of 20,
    // the minimum of 30 decides.
    for (const auto& record : BestDownloadMonthDetector::monthlyRecords(
             input.daily, input.today, reportedProceeds, QStringLiteral("proceeds"), 30, 0.05))
        if (DayMath::lastDayOfMonth(record.month) >= cutoff) found.append(insight(record, input.now));
    return found;
}

Insight BestRevenueMonthDetector::insight(const BestDownloadMonthDetector::Record& record,
                                          const QDateTime& now) {
    const QString month = monthYearLabel(record.month);
    const QString previous = monthYearLabel(record.previousBestMonth);
    const QString since = monthYearLabel(record.historyBegins);
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::bestRevenueMonth).rawValue();
    card.severity = Insight::Severity::celebration;
    // Dated on the month's last day, the same day the 30-day limit in detect is measured from.
    card.day = DayMath::lastDayOfMonth(record.month);
    card.title = record.isLifetime ? QStringLiteral("Your best revenue month ever!")
                                   : QStringLiteral("Your best revenue month on record");
    card.detail = QStringLiteral(
                      "You earned %1 in proceeds in %2, after Apple\u2019s commission and refunds. Your "
                      "previous best was %3, in %4.")
                      .arg(InsightChart::moneyText(record.total), month,
                           InsightChart::moneyText(record.previousBest), previous);
    InsightPresentation presentation;
    // Without the lifetime flag, both the detail and the summary name the month where the unbroken
    // stretch began, so the claim reaches no further back than that.
    if (record.isLifetime) {
        presentation.summary =
            QStringLiteral("A new high worth celebrating! You earned more in %1 than in any month before it.")
                .arg(month);
    } else {
        card.detail += QStringLiteral(" This compares every month since %1.").arg(since);
        presentation.summary =
            QStringLiteral("A new high worth celebrating! You earned more in %1 than in any month since %2.")
                .arg(month, since);
    }
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Proceeds in a month");
    chart.unit = InsightChart::Unit::money;
    // A month with more refunds than sales can have negative proceeds. Its bar is drawn at zero,
    // while the detail text gives the real amount.
    chart.points = {{previous, record.previousBest > 0 ? record.previousBest : 0, std::nullopt},
                    {month, record.total, std::nullopt}};
    chart.caption =
        QStringLiteral("%1 vs %2. After Apple\u2019s commission and refunds.").arg(previous, month);
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = now;
    return card;
}

}  // namespace orv
