/*
 * Answers the view's questions about a finished BreakdownSeries::Result: stack extents, ticks,
 * tooltip rows and display texts. The methods are static or const and work out their answer on
 * each call, so a changed result needs no refresh step. yDomain() adds up the cells through
 * cellValue(), and yTicks() starts from that domain. Several methods depend on the order
 * BreakdownSeries::build() produces: cells bucket by bucket, and categories by falling total.
 */
#include "app/Models/Charts/BreakdownChartModel.h"

#include <algorithm>
#include <cmath>

#include "app/Models/Charts/AxisTicks.h"
#include "app/Models/Charts/GraphGranularity.h"
#include "platform/ValueFormatting.h"

namespace orv {

QString BreakdownChartModel::axisText(double value, MetricKind kind, const QString& currency) {
    return AxisTicks::label(value, kind, currency);
}

QString BreakdownChartModel::figureText(double value, MetricKind kind, const QString& currency) {
    if (kind == MetricKind::count) return formatNumber(std::round(value), 0);
    return kind.format(value, currency).value_or(QStringLiteral("\u2014"));
}

QString BreakdownChartModel::shareText(double share) {
    // The form is chosen before rounding: 0.004 becomes 0.4 and prints "0.4%", where the whole
    // form would show "0%". Negative shares take the whole form.
    const double x = share * 100;
    if (x > 0 && x < 10) return QString::asprintf("%.1f%%", x);
    return QString::asprintf("%.0f%%", x);
}

std::optional<int> BreakdownChartModel::colorSlot(const BreakdownSeries::Category& category) {
    if (category.id == BreakdownSeries::otherID()) return std::nullopt;
    // In C++ the remainder keeps the sign of the dividend, so the second step lifts a negative one
    // into 0...7: -3 gives 5, and 8 gives 0.
    return ((category.colorIndex % paletteSize) + paletteSize) % paletteSize;
}

double BreakdownChartModel::cellValue(int bucket, int category) const {
    const qsizetype categories = result.categories.size();
    // Cells lie bucket by bucket, so with 9 categories bucket 2, category 4 is cell 22. The
    // category check below matters even when this position is in range, because too large a
    // category would read the next bucket's cell.
    const qsizetype at = qsizetype(bucket) * categories + category;
    if (bucket < 0 || category < 0 || category >= categories || at >= result.cells.size()) return 0;
    return result.cells[at].value;
}

std::pair<double, double> BreakdownChartModel::yDomain() const {
    // Both ends start at 0, so a chart without negative stacks keeps its base there. A bucket
    // holding 5, -2 and 3 reaches up to 8 and down to -2; the two directions never offset each
    // other.
    double lo = 0;
    double hi = 0;
    const int categories = int(result.categories.size());
    for (int b = 0; b < bucketCount(); ++b) {
        double up = 0;
        double down = 0;
        for (int c = 0; c < categories; ++c) {
            const double v = cellValue(b, c);
            (v >= 0 ? up : down) += v;
        }
        hi = std::max(hi, up);
        lo = std::min(lo, down);
    }
    return AxisTicks::automaticDomain(lo, hi, 6);
}

QList<double> BreakdownChartModel::yTicks() const {
    // Ticks come from the widened domain, not the raw stack heights. For a tallest stack of 610
    // and nothing negative, 610 / 6 asks for steps of 200, the domain becomes 0 to 800 and the
    // ticks run 0, 200, 400, 600, 800.
    const auto [lo, hi] = yDomain();
    return AxisTicks::ticks(lo, hi, 6);
}

QList<int> BreakdownChartModel::xAxisIndices() const {
    QList<int> out;
    for (qsizetype i : evenlySpacedIndices(bucketCount(), 13)) out.append(int(i));
    return out;
}

QList<BreakdownSeries::Cell> BreakdownChartModel::tooltipCells(int bucket) const {
    QList<BreakdownSeries::Cell> cells;
    for (const BreakdownSeries::Cell& cell : result.cells)
        if (cell.bucketIndex == bucket && cell.value > 0) cells.append(cell);
    std::stable_sort(cells.begin(), cells.end(),
                     [](const auto& a, const auto& b) { return a.value > b.value; });
    // Cutting after the sort drops the smallest values. The size test is needed because resize()
    // on a shorter list would pad it with empty cells.
    if (cells.size() > tooltipRows) cells.resize(tooltipRows);
    return cells;
}

std::optional<GraphEventMark> BreakdownChartModel::markAt(int bucket) const {
    for (const GraphEventMark& mark : events)
        if (mark.index == bucket) return mark;
    return std::nullopt;
}

QString BreakdownChartModel::accessibleDescription() const {
    // first() and last() below need a non-empty list.
    if (result.categories.isEmpty() || result.buckets.isEmpty())
        return QStringLiteral("No breakdown data in range.");
    QStringList parts;
    // Categories arrive by falling total, so the first three are the largest; mid() copes with
    // fewer.
    for (const auto& category : result.categories.mid(0, 3))
        parts.append(QStringLiteral("%1 %2").arg(category.displayName, shareText(category.share)));
    const BreakdownSeries::Bucket& last = result.buckets.last();
    // Passing all the texts in one arg() call replaces the markers in a single pass, so a "%2"
    // inside a category name stays as it is.
    return QStringLiteral("%1. Latest: %2 (%3). Largest: %4.")
        .arg(dayRangeLabel(result.buckets.first().start, last.end, std::nullopt),
             figureText(last.total, kind, currency), last.range, parts.join(QStringLiteral(", ")));
}

}  // namespace orv
