#pragma once
// The data behind one graph tab: the app's daily metrics and timeline events, the column shown, and
// the first and last day on which that column has a value (the span the range presets count from).
// The tab turns it into a series of buckets (totalSeries) and keeps it current: new metrics replace
// `daily` (apply, which always raises `revision`, so a breakdown loaded from older metrics no longer
// matches), and a change of the app's events re-reads them (reloadEvents, which announces only a
// real change).
//
// Main thread (a QObject whose signals fire synchronously from apply and reloadEvents). The static
// helpers are pure and run anywhere.
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "Model/Metrics/AppEvent.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Services/Aggregation/MetricsAggregator.h"
#include "app/Models/Charts/GraphGranularity.h"
#include "app/Models/Common/GraphableColumn.h"
#include "app/Models/Dashboard/ComparisonSnapshot.h"
#include "platform/DayMath.h"

namespace orv {

class GraphTabData : public QObject {
    Q_OBJECT
public:
    GraphTabData(QString appID, GraphableColumn column, QString fallbackStart, QString fallbackEnd,
                 DailyMetricsByDay daily, QList<AppEvent> events, QObject* parent = nullptr);

    const QString& appID() const { return m_appID; }
    const GraphableColumn& column() const { return m_column; }
    const QString& fallbackStart() const { return m_fallbackStart; }
    const QString& fallbackEnd() const { return m_fallbackEnd; }
    const DailyMetricsByDay& daily() const { return m_daily; }
    const QList<AppEvent>& events() const { return m_events; }
    const QString& dataStart() const { return m_dataStart; }
    const QString& dataEnd() const { return m_dataEnd; }
    int revision() const { return m_revision; }

    // New daily metrics: the value span is worked out again, the revision rises (also for an equal
    // map), then dailyChanged fires.
    void apply(DailyMetricsByDay daily);
    // The app's events as stored now; nothing when the app is no longer tracked (the list empties).
    // eventsChanged fires only when the list differs.
    void reloadEvents(const std::optional<QList<AppEvent>>& stored);

    // The first and last day within the map's days on which the column has a value: the map's
    // smallest and largest day cut inward past days without one; the fallbacks for an empty map; the
    // map's extent when no day has a value.
    static DayMath::DateSpan valueSpan(const DailyMetricsByDay& daily, const GraphableColumn& column,
                                       const QString& fallbackStart, const QString& fallbackEnd);
    // One point per bucket of start...end; a bucket whose days give no value keeps its point with no
    // value. Day buckets of the ratings-per-thousand column show the week's smoothed figure.
    static QList<ComparisonSnapshot::SeriesPoint> totalSeries(const DailyMetricsByDay& daily,
                                                              const GraphableColumn& column,
                                                              GraphGranularity granularity,
                                                              const QString& start, const QString& end);
    // One aggregate per bucket of start...end, for reading several columns over the same buckets.
    struct BucketAggregate {
        GraphGranularity::Bucket bucket;
        MetricsAggregator::Aggregate aggregate;
    };
    static QList<BucketAggregate> bucketAggregates(const DailyMetricsByDay& daily,
                                                   GraphGranularity granularity, const QString& start,
                                                   const QString& end);
    // The column's points over those buckets.
    static QList<ComparisonSnapshot::SeriesPoint> series(const QList<BucketAggregate>& buckets,
                                                         const GraphableColumn& column);
    // False only when a change names another app (none: every app's).
    static bool concernsApp(const std::optional<QString>& named, const QString& appID);

Q_SIGNALS:
    void dailyChanged();
    void eventsChanged();

private:
    QString m_appID;
    GraphableColumn m_column;
    QString m_fallbackStart;
    QString m_fallbackEnd;
    DailyMetricsByDay m_daily;
    QList<AppEvent> m_events;
    QString m_dataStart;
    QString m_dataEnd;
    int m_revision = 0;
};

}  // namespace orv
