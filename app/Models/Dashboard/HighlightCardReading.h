#pragma once
// What a dashboard highlight card reads: the exact days it covers, its column's value over them, how
// many of those days have no value, the earlier period it compares with (when one is worth showing)
// and the bars of its small chart. The reading is anchored on the newest day that has a value for the
// column, not on today, so a column whose data arrives later (sales, ratings) still shows full
// periods. A picked range (rows selected in the timeline table) replaces the card's own span.
//
// Pure; any thread.
#include <QList>
#include <QString>
#include <optional>

#include "Model/Metrics/DailyMetrics.h"
#include "Model/Metrics/HighlightCard.h"
#include "app/Models/Charts/GraphGranularity.h"
#include "app/Models/Common/GraphableColumn.h"

namespace orv {

struct HighlightCardReading {
    struct Earlier {
        QString start;
        QString end;
        double value = 0;
        // (value now - value then) / |value then|; nothing when either is missing or it was 0.
        std::optional<double> change;
        bool operator==(const Earlier&) const = default;
    };

    struct Bar {
        QString start;
        QString end;
        std::optional<double> value;
        bool operator==(const Bar&) const = default;
    };

    // The selection the dashboard hands in; `against` when the user picked two sets to compare (the
    // later set as the range, the earlier as `against`).
    struct Picked {
        struct Against {
            QString start;
            QString end;
            bool operator==(const Against&) const = default;
        };
        QString start;
        QString end;
        std::optional<Against> against;
        bool operator==(const Picked&) const = default;
    };

    QString start;
    QString end;
    std::optional<double> value;
    // The column reads a level at the period's end (subscriptions, ratings, active users).
    bool readsLatest = false;
    // Days of start...end without a value; 0 when readsLatest.
    int uncoveredDays = 0;
    std::optional<Earlier> earlier;
    // Oldest first: one per day up to 92 days, else one per week (up to 400 days) or month.
    QList<Bar> bars;
    GraphGranularity granularity;

    bool operator==(const HighlightCardReading&) const = default;

    // Nothing for an empty map or a span that ends before it starts.
    static std::optional<HighlightCardReading> compute(const HighlightCard& card,
                                                       const GraphableColumn& column,
                                                       const DailyMetricsByDay& daily,
                                                       const std::optional<Picked>& picked = std::nullopt);
};

}  // namespace orv
