#pragma once
// One open detail tab kept in the window state so it comes back at the next launch: a graph of one
// column over a day range, or a comparison.
//
// JSON form: an object with exactly one key, the case name:
//   {"graph": {"appID", "column", "start", "end", "granularity", "fromSelection"}}  (all six required;
//       "column" in GraphableColumn's form, "granularity" the GraphGranularity integer)
//   {"comparison": {"_0": <ComparisonSnapshot>}}
// No key, several keys, an unknown case or a missing inner key does not decode.
#include <QJsonValue>
#include <QString>
#include <variant>

#include "app/Models/Charts/GraphGranularity.h"
#include "app/Models/Common/GraphableColumn.h"
#include "app/Models/Dashboard/ComparisonSnapshot.h"

namespace orv {

struct RestorableTab {
    struct Graph {
        QString appID;
        GraphableColumn column = GraphableColumn(MetricKey::impressions);
        // First and last day of the graphed range, "yyyy-MM-dd".
        QString start;
        QString end;
        GraphGranularity granularity;
        // The graph was opened from a selection of rows.
        bool fromSelection = false;
    };

    std::variant<Graph, ComparisonSnapshot> value;

    const Graph* graph() const { return std::get_if<Graph>(&value); }
    const ComparisonSnapshot* comparison() const { return std::get_if<ComparisonSnapshot>(&value); }

    static RestorableTab fromJsonValue(const QJsonValue& value, const QString& path);
    QJsonValue toJsonValue() const;
};

}  // namespace orv
