/*
 * Writes a metric value as text according to its kind, handing durations to durationLabel even
 * when there is no value.
 */
#include "Catalog/MetricKind.h"

#include <cmath>

#include "platform/ValueFormatting.h"
#include "utils/StringExtras.h"

namespace orv {

std::optional<QString> MetricKind::format(std::optional<double> value, const QString& currency) const {
    if (m_value == duration) return durationLabel(value);
    if (!value) return std::nullopt;
    const double v = *value;
    switch (m_value) {
        case count:
            return compactNumber(v);
        case rate:
            return qsw::cFormatted("%.2f%%", v * 100);
        case money:
            // The sign goes before the symbol, so the number is formatted without it: -12.5 in
            // dollars gives "-", "$" and "12.50".
            return (v < 0 ? QStringLiteral("-") : QString()) + currencySymbol(currency) +
                   formatNumber(std::fabs(v), 2);
        case ratio:
            // Halves round away from zero before formatting: 2.25 becomes 22.5, then 23, then 2.3.
            return formatNumber(std::round(v * 10) / 10, 1);
        case duration:
            break;
    }
    return durationLabel(v);
}

}  // namespace orv
