#pragma once
// What an exported graph page shows: the app, the metric, the range as the graph labels it, the
// bucket size, the breakdown dimension (none for the total), how values are written, and either the
// total series or the breakdown result with the event marks of the range. Its file name is made from
// the same texts.
//
// Pure values; any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "Catalog/BreakdownDimension.h"
#include "Catalog/MetricKind.h"
#include "app/Models/Charts/BreakdownSeries.h"
#include "app/Models/Charts/GraphEventMarks.h"
#include "app/Models/Charts/GraphGranularity.h"
#include "app/Models/Dashboard/ComparisonSnapshot.h"

namespace orv {

struct GraphExportDocument {
    using Chart = std::variant<QList<ComparisonSnapshot::SeriesPoint>, BreakdownSeries::Result>;

    QString appName;
    QString metricName;
    QString range;
    GraphGranularity grain;
    std::optional<BreakdownDimension> dimension;
    MetricKind kind;
    QString currency;
    Chart chart;
    QList<GraphEventMark> eventMarks;

    bool operator==(const GraphExportDocument&) const = default;

    // "App – Metric by Dimension – Range" with "/" and ":" made "-", control characters dropped, each
    // double space made single once, and spaces trimmed from both ends (no extension).
    QString fileName() const;
    // The subtitle row: the range, "•", "By week", and with a dimension "•" and "By Device".
    QStringList subtitleParts() const;
};

}  // namespace orv
