/*
 * Computes axis steps, tick positions, domains and labels, and splits a series with gaps into
 * drawable runs. Ticks and the automatic domain share one step function, so equal spans and counts
 * give equal spacing.
 */
#include "app/Models/Charts/AxisTicks.h"

#include <algorithm>
#include <cmath>

#include "platform/ValueFormatting.h"

namespace orv {

double AxisTicks::step(double span, int desiredCount) {
    // Written as a negation so that NaN is caught along with zero and negative spans.
    if (!(span > 0) || !std::isfinite(span) || desiredCount < 1) return 1;
    const double rough = span / desiredCount;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    // Takes the first round step not below the rough one: span 97 with 5 ticks gives 19.4,
    // magnitude 10, and so 20. The slack stops rounding noise from skipping to the next factor.
    for (const double factor : {1.0, 2.0, 5.0})
        if (factor * magnitude >= rough * (1 - 1e-9)) return factor * magnitude;
    return 10 * magnitude;
}

QList<double> AxisTicks::ticks(double lo, double hi, int desiredCount) {
    QList<double> out;
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi < lo) return out;
    const double s = step(hi - lo, desiredCount);
    // Keeps ticks lying on a bound: 0.3 / 0.1 comes out just under 3, and floor alone would drop
    // the last tick.
    const double tolerance = s * 1e-6;
    const double first = std::ceil((lo - tolerance) / s);
    const double last = std::floor((hi + tolerance) / s);
    // Rounded to the step's decimals, so 3 x 0.1 reads 0.3 and not 0.30000000000000004.
    const double scale = std::pow(10.0, std::max(0.0, -std::floor(std::log10(s))));
    // The size cap also ends the loop when k is so large that adding 1 no longer changes it.
    for (double k = first; k <= last && out.size() < 1000; k += 1) {
        const double value = std::round(k * s * scale) / scale;
        // Turns negative zero into plain zero.
        out.append(value == 0 ? 0.0 : value);
    }
    return out;
}

std::pair<double, double> AxisTicks::automaticDomain(double lo, double hi, int desiredCount) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    if (!std::isfinite(lo) || !std::isfinite(hi) || (lo == 0 && hi == 0)) return {0, 1};
    const double s = step(hi - lo, desiredCount);
    // Widens outward to whole steps: 0 to 97 with step 20 becomes 0 to 100.
    return {std::floor(lo / s + 1e-9) * s, std::ceil(hi / s - 1e-9) * s};
}

QString AxisTicks::label(double value, MetricKind kind, const QString& currency) {
    switch (MetricKind::Value(kind)) {
        case MetricKind::count:
            return compactNumber(value).value_or(QString());
        case MetricKind::rate:
            return kind.format(value, currency).value_or(QString());
        case MetricKind::money:
            return currencySymbol(currency) + formatNumber(std::round(value), 0);
        case MetricKind::ratio:
            return formatNumber(std::round(value * 10) / 10, 1);
        case MetricKind::duration:
            return durationLabel(value).value_or(QStringLiteral("0s"));
    }
    return {};
}

// Each x is the value's original index, so gaps keep their width: 1, none, 3, 4 gives the run
// (0,1) and the run (2,3), (3,4). Gaps at either end add no empty run.
QList<QList<QPointF>> AxisTicks::valueRuns(const QList<std::optional<double>>& values) {
    QList<QList<QPointF>> runs;
    bool open = false;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values[i]) {
            open = false;
            continue;
        }
        if (!open) runs.append(QList<QPointF>());
        open = true;
        runs.last().append(QPointF(double(i), *values[i]));
    }
    return runs;
}

}  // namespace orv
