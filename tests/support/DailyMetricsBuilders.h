#pragma once
// Builders of one day's metrics for tests: a day is written as its columns, e.g.
// dayMetrics({{"impressions", 100}, {"firstTimeDownloads", 10}}).
#include <initializer_list>
#include <utility>

#include "Model/Metrics/DailyMetrics.h"

namespace orvtest {

using MetricValues = std::initializer_list<std::pair<const char*, double>>;

// A day holding the given columns; `hasReportData` false for a day known only from the ratings
// sweep or an integration.
inline orv::DailyMetrics dayMetrics(MetricValues values, bool hasReportData = true) {
    orv::DailyMetrics day;
    for (const auto& [key, value] : values) day.setValue(value, QString::fromLatin1(key));
    day.hasReportData = hasReportData;
    return day;
}

}  // namespace orvtest
