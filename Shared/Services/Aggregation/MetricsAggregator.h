#pragma once
// Turns an app's day map (day text "yyyy-MM-dd" -> DailyMetrics, as the data store combines it from
// the app's files) into the numbers of periods: one period's metrics, the rating window, the change
// texts between two periods, and the rows of the dashboard's timeline by day, week, month, year and
// event. The timeline, highlight cards, charts, the MCP server's tools and the agent's AI reports all
// count periods here, so every program shows the same figure for the same days.
//
// Rules shared by everything here: a period is an inclusive pair of day texts (its days as
// DayMath::days lists them); counts are summed over the days with report data; a ratio is taken of
// the period's sums, never averaged over days; snapshot-like values (subscriptions, rating count,
// active users) come from the latest day that has them. Day texts compare as text in date order.
//
// Pure functions on values: no state beyond two constant tables built once (thread-safe), safe on any
// thread, never throw.
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "Catalog/MetricKey.h"
#include "Catalog/MetricKind.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Services/Aggregation/PeriodMetrics.h"
#include "Services/Aggregation/SpanAggregate.h"

namespace orv {

struct AppEvent;
struct PeriodRow;

class MetricsAggregator {
public:
    MetricsAggregator() = delete;

    // The day maps taken here (DailyMetricsByDay) hold days that only carry a rating count too, with
    // hasReportData false.

    // One period's result.
    struct Aggregate {
        // Days of the period, with or without data.
        int numDays = 0;
        // Days whose entry exists and has report data.
        int daysWithData = 0;
        PeriodMetrics metrics;
        // Daily column key -> on how many days with report data that column's analytics report was
        // still pending (and the sales reports did not stand in for it).
        QMap<QString, int> unreportedDays;

        bool operator==(const Aggregate&) const = default;
    };

    struct RatingCountEntry {
        QString day;
        double count = 0;

        bool operator==(const RatingCountEntry&) const = default;
    };
    // Sorted by day ascending. Callers that aggregate many periods of one map build it once.
    using RatingCountSeries = QList<RatingCountEntry>;

    // The rating count at the end of a window, the last count before the window, and the first-time
    // downloads from the day after the baseline through the day of the latest count.
    struct RatingWindow {
        std::optional<double> latest;
        std::optional<double> baseline;
        std::optional<double> downloads;

        bool operator==(const RatingWindow&) const = default;
    };

    // Stored as 0, 1, 2.
    enum class ChangeDirection { up, down, unchanged };

    struct Change {
        // unchanged also for a value that is no number.
        ChangeDirection direction = ChangeDirection::unchanged;
        // "+1.25pp", "+25%", "new".
        QString delta;
        // "4.00% → 5.25%".
        QString values;

        bool operator==(const Change&) const = default;
    };

    // ---- periods ----

    // The metrics of the days `from` through `through`. `latestThrough` stretches the days searched
    // for the latest rating count and active users past the end (a month row reaching to its month's
    // end); `ratingCounts`, when given, must be ratingCountSeries(daily).
    static Aggregate aggregate(const DailyMetricsByDay& daily, const QString& from, const QString& through,
                               const std::optional<QString>& latestThrough = std::nullopt,
                               const std::optional<RatingCountSeries>& ratingCounts = std::nullopt);

    // Every entry with a rating count, by day ascending; report data is not consulted.
    static RatingCountSeries ratingCountSeries(const DailyMetricsByDay& daily);
    // The last entry of the series dated before `before`.
    static std::optional<RatingCountEntry> ratingBaseline(const QString& before, const RatingCountSeries& in);
    // The rating window of `days` (ascending, starting at `start`); without a series the baseline is
    // looked up in the map.
    static RatingWindow ratingWindow(const DailyMetricsByDay& daily, const QString& start,
                                     const QStringList& days,
                                     const std::optional<RatingCountSeries>& ratingCounts = std::nullopt);

    // Whether a headline metric has a figure over `numDays` days with data: true when one of its
    // columns was reported on at least one of them, and always for a metric computed from others.
    static bool isReported(MetricKey key, const QMap<QString, int>& unreportedDays, int numDays);
    // The daily columns behind each headline metric that has its own columns.
    static const QHash<MetricKey, QStringList>& reportedColumnsByMetric();

    // ---- change texts and rating helpers ----

    // How a metric changed from one period to the next, written for its display kind; `currency` is
    // the app's currency code, used for money only.
    static Change changeText(MetricKind kind, const QString& currency, double from, double to);
    // New ratings per thousand first-time downloads over the week ending on `endingOn`; absent when
    // the week has no report data, no earlier rating count, or no first-time download.
    static std::optional<double> smoothedRatingsPerThousand(
        const DailyMetricsByDay& daily, const QString& endingOn,
        const std::optional<RatingCountSeries>& ratingCounts = std::nullopt);
    // The rating count of the latest day that has one.
    static std::optional<double> latestRatingCount(const DailyMetricsByDay& daily);
    // The latest day with report data; the map's latest day when none has it; absent for an empty map.
    static std::optional<QString> lastReportedDay(const DailyMetricsByDay& daily);
    // Whether some day carries a value from an analytics integration (engagement duration alone
    // does not count).
    static bool hasAnyIntegrationMetrics(const DailyMetricsByDay& daily);

    // ---- timeline rows (oldest first; declared with PeriodRow, include PeriodRow.h to call) ----

    // One row per day of the map; with `today`, also one per event day up to today that has no data.
    static QList<PeriodRow> dailyRows(const DailyMetricsByDay& daily, const QList<AppEvent>& events,
                                      const std::optional<QString>& today);
    // `weeks` + 1 Monday-to-Sunday rows ending with today's week, less the leading weeks without
    // data.
    static QList<PeriodRow> weeklyRows(const DailyMetricsByDay& daily, const QList<AppEvent>& events,
                                       int weeks, const QString& today);
    // Calendar months from the first day through the last reported day; with `today`, also the
    // months after it up to today's month when they hold events.
    static QList<PeriodRow> monthlyRows(const DailyMetricsByDay& daily, const QList<AppEvent>& events,
                                        const std::optional<QString>& today);
    // Calendar years from the first day through the last reported day.
    static QList<PeriodRow> yearlyRows(const DailyMetricsByDay& daily);
    // Event dates from the map's first day through today for which the map has no entry, in event
    // order (repeats kept).
    static QStringList eventDaysWithoutData(const QList<AppEvent>& events, const DailyMetricsByDay& metrics,
                                            const QString& today);
    // Merges a selection of rows (in table order) into one stored span; only the discovery,
    // download, pre-order and sales figures survive; absent for no rows.
    static std::optional<SpanAggregate> combine(const QList<PeriodRow>& rows);
    // One row per event interval, from an event to the day before the next, after calendar-year rows
    // for the history before the first event.
    static QList<PeriodRow> eventRows(const DailyMetricsByDay& daily, const QList<AppEvent>& events,
                                      const std::optional<QString>& today);
};

}  // namespace orv
