#include "app/Models/AI/UsageCardText.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <algorithm>

#include "platform/ValueFormatting.h"

namespace orv {

QString UsageCardText::compactTokens(qint64 count) {
    using namespace icu::number;
    UErrorCode status = U_ZERO_ERROR;
    static const LocalizedNumberFormatter formatter = NumberFormatter::with()
                                                          .notation(Notation::compactShort())
                                                          .precision(Precision::minMaxSignificantDigits(1, 3))
                                                          .locale(icu::Locale::getUS());
    const icu::UnicodeString text = formatter.formatInt(count, status).toString(status);
    if (U_FAILURE(status)) return QString::number(count);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString UsageCardText::tooltip(const AIUsage& usage) {
    return formatNumber(double(usage.tokens - usage.cachedTokens), 0) + QStringLiteral(" uncached tokens, ") +
           formatNumber(double(usage.cachedTokens), 0) + QStringLiteral(" cached");
}

UsageCardText::Meter UsageCardText::meter(const AIUsage& usage, double width) {
    Meter meter;
    const qint64 uncached = usage.tokens - usage.cachedTokens;
    if (usage.tokens <= 0) return meter;
    if (usage.cachedTokens > 0 && uncached > 0) {
        meter.fill = Meter::Fill::split;
        const double fraction = double(uncached) / double(usage.tokens);
        meter.uncachedWidth = std::max((width - meterGap) * fraction, minimumUncachedWidth);
        meter.cachedX = meter.uncachedWidth + meterGap;
        meter.cachedWidth = std::max(width - meter.uncachedWidth - meterGap, 0.0);
        return meter;
    }
    meter.fill = uncached <= 0 ? Meter::Fill::cached : Meter::Fill::uncached;
    return meter;
}

}  // namespace orv
