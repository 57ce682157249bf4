/*
 * Turns a frozen comparison and the app's daily metrics into display values. make() computes the
 * figures of a card from the snapshot's two aggregates but its chart series from the daily
 * metrics, so the two come from different sources. The texts and the grain are worked out from the
 * arguments alone, with no state kept between calls.
 */
#include "app/Models/Dashboard/ComparisonCards.h"

#include "app/Models/Charts/GraphTabData.h"
#include "app/Models/Common/GraphableColumn.h"
#include "app/Models/Dashboard/HighlightCardPresentation.h"
#include "platform/DayMath.h"

namespace orv {

QString ComparisonCard::expandHelp() const {
    return QStringLiteral("Expand ") + title + QStringLiteral(" into a new tab");
}

// Daily and by-event comparisons also fall to weeks, unlike DashboardModel::granularity, which
// gives a daily timeline day buckets.
GraphGranularity ComparisonCards::granularity(TimelineMode mode) {
    if (mode == TimelineMode::yearly) return GraphGranularity::year;
    if (mode == TimelineMode::monthly) return GraphGranularity::month;
    return GraphGranularity::week;
}

QString ComparisonCards::lengthText(const SpanAggregate& set) {
    // Both end days count, hence the 1 added: March 1 to March 12 is a difference of 11 and reads
    // "12 days".
    const qint64 days = DayMath::dayNumber(set.end) - DayMath::dayNumber(set.start) + 1;
    QString text = days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
    if (set.partial) text += QStringLiteral(" so far");
    return text;
}

QString ComparisonCards::note(const ComparisonSnapshot& snapshot) {
    QString text = QStringLiteral(
        "\u0394 = later set vs earlier set. Counts and sales are each set\u2019s totals, and rates are "
        "recomputed from those totals.");
    QStringList partial;
    if (snapshot.before.partial) partial.append(QStringLiteral("earlier set includes an open/partial span"));
    if (snapshot.after.partial) partial.append(QStringLiteral("later set includes an open/partial span"));
    if (!partial.isEmpty()) text += QStringLiteral(" Note: ") + partial.join(QStringLiteral(", ")) + u'.';
    return text;
}

QList<ComparisonCard> ComparisonCards::make(const ComparisonSnapshot& snapshot,
                                            const DailyMetricsByDay& daily, const QString& currency) {
    const GraphGranularity grain = granularity(snapshot.mode);
    // Made once and shared by the cards. The range runs from the earlier set's start to the later
    // set's end, so days lying between the two sets are bucketed too.
    const auto buckets =
        GraphTabData::bucketAggregates(daily, grain, snapshot.before.start, snapshot.after.end);
    const bool bothHaveData = snapshot.before.daysWithData > 0 && snapshot.after.daysWithData > 0;
    QList<ComparisonCard> cards;
    for (const MetricKey key : MetricKey::allCases()) {
        const GraphableColumn column(key);
        ComparisonCard card;
        card.key = key;
        card.title = key.title();
        card.kind = column.valueKind();
        const auto before = GraphableColumn::headlineFigure(key, snapshot.before.metrics);
        const auto after = GraphableColumn::headlineFigure(key, snapshot.after.metrics);
        // Without data in both sets, or without a figure on either side, the change stays empty
        // and both texts show a dash; the series is still filled.
        if (bothHaveData && before && after)
            card.change = MetricsAggregator::changeText(card.kind, currency, *before, *after);
        card.valuesText = card.change ? card.change->values : QStringLiteral("\u2014");
        card.badgeText = QStringLiteral("\u2014");
        if (card.change) {
            // The arrow follows the direction and the tone follows the meaning: where lower is
            // better, a rise shows an up arrow in the bad tone.
            const bool better = higherIsBetter(column);
            switch (card.change->direction) {
                case MetricsAggregator::ChangeDirection::up:
                    card.badgeText = QStringLiteral("\u25B2 ") + card.change->delta;
                    card.badgeTone = better ? ChangeTone::good : ChangeTone::bad;
                    break;
                case MetricsAggregator::ChangeDirection::down:
                    card.badgeText = QStringLiteral("\u25BC ") + card.change->delta;
                    card.badgeTone = better ? ChangeTone::bad : ChangeTone::good;
                    break;
                case MetricsAggregator::ChangeDirection::unchanged:
                    card.badgeText = card.change->delta;
                    // The tone keeps its neutral default.
                    break;
            }
        }
        card.series = GraphTabData::series(buckets, column);
        cards.append(card);
    }
    return cards;
}

}  // namespace orv
