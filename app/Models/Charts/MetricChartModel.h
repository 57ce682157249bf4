#pragma once
// What the metric chart draws, computed from its inputs on every paint (the chart keeps no cache of
// values): one metric's series of buckets plotted at x = bucket number on the fixed domain -0.5 to
// n - 0.5, split into runs at buckets without a value, with its y domain, value-axis ticks and their
// texts, the buckets that get an x-axis label, the hovered point and the tooltip and accessibility
// texts. Two sizes: full (the graph tab: shaded area, event rules and tags, about 6 value ticks, 13
// bucket labels) and compact (the comparison cards: dots on the line, about 4 ticks, the first and
// last bucket labelled).
//
// Pure values; any thread.
#include <QList>
#include <QPointF>
#include <QString>
#include <optional>
#include <utility>

#include "Catalog/MetricKind.h"
#include "app/Models/Charts/GraphEventMarks.h"
#include "app/Models/Dashboard/ComparisonSnapshot.h"

namespace orv {

struct MetricChartModel {
    using SeriesPoint = ComparisonSnapshot::SeriesPoint;

    QList<SeriesPoint> series;
    MetricKind kind;
    QString currency;
    bool full = true;
    QList<GraphEventMark> events;
    // The plot's width in points, for laying out the event tags.
    double chartWidth = 720;
    std::optional<int> hoveredIndex;

    // "no data in range" replaces the chart when no point has a value.
    bool hasValues() const;
    // Each run of points with a value as (bucket index, value).
    QList<QList<QPointF>> segments() const;
    // rate: the values' extent padded by 15 % (of the extent, else of the largest value, else 0.01),
    // never below 0; other kinds: 0 to 110 % of the largest value (1 when that is 0); (0, 1) without
    // values; the upper bound always above the lower.
    std::pair<double, double> yDomain() const;
    QList<double> yTicks() const;
    // The text under a value-axis mark: counts "0", whole from 100 on, one decimal below; rates with
    // one decimal when the domain tops out under 10 %, whole otherwise; money the currency symbol and a
    // whole amount; ratios one decimal; durations "3m 5s" ("0s" when there is no text).
    QString axisLabel(double value) const;
    // The buckets labelled on the x axis: 13 spread evenly on a full chart; the first (and the last
    // when there are two or more) on a compact one.
    QList<int> xAxisIndices() const;
    // The label under bucket i: its axis label on a full chart, its label on a compact one.
    QString xAxisLabel(int index) const;
    bool hasTopPadding() const { return full && !events.isEmpty(); }
    static constexpr double topPadding = 20;

    // Whether bucket i may be hovered: inside the series and with a value.
    bool isHoverable(int index) const;
    // The hovered point when it exists and has a value.
    std::optional<SeriesPoint> hoveredPoint() const;
    // The tooltip's first line: the value formatted for the kind, "—" without text.
    QString valueText(const SeriesPoint& point) const;
    // The events of bucket i, when a mark sits there.
    std::optional<GraphEventMark> markAt(int index) const;

    // "<metric> chart"; and "Mar 1 – Apr 30, 2025. Latest: 1,234 (Apr 30, 2025). Events: ...", or
    // "No data in range." in place of the latest value.
    static QString accessibleName(const QString& metricTitle);
    QString accessibleDescription() const;
};

}  // namespace orv
