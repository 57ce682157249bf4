#pragma once
// A frozen comparison of two runs of timeline rows: both runs' combined metrics, the grouping they
// were taken from and the app, made once when the user opens a comparison. The comparison tab shows
// one, and the saved tab list keeps it.
//
// JSON: {"id", "mode" (TimelineMode's integer), "appID", "appName", "before", "after"} (the spans in
// SpanAggregate's own form); all six required on reading, unknown keys ignored. `before` is the run
// that starts first. The optional "laterPickedFirst" (written only when true) says that `after` was
// the table's first run, so each run keeps the colour the table gave it.
#include <QJsonObject>
#include <QString>
#include <optional>

#include "Services/Aggregation/SpanAggregate.h"
#include "app/Models/Dashboard/TimelineMode.h"

namespace orv {

namespace json {
class Object;
}

struct ComparisonSnapshot {
    // 1 for a dashboard's first snapshot, then counting up (not persisted by the dashboard).
    int id = 0;
    TimelineMode mode;
    QString appID;
    QString appName;
    SpanAggregate before;
    SpanAggregate after;
    // Whether `after` was picked first (the table's set A, tinted blue) and `before` second.
    bool laterPickedFirst = false;

    static ComparisonSnapshot fromJson(const json::Object& object);
    QJsonObject toJson() const;

    // One point of a bucketed series the charts plot; no value leaves a gap.
    struct SeriesPoint {
        int index = 0;
        QString label;
        QString axisLabel;
        QString range;
        QString start;
        QString end;
        std::optional<double> value;
        bool operator==(const SeriesPoint&) const = default;
    };
};

}  // namespace orv
