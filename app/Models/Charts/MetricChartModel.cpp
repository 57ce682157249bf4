/*
 * Turns one metric's bucket series into drawing data: the vertical range, tick values, axis texts,
 * hover answers and an accessibility summary. The methods work from the struct's public fields at
 * the time of the call, so changing series, kind or hoveredIndex needs no refresh step. yDomain is
 * the base of the value axis: yTicks spreads its ticks over that range, and axisLabel reads its
 * upper bound to choose the precision of a percentage. Buckets without a value are skipped in the
 * range, not counted as zero.
 */
#include "app/Models/Charts/MetricChartModel.h"

#include <algorithm>
#include <cmath>

#include "app/Models/Charts/AxisTicks.h"
#include "app/Models/Charts/GraphGranularity.h"
#include "platform/ValueFormatting.h"

namespace orv {

bool MetricChartModel::hasValues() const {
    return std::any_of(series.begin(), series.end(),
                       [](const SeriesPoint& p) { return p.value.has_value(); });
}

QList<QList<QPointF>> MetricChartModel::segments() const {
    QList<std::optional<double>> values;
    values.reserve(series.size());
    for (const SeriesPoint& p : series) values.append(p.value);
    QList<QList<QPointF>> runs = AxisTicks::valueRuns(values);
    // valueRuns numbers the points by position in the list it was given, so x starts as a
    // subscript into series and is then replaced by that bucket's own index.
    for (auto& run : runs)
        for (QPointF& point : run) point.setX(series[qsizetype(point.x())].index);
    return runs;
}

std::pair<double, double> MetricChartModel::yDomain() const {
    std::optional<double> lo;
    std::optional<double> hi;
    for (const SeriesPoint& p : series) {
        if (!p.value) continue;
        lo = lo ? std::min(*lo, *p.value) : *p.value;
        hi = hi ? std::max(*hi, *p.value) : *p.value;
    }
    if (!lo) return {0, 1};
    double lower = 0;
    double upper = 1;
    if (kind == MetricKind::rate) {
        // Values 0.02 and 0.04 give a pad of 0.003 and a range of 0.017 to 0.043. A lone 0.05 has
        // no extent, so the pad is 15 % of the value, 0.0075; when that is zero too, 0.01 keeps
        // the range from collapsing.
        double pad = (*hi - *lo) * 0.15;
        if (pad == 0) pad = 0.15 * *hi;
        if (pad == 0) pad = 0.01;
        lower = std::max(0.0, *lo - pad);
        upper = *hi + pad;
    } else {
        upper = *hi * 1.1;
        if (upper == 0) upper = 1;
    }
    if (upper <= lower) upper = lower + 1;
    return {lower, upper};
}

QList<double> MetricChartModel::yTicks() const {
    const auto [lower, upper] = yDomain();
    return AxisTicks::ticks(lower, upper, full ? 6 : 4);
}

QString MetricChartModel::axisLabel(double value) const {
    if (kind != MetricKind::rate) return AxisTicks::label(value, kind, currency);
    // Halves rounded away from zero before printing (printf rounds them to even).
    if (yDomain().second * 100 < 10) return QString::asprintf("%.1f%%", std::round(value * 1000) / 10);
    // 0.125 becomes 12.5 and prints as 13%, where printf alone would give 12%.
    return QString::asprintf("%.0f%%", std::round(value * 100));
}

QList<int> MetricChartModel::xAxisIndices() const {
    const qsizetype n = series.size();
    QList<int> out;
    if (full) {
        for (qsizetype i : evenlySpacedIndices(n, 13)) out.append(int(i));
    } else if (n == 1) {
        out = {0};
    } else if (n >= 2) {
        out = {0, int(n - 1)};
    }
    return out;
}

QString MetricChartModel::xAxisLabel(int index) const {
    if (index < 0 || index >= series.size()) return {};
    return full ? series[index].axisLabel : series[index].label;
}

bool MetricChartModel::isHoverable(int index) const {
    return index >= 0 && index < series.size() && series[index].value.has_value();
}

std::optional<MetricChartModel::SeriesPoint> MetricChartModel::hoveredPoint() const {
    // The index is stored apart from the series, so it is checked again on each read in case the
    // series has since become shorter or lost that value.
    if (!hoveredIndex || !isHoverable(*hoveredIndex)) return std::nullopt;
    return series[*hoveredIndex];
}

QString MetricChartModel::valueText(const SeriesPoint& point) const {
    return kind.format(point.value, currency).value_or(QStringLiteral("\u2014"));
}

std::optional<GraphEventMark> MetricChartModel::markAt(int index) const {
    for (const GraphEventMark& mark : events)
        if (mark.index == index) return mark;
    return std::nullopt;
}

QString MetricChartModel::accessibleName(const QString& metricTitle) {
    return metricTitle + QStringLiteral(" chart");
}

QString MetricChartModel::accessibleDescription() const {
    if (series.isEmpty()) return QStringLiteral("No data in range.");
    QString text =
        dayRangeLabel(series.first().start, series.last().end, std::nullopt) + QStringLiteral(". ");
    // Searching from the back skips trailing buckets without a value, so the latest value may
    // belong to a bucket before the range's end.
    const auto latest = std::find_if(series.rbegin(), series.rend(),
                                     [](const SeriesPoint& p) { return p.value.has_value(); });
    if (latest == series.rend())
        text += QStringLiteral("No data in range.");
    else
        text += QStringLiteral("Latest: %1 (%2).").arg(valueText(*latest), latest->range);
    QStringList tags;
    for (const GraphEventLabel& label : GraphEventLabel::layout(events, int(series.size()), chartWidth))
        tags.append(label.accessibilityText());
    if (!tags.isEmpty()) text += QStringLiteral(" Events: ") + tags.join(QStringLiteral("; ")) + u'.';
    return text;
}

}  // namespace orv
