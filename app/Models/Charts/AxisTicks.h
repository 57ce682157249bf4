#pragma once
// Value-axis ticks for every chart: one nice-number generator (steps of 1, 2 or 5 times a power of
// ten) that the metric chart asks for about 6 ticks on a full chart and 4 on a compact one, and the
// breakdown chart for about 6, plus the domain a chart takes when it chooses its own (the stacked
// breakdown): the values' extent widened to whole steps and always holding 0.
//
// Also the runs of a series with gaps: every stretch of present values becomes its own line, so a
// missing value leaves a gap instead of a line to zero. Pure; any thread.
#include <QList>
#include <QPointF>
#include <QString>
#include <optional>
#include <utility>

#include "Catalog/MetricKind.h"

namespace orv {

class AxisTicks {
public:
    AxisTicks() = delete;

    // The smallest of 1, 2, 5 or 10 times a power of ten that is at least span / desiredCount; 1 for a
    // span or count that is not positive or not finite.
    static double step(double span, int desiredCount);
    // The multiples of step(hi - lo, desiredCount) from lo through hi, ascending, rounded to the step's
    // decimals; a value within a millionth of a step of either end counts as inside. Empty when
    // hi < lo or either is not finite.
    static QList<double> ticks(double lo, double hi, int desiredCount);
    // min(lo, 0)...max(hi, 0) widened outward to whole steps; (0, 1) when both are 0.
    static std::pair<double, double> automaticDomain(double lo, double hi, int desiredCount);

    // A value-axis label: counts "0", whole from 100 on, one decimal below; rates as their kind writes
    // them ("12.34%"); money the currency symbol and a whole amount ("$1,234"); ratios one decimal;
    // durations "3m 5s", "0s" when there is no text.
    static QString label(double value, MetricKind kind, const QString& currency);

    // The runs of present values: each run's points are (position in `values`, value), in order.
    static QList<QList<QPointF>> valueRuns(const QList<std::optional<double>>& values);
};

}  // namespace orv
