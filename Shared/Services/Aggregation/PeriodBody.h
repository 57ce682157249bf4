#pragma once
// The figure set of one app over one day range: additive totals, point-in-time snapshots, derived
// rates and, per metric, whether any day of the range carried a published figure. Built from the
// period aggregation and then made honest about gaps: on days the Sales report filled in before the
// analytics reports arrived, a total or rate that needs a missing analytics figure is unknown
// (absent) rather than a sum that silently lacks those days.
//
// The MCP server's "aggregate" and "compare" answers and the agent's reports both compute from this
// one unit, so the two never disagree on a range. Pure computation over values passed in; any thread.
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "Model/Metrics/DailyMetrics.h"

namespace orv {

struct PeriodBody {
    // An entry whose value is absent is a known metric with an unknown figure (JSON null); a key
    // missing from the map is a metric that does not apply to this installation.
    using Figures = QMap<QString, std::optional<double>>;

    QString start;
    QString end;
    int daysInRange = 0;
    int daysWithData = 0;
    int daysAwaitingAnalytics = 0;
    Figures totals;
    Figures snapshots;
    Figures rates;
    QMap<QString, bool> reported;

    enum class DeltaKind { total, snapshot, rate };

    static PeriodBody make(const DailyMetricsByDay& daily, const QString& from, const QString& through);
    // The period sum of one column; absent when no day of the range reported it (a day whose
    // supplying report was still pending adds its stored value but does not make the sum known).
    static std::optional<double> reportedSum(const QString& key, const DailyMetricsByDay& daily,
                                             const QString& from, const QString& through);
    // (days awaiting analytics, per column key its awaiting days).
    static std::pair<int, QMap<QString, int>> awaitingAnalytics(const DailyMetricsByDay& daily,
                                                                const QString& from, const QString& through);
    // "*" stands for a per-day divisor, never awaiting.
    static bool awaitingCountsAgree(const QStringList& components, const QMap<QString, int>& counts);
    // Adds one entry per key known in both maps; totals, snapshots and rates share one deltas map.
    static void periodDeltas(QJsonObject& deltas, DeltaKind kind, const Figures& before,
                             const Figures& after);

    // Keys "start", "end", "daysInRange", "daysWithData", "daysAwaitingAnalytics", "totals",
    // "snapshots", "rates", "reported".
    QJsonObject jsonObject() const;
};

// Every number of the metric tools: null when absent or not finite, an integer when whole and below
// 1e15 in magnitude, else rounded to six decimal places.
QJsonValue jsonNumber(std::optional<double> value);

}  // namespace orv
