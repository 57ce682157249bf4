#pragma once
// One row of the dashboard's timeline: a day, week, month, year or event interval with the metrics of
// its days (one MetricsAggregator::aggregate over start through end). Built by the row builders of
// MetricsAggregator, oldest row first. A plain value; equality is field by field.
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "Model/Metrics/AppEvent.h"
#include "Services/Aggregation/PeriodMetrics.h"
#include "Services/Aggregation/RowKind.h"

namespace orv {

struct PeriodRow {
    RowKind kind = RowKind::day;
    // The row's caption: "Tue, Mar 5, 2024", "Mar 4 – 10, 2024", "March 2024", "2023 (partial)", or the
    // opening event's label.
    QString label;
    // The event that opens the row; rows by event only.
    std::optional<AppEvent> event;
    // Events to mark on the row, in the order they were given.
    QList<AppEvent> events;
    // First and last day of the row, as day texts.
    QString start;
    QString end;
    // The row does not cover its whole unit (each builder says when).
    bool partial = false;
    int numDays = 0;
    int daysWithData = 0;
    PeriodMetrics metrics;
    // Daily rows only.
    std::optional<double> smoothedRatingsPerThousand;
    // Daily column key -> days with report data on which its report was still pending.
    QMap<QString, int> unreportedDays;

    bool operator==(const PeriodRow&) const = default;
};

}  // namespace orv
