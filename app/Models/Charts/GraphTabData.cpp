/*
 * Holds the daily metrics and events behind one graph tab and turns them into chart points for a
 * column. The value span is worked out again whenever the daily data is replaced, and signals go
 * out after the new state is in place. For a chart, the range is split into buckets, each bucket
 * is aggregated, and the column reads its value from each aggregate. Daily ratings per thousand
 * take a separate, smoothed path.
 */
#include "app/Models/Charts/GraphTabData.h"

#include "Services/Aggregation/MetricsAggregator.h"
#include "platform/ValueFormatting.h"

namespace orv {

GraphTabData::GraphTabData(QString appID, GraphableColumn column, QString fallbackStart, QString fallbackEnd,
                           DailyMetricsByDay daily, QList<AppEvent> events, QObject* parent)
    : QObject(parent),
      m_appID(std::move(appID)),
      m_column(column),
      m_fallbackStart(std::move(fallbackStart)),
      m_fallbackEnd(std::move(fallbackEnd)),
      m_daily(std::move(daily)),
      m_events(std::move(events)) {
    // Reads the members, not the parameters, which have already been moved from.
    const DayMath::DateSpan span = valueSpan(m_daily, m_column, m_fallbackStart, m_fallbackEnd);
    m_dataStart = span.start;
    m_dataEnd = span.end;
}

void GraphTabData::apply(DailyMetricsByDay daily) {
    // The span must be taken before daily is moved into the member. Span, revision and data are
    // all set before the signal, so a directly connected slot sees them in step.
    const DayMath::DateSpan span = valueSpan(daily, m_column, m_fallbackStart, m_fallbackEnd);
    m_dataStart = span.start;
    m_dataEnd = span.end;
    ++m_revision;
    m_daily = std::move(daily);
    Q_EMIT dailyChanged();
}

void GraphTabData::reloadEvents(const std::optional<QList<AppEvent>>& stored) {
    // No stored list counts as an empty one, so it clears events held so far. An equal list
    // returns early and sends no signal, unlike apply(), which signals each time.
    const QList<AppEvent> events = stored.value_or(QList<AppEvent>());
    if (events == m_events) return;
    m_events = events;
    Q_EMIT eventsChanged();
}

// Narrows the stored days to the first and last day on which the column has a value; days without
// one in between stay inside. With entries from 05-01 to 05-10 and values only on 05-03 and 05-08,
// the result is 05-03 to 05-08. With no value at all, the full span is returned.
DayMath::DateSpan GraphTabData::valueSpan(const DailyMetricsByDay& daily, const GraphableColumn& column,
                                          const QString& fallbackStart, const QString& fallbackEnd) {
    const QString first = daily.empty() ? fallbackStart : daily.begin()->first;
    const QString last = daily.empty() ? fallbackEnd : daily.rbegin()->first;
    if (DayMath::dayNumber(last) < DayMath::dayNumber(first)) return {first, last};
    const QStringList days = DayMath::days(first, last);
    // Built once and passed to every one-day aggregate below, rather than once per day.
    const auto counts = MetricsAggregator::ratingCountSeries(daily);
    const auto hasValue = [&](const QString& day) {
        return column.value(MetricsAggregator::aggregate(daily, day, day, std::nullopt, counts)).has_value();
    };
    const auto front = std::find_if(days.begin(), days.end(), hasValue);
    if (front == days.end()) return {first, last};
    // Cannot miss, because the forward search has already found a day; that makes the dereference
    // below valid.
    const auto back = std::find_if(days.rbegin(), days.rend(), hasValue);
    return {*front, *back};
}

namespace {

ComparisonSnapshot::SeriesPoint pointOf(int index, const GraphGranularity::Bucket& bucket,
                                        std::optional<double> value) {
    ComparisonSnapshot::SeriesPoint point;
    point.index = index;
    point.label = bucket.label;
    point.axisLabel = bucket.axisLabel;
    point.range = dayRangeLabel(bucket.start, bucket.end, std::nullopt);
    point.start = bucket.start;
    point.end = bucket.end;
    point.value = value;
    return point;
}

}  // namespace

// The aggregates do not depend on a column, so one result can feed series() for several columns.
// The rating counts come from all the daily data, not just the days from start to end.
QList<GraphTabData::BucketAggregate> GraphTabData::bucketAggregates(const DailyMetricsByDay& daily,
                                                                    GraphGranularity granularity,
                                                                    const QString& start,
                                                                    const QString& end) {
    const auto counts = MetricsAggregator::ratingCountSeries(daily);
    QList<BucketAggregate> out;
    for (const GraphGranularity::Bucket& bucket : granularity.buckets(start, end))
        out.append(
            {bucket, MetricsAggregator::aggregate(daily, bucket.start, bucket.end, std::nullopt, counts)});
    return out;
}

QList<ComparisonSnapshot::SeriesPoint> GraphTabData::series(const QList<BucketAggregate>& buckets,
                                                            const GraphableColumn& column) {
    QList<ComparisonSnapshot::SeriesPoint> points;
    points.reserve(buckets.size());
    // A bucket without a value still gets a point with an empty value, so a point's index stays
    // equal to its bucket's position.
    for (qsizetype i = 0; i < buckets.size(); ++i)
        points.append(pointOf(int(i), buckets[i].bucket, column.value(buckets[i].aggregate)));
    return points;
}

QList<ComparisonSnapshot::SeriesPoint> GraphTabData::totalSeries(const DailyMetricsByDay& daily,
                                                                 const GraphableColumn& column,
                                                                 GraphGranularity granularity,
                                                                 const QString& start, const QString& end) {
    // Only day buckets of this one column are smoothed; its week, month and year buckets use the
    // ordinary aggregates, like the other columns.
    if (granularity != GraphGranularity::day ||
        column.columnCase() != GraphableColumn::Case::ratingsPerThousand)
        return series(bucketAggregates(daily, granularity, start, end), column);
    const auto counts = MetricsAggregator::ratingCountSeries(daily);
    const QList<GraphGranularity::Bucket> buckets = granularity.buckets(start, end);
    QList<ComparisonSnapshot::SeriesPoint> points;
    for (qsizetype i = 0; i < buckets.size(); ++i)
        points.append(
            pointOf(int(i), buckets[i],
                    MetricsAggregator::smoothedRatingsPerThousand(daily, buckets[i].start, counts)));
    return points;
}

// No named app means that every app is concerned.
bool GraphTabData::concernsApp(const std::optional<QString>& named, const QString& appID) {
    return !named || *named == appID;
}

}  // namespace orv
