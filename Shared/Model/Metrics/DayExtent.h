#pragma once
// Where an app's day map (DataStore::dailyMetrics) begins and ends, told from a few figures of each
// file the map is made of instead of from the days themselves: list_apps answers every app's first
// and last day on every call, and years of days take long to decode and merge. Each compact copy of a
// metrics or sales file holds its file's extent, written with it; the merges that build the map have
// their counterparts over extents (SalesMetricsFile::mergeExtent, IntegrationMetricsFile::mergeExtent)
// that add exactly the days the merges add.
//
// A plain value; any thread.
#include <QByteArray>
#include <QString>
#include <optional>

#include "Model/Metrics/DailyMetrics.h"

namespace orv {

struct DayExtent {
    // The first and last day; both absent for no days.
    std::optional<QString> first;
    std::optional<QString> last;
    // The first day with report data, where the sales and integration merges start; for the days of
    // a sales file (SalesMetricsFile::extent), the first day with a sale.
    std::optional<QString> firstReportDay;

    bool operator==(const DayExtent&) const = default;

    // The extent of a day map, or of a metrics file's days.
    static DayExtent of(const DailyMetricsByDay& daily);
    // With `day` taken in as a day without report data (a rating count's, an integration row's).
    void include(const QString& day);

    // The few bytes a compact copy keeps; decode answers nothing for bytes that are not such an
    // extent, or one of another layout.
    QByteArray encode() const;
    static std::optional<DayExtent> decode(const QByteArray& bytes);
};

}  // namespace orv
