/*
 * Turns a trend into samples, line segments and dotted gaps in two passes: the first numbers the
 * segments, the second compares neighbouring samples. The value axis is computed separately from a
 * plain list of values.
 */
#include "app/Models/Reports/ReportHighlightPlot.h"

#include <algorithm>
#include <cmath>

namespace orv {

ReportHighlightPlot::ReportHighlightPlot(const QList<ReportHighlights::TrendPoint>& points) {
    dayCount = points.size();
    int segment = 0;
    bool previousEstimated = false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const ReportHighlights::TrendPoint& point = points[i];
        if (!point.value || !std::isfinite(*point.value)) {
            ++segment;
            hasGaps = true;
            continue;
        }
        const bool estimated = point.estimated.value_or(false);
        // Stepping both at an estimated sample and right after it isolates it. The trend 5,
        // missing, 7, estimated 8, 9 gets segments 0, 1, 2, 3 and the gaps 5–7, 7–8 and 8–9.
        if (estimated || previousEstimated) ++segment;
        samples.append({i, *point.value, segment, estimated});
        previousEstimated = estimated;
        hasGaps = hasGaps || estimated;
    }
    for (qsizetype i = 1; i < samples.size(); ++i) {
        const Sample& a = samples[i - 1];
        const Sample& b = samples[i];
        // Indexes count missing points too, so a jump of more than one means something was
        // skipped.
        if (b.index > a.index + 1 || a.estimated || b.estimated) gaps.append({a, b});
    }
}

QList<double> ReportHighlightPlot::values() const {
    QList<double> list;
    for (const Sample& sample : samples) list.append(sample.value);
    return list;
}

std::pair<double, double> ReportHighlightPlot::valueDomain(const QList<double>& values, bool includingZero) {
    double low = 0;
    double high = 0;
    if (!values.isEmpty()) {
        low = *std::min_element(values.begin(), values.end());
        high = *std::max_element(values.begin(), values.end());
    }
    if (includingZero) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
        const double margin = std::max(0.08 * (high - low), 0.001);
        return {low - margin, high + margin};
    }
    // The minimum margin keeps a flat trend from having an empty range: all 4s give 3 to 5.
    const double margin = std::max(0.08 * (high - low), 1.0);
    return {low - margin, high + margin};
}

}  // namespace orv
