#pragma once
// Text pieces and the 30-day strip the metric detectors share. Pure; any thread.
#include <QString>
#include <cmath>
#include <map>
#include <optional>

#include "Model/Insights/Insight.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"

namespace orv {

// The value rounded to a whole number, halves away from zero, then grouped: 1234.5 gives "1,235".
inline QString wholeNumberText(double value) {
    const double rounded = std::round(value);
    return formatNumber(rounded == 0 ? 0.0 : rounded, 0);
}

// A range of days with the year always shown.
inline QString dayRangeWithYear(const QString& start, const QString& end) {
    return dayRangeLabel(start, end, std::nullopt);
}

// The 30-day strip of a series ending on `end`: one point per day, no value where the series has none.
inline InsightRecordTrend trendEndingOn(const QString& end, const std::map<QString, double>& series,
                                        double previousBest,
                                        std::optional<InsightRecordTrend::TrafficSource> source) {
    InsightRecordTrend trend;
    const qint64 last = DayMath::dayNumber(end);
    for (qint64 d = last - 29; d <= last; ++d) {
        InsightRecordTrend::Point point;
        point.day = DayMath::dayString(d);
        if (const auto it = series.find(point.day); it != series.end()) point.value = it->second;
        trend.points.append(std::move(point));
    }
    trend.previousBest = previousBest;
    trend.trafficSource = source;
    return trend;
}

// When the strip is well formed it replaces the card's chart (and quiet period) and the detail gets
// `sentence`; otherwise the card stays as it is.
inline void attachTrend(Insight& insight, InsightRecordTrend trend, const QString& sentence) {
    if (!insight.presentation || !trend.isWellFormed()) return;
    insight.presentation->chart.reset();
    insight.presentation->quietPeriod.reset();
    insight.presentation->recordTrend = std::move(trend);
    insight.detail += sentence;
}

// The day `days` after (before, when negative) a day string.
inline QString offsetDay(const QString& day, qint64 days) {
    return DayMath::dayString(DayMath::dayNumber(day) + days);
}

}  // namespace orv
