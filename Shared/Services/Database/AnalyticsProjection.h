#pragma once
// The one projection of an app's analytics database into the per-day metrics of its metrics file:
// each day's totals of the catalogue reports, with the core reports that cover the day, every
// report that covers it and the reports that have not reached it yet. The sync calls it at the end
// of its transaction, the metrics publication before it writes, launch maintenance after a repair.
//
// Reads only; the caller holds the transaction that makes the reads one snapshot. Any thread that
// owns the store's connection.
#include "Model/Metrics/DailyMetrics.h"

namespace orv {

class AnalyticsStore;

class AnalyticsProjection {
public:
    AnalyticsProjection() = delete;

    // Throws the store's read errors.
    static DailyMetricsByDay daily(AnalyticsStore& store);
};

}  // namespace orv
