#pragma once
// What the breakdown chart draws, from a BreakdownSeries::Result: the categories stacked per bucket
// (the largest at the bottom, the folded "Other" on top), the value domain the chart picks for the
// stacked totals with about 6 ticks, the bucket labels, the hover tooltip's rows, and the texts of
// its axis, tooltip, table and shares. Colours are the view's business; a category's colour slot is
// its colour index modulo 8, and the folded category is grey.
//
// Pure values; any thread.
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "Catalog/MetricKind.h"
#include "app/Models/Charts/BreakdownSeries.h"
#include "app/Models/Charts/GraphEventMarks.h"

namespace orv {

struct BreakdownChartModel {
    BreakdownSeries::Result result;
    MetricKind kind;
    QString currency;
    QList<GraphEventMark> events;
    double chartWidth = 720;
    std::optional<int> hoveredBucket;

    static constexpr int paletteSize = 8;
    static constexpr int tooltipRows = 8;

    // Value-axis text: counts "0", whole from 100 on, one decimal below; rates "12.34%"; money the
    // currency symbol and a whole amount ("$1,234"); ratios one decimal; durations "3m 5s" or "0s".
    static QString axisText(double value, MetricKind kind, const QString& currency);
    // Tooltip and table figures: counts whole with grouping ("12,345"); the other kinds as their
    // format gives them, "—" without text.
    static QString figureText(double value, MetricKind kind, const QString& currency);
    // "5.3%" below 10 % (above 0), else whole: "25%", "0%".
    static QString shareText(double share);
    // The palette slot of a category; nothing for the folded category (grey).
    static std::optional<int> colorSlot(const BreakdownSeries::Category& category);

    int bucketCount() const { return int(result.buckets.size()); }
    // The value of category c in bucket b (0 when the cell is missing).
    double cellValue(int bucket, int category) const;
    // The chart's own domain over the stacked values (positive values stacked upwards from 0,
    // negative ones downwards).
    std::pair<double, double> yDomain() const;
    QList<double> yTicks() const;
    // Up to 13 evenly spread buckets.
    QList<int> xAxisIndices() const;

    // The cells of bucket b with a value above 0, largest first (ties keep category order), at most 8.
    QList<BreakdownSeries::Cell> tooltipCells(int bucket) const;
    std::optional<GraphEventMark> markAt(int bucket) const;
    bool isHoverable(int bucket) const { return bucket >= 0 && bucket < bucketCount(); }

    QString accessibleDescription() const;
};

}  // namespace orv
