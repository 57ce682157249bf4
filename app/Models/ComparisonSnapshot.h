#pragma once
// A frozen comparison of two runs of an app's timeline rows, made when the user compares two ranges;
// the comparison tab shows it and the window state keeps it with the open tabs.
//
// JSON form: one object with exactly the keys "id", "mode" (the TimelineMode integer), "appID",
// "appName", "before" and "after" (SpanAggregate objects); all six required.
#include <QJsonObject>
#include <QString>

#include "Services/Aggregation/SpanAggregate.h"
#include "app/Models/TimelineMode.h"

namespace orv {

struct ComparisonSnapshot {
    // The dashboard's sequence number of the snapshot (1 for its first).
    int id = 0;
    TimelineMode mode;
    QString appID;
    QString appName;
    // The earlier run (its start is never after the later run's) and the later one.
    SpanAggregate before;
    SpanAggregate after;

    static ComparisonSnapshot fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
