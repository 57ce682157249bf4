#pragma once
// Whether an app's past analytics are still awaited, per area: reports that already have ongoing
// data but whose history (the one-time snapshot request) has not arrived are `waiting` while the
// request is recent and `overdue` once it should have come. The agent writes the summary to its
// milestones file whenever it changes. Pure; any thread.
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Model/Metrics/ReportHistoryDepth.h"

namespace orv {

struct HistoryWait {
    enum class Area { appStore, sales, usage };
    enum class State { waiting, overdue };

    Area area = Area::appStore;
    State state = State::waiting;
    // Report short names, in the area's report order.
    QStringList reports;

    bool operator==(const HistoryWait&) const = default;

    static constexpr double waitingSeconds = 432000;
    static constexpr qint64 ongoingMarginDays = 7;

    static QString areaName(Area area);
    static QString stateName(State state);
    // The catalogue names of the area's reports, in order.
    static QStringList reportNames(Area area);

    // Every area that is not clear. `mergedDaily` is the app's daily map with sales folded in.
    static QMap<Area, HistoryWait> evaluate(const AppMetricsFile& current,
                                            const QList<ReportHistoryDepth>& depths,
                                            const std::optional<QDateTime>& backfillRequestedAt,
                                            const DailyMetricsByDay& mergedDaily, const QDateTime& now);
    // "appStore waiting (A, B); sales clear; usage clear".
    static QString summary(const QMap<Area, HistoryWait>& waits);
};

}  // namespace orv
