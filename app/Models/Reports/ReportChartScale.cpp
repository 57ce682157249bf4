/*
 * Derives a report chart's axis range from its points, and its label texts from single values,
 * both chosen by the chart's value kind. Rates are handled as fractions and multiplied by 100 when
 * written. For money and rates the bar texts carry more decimals than the tick labels. The
 * functions share no state and can be called in any order.
 */
#include "app/Models/Reports/ReportChartScale.h"

#include <algorithm>
#include <cmath>

#include "platform/ValueFormatting.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

// Rounded half away from zero to `digits` decimals, grouped; never "-0".
QString rounded(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    double r = std::round(value * scale) / scale;
    // Rounding -0.3 to 0 digits yields -0.0, which compares equal to 0, so this assignment swaps
    // it for positive zero.
    if (r == 0) r = 0;
    return formatNumber(r, digits);
}

}  // namespace

std::pair<double, double> ReportChartScale::yDomain(const ReportChart& chart) {
    if (chart.points.isEmpty()) return {0, 1};
    double lo = chart.points.first().value;
    double hi = lo;
    for (const ReportChart::Point& point : chart.points) {
        lo = std::min(lo, point.value);
        hi = std::max(hi, point.value);
    }
    if (chart.valueKind == ReportChart::ValueKind::rate) {
        // Taking 8 % of the highest rate as an alternative keeps a flat series from collapsing to
        // a line. Rates from 0.10 to 0.20 are padded by max(0.015, 0.016), giving 0.084 to 0.216.
        const double pad = std::max((hi - lo) * 0.15, 0.08 * hi);
        // Tiny rates get a fixed 0.005 on both sides instead; all zeros give 0 to 0.005.
        if (pad <= 0.005) return {std::max(lo - 0.005, 0.0), std::max(hi + 0.005, 0.005)};
        return {std::max(lo - pad, 0.0), std::max(hi + pad, pad)};
    }
    if (lo >= 0) return {0, std::max(1.15 * hi, 1.0)};
    // With values below zero both ends move outwards: -10 to 20 gives -11.5 to 23.
    return {std::min(1.15 * lo, -1.0), std::max(1.15 * hi, 1.0)};
}

QString ReportChartScale::axisValueText(const ReportChart& chart, double value) {
    switch (chart.valueKind) {
        case ReportChart::ValueKind::money:
            return currencySymbol(chart.currency) + rounded(value, 0);
        case ReportChart::ValueKind::rate:
            // One decimal below 10 %, none from there on: 0.031 reads "3.1%" and 0.25 reads "25%".
            return value * 100 < 10 ? qsw::cFormatted("%.1f%%", value * 100)
                                    : qsw::cFormatted("%.0f%%", value * 100);
        case ReportChart::ValueKind::ratio:
            return rounded(value, 1);
        case ReportChart::ValueKind::duration:
            return durationLabel(value).value_or(QStringLiteral("0s"));
        case ReportChart::ValueKind::count:
            if (value == 0) return QStringLiteral("0");
            if (value >= 100) return rounded(value, 0);
            return rounded(value, 1);
    }
    return QString();
}

QString ReportChartScale::barValueText(const ReportChart& chart, double value) {
    switch (chart.valueKind) {
        case ReportChart::ValueKind::money:
            // The sign is written apart from the absolute amount so that it stands before the
            // currency symbol.
            return (value < 0 ? QStringLiteral("-") : QString()) + currencySymbol(chart.currency) +
                   formatNumber(std::fabs(value), 2);
        case ReportChart::ValueKind::rate:
            return qsw::cFormatted("%.2f%%", value * 100);
        case ReportChart::ValueKind::ratio:
            return rounded(value, 1);
        case ReportChart::ValueKind::duration:
            return durationLabel(value).value_or(QStringLiteral("0s"));
        case ReportChart::ValueKind::count:
            return rounded(value, 0);
    }
    return QString();
}

}  // namespace orv
