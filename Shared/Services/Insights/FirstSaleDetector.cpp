/*
 * Scans the days in order for the first settled one with money coming in and celebrates it if it
 * is recent. Since the scan stops at that first day, an old first sale gives no card and later
 * sales do not replace it.
 */
#include "Services/Insights/FirstSaleDetector.h"

#include <cmath>

#include "Services/Insights/DetectorText.h"

namespace orv {

std::optional<std::pair<QString, double>> FirstSaleDetector::firstSale(const DailyMetricsByDay& daily) {
    for (const auto& [day, m] : daily) {
        if (!m.hasReportData || !m.isSettled(QStringLiteral("sales"))) continue;
        const bool sold = std::isfinite(m.sales);
        const bool refunded = std::isfinite(m.refundedSales);
        if (!sold && !refunded) continue;
        // Refunded sales are added back, so a sale refunded the same day still counts: sales of 0
        // with refundedSales of 4.99 give 4.99.
        const double amount = (sold ? m.sales : 0) + (refunded ? m.refundedSales : 0);
        if (amount > 0) return std::make_pair(day, amount);
    }
    return std::nullopt;
}

QList<Insight> FirstSaleDetector::detect(const InsightReviewInput& input) const {
    if (!input.hasCompleteSalesHistory) return {};
    const auto sale = firstSale(input.daily);
    // Both ends are inclusive: a sale exactly 30 days ago or today still gets its card.
    if (!sale || sale->first < offsetDay(input.today, -30) || sale->first > input.today) return {};
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::firstSale).rawValue();
    card.severity = Insight::Severity::celebration;
    card.day = sale->first;
    card.title = QStringLiteral("You made your first sale!");
    card.detail = QStringLiteral("%1 recorded %2 in sales. Congratulations!")
                      .arg(input.appName, InsightChart::moneyText(sale->second));
    card.createdAt = input.now;
    return {card};
}

}  // namespace orv
