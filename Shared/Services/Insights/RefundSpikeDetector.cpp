/*
 * Settled days are gathered into three maps with the same keys, and a seven-day window slides over
 * them, each compared with the 28 days before it. The first window that qualifies opens a spike,
 * and the days that stay elevated are passed over. Spikes that began recently enough become cards,
 * with weekly points added where the card calls for them.
 */
#include "Services/Insights/RefundSpikeDetector.h"

#include <cmath>

#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

struct WindowSums {
    int days = 0;
    double purchases = 0;
    double refunds = 0;
    double refundedSales = 0;
};

// `days` counts the days present in `purchases`, not calendar days, so gaps show up as a lower
// count. The other two maps must hold the same keys, because at() throws on a missing day.
WindowSums sumsOver(const RefundSpikeDetector::DayMap& refunds, const RefundSpikeDetector::DayMap& purchases,
                    const RefundSpikeDetector::DayMap& refundedSales, const QString& from,
                    const QString& through) {
    WindowSums sums;
    for (auto it = purchases.lower_bound(from); it != purchases.end() && it->first <= through; ++it) {
        ++sums.days;
        sums.purchases += it->second;
        sums.refunds += refunds.at(it->first);
        sums.refundedSales += refundedSales.at(it->first);
    }
    return sums;
}

}  // namespace

QList<RefundSpikeDetector::Spike> RefundSpikeDetector::spikes(const DayMap& refunds, const DayMap& purchases,
                                                              const DayMap& refundedSales,
                                                              const QString& from, const QString& through) {
    QList<Spike> found;
    const QStringList days = DayMath::days(from, through);
    for (qsizetype i = 0; i < days.size(); ++i) {
        const QString start = offsetDay(days[i], -6);
        const WindowSums window = sumsOver(refunds, purchases, refundedSales, start, days[i]);
        // One missing day out of seven is tolerated. The purchases check comes before the division
        // and keeps it from dividing by zero. Three refunds on 20 purchases is exactly 15% and is
        // enough.
        if (window.days < 6 || window.refunds < 3 || window.purchases < 10 ||
            window.refunds / window.purchases < 0.15)
            continue;
        const WindowSums baseline =
            sumsOver(refunds, purchases, refundedSales, offsetDay(start, -28), offsetDay(start, -1));
        if (baseline.days < 21) continue;
        // Without baseline purchases the rate is set to 0 and the threefold test is skipped. A
        // baseline with purchases but no refunds passes that test too; one at 6% asks for at least
        // 18%.
        const double baselineRate = baseline.purchases > 0 ? baseline.refunds / baseline.purchases : 0;
        if (baseline.purchases > 0 && !(window.refunds / window.purchases >= 3 * baselineRate)) continue;
        found.append(
            {start, days[i], {window.refunds, window.purchases, window.refundedSales}, baselineRate});
        // Skip the days that stay elevated.
        while (i + 1 < days.size()) {
            const WindowSums next =
                sumsOver(refunds, purchases, refundedSales, offsetDay(days[i + 1], -6), days[i + 1]);
            // Staying elevated is looser than opening a spike: neither the share nor the baseline
            // is looked at again. A run ends when its window has under three refunds or under six
            // days, and until then no second spike can open. The recorded end remains that of the
            // first window.
            if (next.days < 6 || next.refunds < 3) break;
            ++i;
        }
    }
    return found;
}

QList<Insight> RefundSpikeDetector::detect(const InsightReviewInput& input) const {
    DayMap refunds;
    DayMap purchases;
    DayMap refundedSales;
    for (const auto& [day, m] : input.daily) {
        // An unsettled day is left out of all three maps, which keeps their keys identical for
        // sumsOver.
        if (!m.hasReportData || !m.isSettled(QStringLiteral("refunds"))) continue;
        refunds.emplace_hint(refunds.end(), day, m.refunds);
        // Refunds are added back so that the share is taken of all purchases: 17 units and 3
        // refunds make 20 purchases, or 15%.
        purchases.emplace_hint(purchases.end(), day, m.units + m.refunds);
        refundedSales.emplace_hint(refundedSales.end(), day, m.refundedSales);
    }
    if (purchases.empty()) return {};
    const QString cutoff = offsetDay(input.today, -30);
    if (purchases.rbegin()->first < cutoff) return {};
    QList<Insight> found;
    // Searches the whole history, not just the last 30 days. Starting at the cutoff could report
    // the middle of an older run as a new spike; here such a run keeps its true start and is
    // dropped below.
    for (const Spike& spike :
         spikes(refunds, purchases, refundedSales, purchases.begin()->first, purchases.rbegin()->first)) {
        if (spike.start < cutoff) continue;
        Insight card = insight(spike, input.now);
        if (takesThreeWeeks(card)) {
            QList<InsightChart::Point> points;
            for (const int offset : {-14, -7, 0}) {
                const QString first = offsetDay(spike.start, offset);
                const WindowSums week =
                    sumsOver(refunds, purchases, refundedSales, first, offsetDay(first, 6));
                // A spike may rest on six reported days, but a weekly point needs all seven. The
                // first unusable week ends the loop, so fewer than three points may be handed on.
                if (week.days != 7 || !(week.purchases > 0)) break;
                const double rate = week.refunds / week.purchases;
                if (!std::isfinite(rate) || rate < 0) break;
                points.append({shortDayLabel(first), rate, first});
            }
            attachThreeWeeks(card, std::move(points));
        }
        found.append(std::move(card));
    }
    return found;
}

Insight RefundSpikeDetector::insight(const Spike& spike, const QDateTime& now) {
    const Totals& w = spike.window;
    // Spikes from spikes() have at least ten purchases; the guard covers a Spike built elsewhere.
    const double rate = w.purchases > 0 ? w.refunds / w.purchases : 0;
    const QString range = dayRangeWithYear(spike.start, spike.end);
    // A zero rate gets words of its own, so the sentence reads "compared with none at all". It
    // also stands for a baseline without purchases.
    const QString base = spike.baselineRate > 0
                             ? QStringLiteral("about %1%").arg(wholePercentText(spike.baselineRate))
                             : QStringLiteral("none at all");
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::refundsSpiked).rawValue();
    card.severity = Insight::Severity::problem;
    card.day = spike.start;
    card.title = QStringLiteral("Refunds increased");
    card.detail =
        QStringLiteral(
            "%1 of the %2 purchases from %3 were refunded (%4%), compared with %5 in the four weeks before, "
            "for a total of %6. Refund increases usually follow a release, a price change or a subscription "
            "people didn\u2019t expect, so start with what shipped that week.")
            .arg(wholeNumberText(w.refunds), wholeNumberText(w.purchases), range, wholePercentText(rate),
                 base, InsightChart::moneyText(w.refundedSales));
    InsightPresentation presentation;
    presentation.summary = QStringLiteral(
        "A larger share of purchases was refunded. Review recent releases, pricing and how subscriptions are "
        "presented.");
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Refunds as a share of purchases");
    chart.unit = InsightChart::Unit::percent;
    chart.points = {{InsightPresentation::rangeLabel(offsetDay(spike.start, -28), offsetDay(spike.start, -1)),
                     spike.baselineRate, std::nullopt},
                    {InsightPresentation::rangeLabel(spike.start, spike.end), rate, std::nullopt}};
    chart.caption = range + QStringLiteral(".");
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = now;
    return card;
}

}  // namespace orv
