/*
 * Walks a fixed table of cadences and builds an offer card for each one that passes three checks:
 * no generation recorded in the file, no report of that kind among its insights, and a covered
 * period in the daily metrics. It only reads its arguments and returns the new cards.
 */
#include "Services/Insights/ReportOfferInsights.h"

#include <algorithm>

#include "Catalog/ReportCadence.h"

namespace orv {

QList<Insight> reportOfferInsights(const QString& today, const QDateTime& now, const DailyMetricsByDay& daily,
                                   const InsightsFile& file) {
    struct Offer {
        ReportCadence cadence;
        Insight::Kind reportKind;
        const char* periodWord;
    };
    // The order of the rows is the order of the returned cards.
    const Offer offers[] = {
        {ReportCadence::weekly, Insight::Kind::weeklyReport, "week"},
        {ReportCadence::monthly, Insight::Kind::monthlyReport, "month"},
        {ReportCadence::annual, Insight::Kind::annualReport, "year"},
    };
    QList<Insight> insights;
    for (const Offer& offer : offers) {
        const QString cadence = offer.cadence.rawValue();
        if (file.reportGeneratedAt.contains(cadence)) continue;
        // A stored report card rules the offer out even when reportGeneratedAt has no entry for
        // the cadence.
        if (std::any_of(file.insights.begin(), file.insights.end(),
                        [&](const Insight& insight) { return insight.kind() == offer.reportKind; }))
            continue;
        if (!DailyMetrics::latestCoveredPeriod(offer.cadence, today, daily)) continue;
        Insight card;
        card.rawKind = QStringLiteral("reportOffer");
        card.severity = Insight::Severity::info;
        card.day = today;
        // The cadence's raw value is both the key looked up in reportGeneratedAt and the subject.
        card.subject = cadence;
        card.title = QStringLiteral("Your first ") + cadence + QStringLiteral(" report");
        card.detail = QStringLiteral("See how your app performed over the last complete ") +
                      QString::fromLatin1(offer.periodWord) +
                      QStringLiteral(", with a summary of the trends in your data.");
        card.createdAt = now;
        insights.append(card);
    }
    return insights;
}

}  // namespace orv
