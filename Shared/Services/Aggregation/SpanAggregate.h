#pragma once
// One side of a side-by-side comparison: the rows a user selected in the timeline, merged into one
// span (MetricsAggregator::combine). The window state keeps the two spans of a comparison, so the
// record has a stored form.
//
// JSON form: {"metrics", "daysWithData", "partial", "start", "end"}, all five required; "metrics" is
// PeriodMetrics' own form. Unknown keys are ignored.
#include <QJsonObject>
#include <QString>

#include "Services/Aggregation/PeriodMetrics.h"

namespace orv {

namespace json {
class Object;
}

struct SpanAggregate {
    PeriodMetrics metrics;
    int daysWithData = 0;
    // Some selected row did not cover its whole unit.
    bool partial = false;
    // First day of the first row and last day of the last row, as day texts.
    QString start;
    QString end;

    bool operator==(const SpanAggregate&) const = default;

    static SpanAggregate fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
