#pragma once
// What the comparison view shows of a frozen comparison: each set's day range and length, and one
// card per headline metric (all thirteen, in MetricKey order) with the two figures, the change between
// them and its badge, and a small series of the metric across both sets. The figures are each set's
// totals (rates recomputed from the totals), never rescaled by the sets' lengths. Built once per
// comparison, not per paint.
//
// Pure values; any thread.
#include <QList>
#include <QString>
#include <optional>

#include "Catalog/MetricKey.h"
#include "Catalog/MetricKind.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Services/Aggregation/MetricsAggregator.h"
#include "app/Models/Charts/GraphGranularity.h"
#include "app/Models/Dashboard/ComparisonSnapshot.h"

namespace orv {

// How a change reads: good news (green), bad news (red) or neither (grey).
enum class ChangeTone { good, bad, neutral };

struct ComparisonCard {
    MetricKey key;
    QString title;
    MetricKind kind;
    std::optional<MetricsAggregator::Change> change;
    // The two figures "1,200 → 1,500", or "—" without a change.
    QString valuesText;
    // "▲ +25%", "▼ -3%", "+0.00pp", or "—" without a change.
    QString badgeText;
    ChangeTone badgeTone = ChangeTone::neutral;
    QList<ComparisonSnapshot::SeriesPoint> series;
    // "Expand <title> into a new tab".
    QString expandHelp() const;
};

class ComparisonCards {
public:
    ComparisonCards() = delete;

    static QList<ComparisonCard> make(const ComparisonSnapshot& snapshot, const DailyMetricsByDay& daily,
                                      const QString& currency);
    // Week buckets, month buckets for a monthly comparison, year buckets for a yearly one.
    static GraphGranularity granularity(TimelineMode mode);
    // "1 day", "12 days", "9 days so far" (calendar days from start through end).
    static QString lengthText(const SpanAggregate& set);
    // The note under the cards: what the figures are, then which sets are partial.
    static QString note(const ComparisonSnapshot& snapshot);
};

}  // namespace orv
