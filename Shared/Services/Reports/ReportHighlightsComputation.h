#pragma once
// Computes the "At a Glance" highlights of a report from the app's day records: up to five headline
// figures of the period beside the period before, flags for periods that lacked data, and a trend
// of one point per day (per Monday-to-Sunday week in annual reports). The generation run stores the
// result in the report and the digest writes it as text for the AI tool, so both show one set of
// figures. Figures come from the period body the MCP server's "aggregate" tool answers with.
//
// Pure: reads only its input, never fails; any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "Model/Reports/ReportHighlights.h"
#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Reports/ReportDigestInput.h"

namespace orv {

class ReportHighlightsComputation {
public:
    ReportHighlightsComputation() = delete;

    static ReportHighlights compute(const ReportDigestInput& input);

    // (first day, last day) of each trend point: every day, or in annual reports weeks cut to the
    // period. Empty when the period ends before it starts.
    static QList<std::pair<QString, QString>> trendBuckets(const ReportPeriod& period);
    // Whether some day from `from` through `through` has no record, lacks report data, or still
    // awaits an analytics report behind one of `keys`. An empty day map is partial; an empty range is
    // not.
    static bool isPartial(const QString& from, const QString& through, const QStringList& keys,
                          const DailyMetricsByDay& daily);
    // Ratings gained over an aggregate's range: the last rating count minus the baseline before the
    // range; absent when either is unknown.
    static std::optional<double> ratingGain(const MetricsAggregator::Aggregate& aggregate);
};

}  // namespace orv
