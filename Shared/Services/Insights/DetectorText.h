#pragma once
// Text pieces, the 30-day strip and the small day scans the metric detectors share. Pure apart from
// the review input's cache (impressionsBySource); any thread.
#include <QString>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include "Model/Insights/Insight.h"
#include "Model/Metrics/BreakdownFile.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Services/Insights/BreakdownNeed.h"
#include "Services/Insights/InsightReviewInput.h"
#include "Services/Insights/MetricReportNames.h"
#include "platform/DayMath.h"
#include "platform/ValueFormatting.h"

namespace orv {

// The value rounded to a whole number, halves away from zero, then grouped: 1234.5 gives "1,235".
inline QString wholeNumberText(double value) {
    const double rounded = std::round(value);
    return formatNumber(rounded == 0 ? 0.0 : rounded, 0);
}

// A share as a whole percent, halves away from zero: 0.125 gives "13".
inline QString wholePercentText(double share) {
    return QString::number(static_cast<qint64>(std::round(share * 100)));
}

// A share as a percent to a tenth, halves away from zero, the tenth written only when not 0:
// 0.0346 gives "3.5", 0.05 gives "5".
inline QString tenthPercentText(double share) {
    const double tenths = std::round(share * 1000);
    const double percent = (tenths == 0 ? 0.0 : tenths) / 10;
    return formatNumber(percent, std::fmod(tenths, 10) == 0 ? 0 : 1);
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

// attachTrend with the strip of `series` ending on `end` and the sentence naming that day.
inline void attachTrendEndingOn(Insight& insight, const QString& end, const std::map<QString, double>& series,
                                double previousBest,
                                std::optional<InsightRecordTrend::TrafficSource> source) {
    attachTrend(insight, trendEndingOn(end, series, previousBest, source),
                QStringLiteral(" The chart shows 30 calendar days ending on %1.").arg(mediumDayLabel(end)));
}

// Whether a card's comparison chart may give way to three dated weeks: its presentation is well formed
// and carries a chart.
inline bool takesThreeWeeks(const Insight& insight) {
    return insight.presentation && insight.presentation->isWellFormed() && insight.presentation->chart;
}

// Replaces the card's chart by three seven-day periods (same title, unit and threshold) when `points`
// holds all three; otherwise the chart stays.
inline void attachThreeWeeks(Insight& insight, QList<InsightChart::Point> points) {
    if (points.size() != 3 || !takesThreeWeeks(insight)) return;
    InsightChart& chart = *insight.presentation->chart;
    chart.style = InsightChart::Style::threeWeeks;
    chart.points = std::move(points);
    chart.caption = QStringLiteral("Each date marks the start of a seven-day period.");
}

// Whether the sales reports supplied `metric` on any day from `from` through `through`.
inline bool hasSalesReportDay(const DailyMetricsByDay& daily, const QString& from, const QString& through,
                              const QString& metric) {
    for (auto it = daily.lower_bound(from); it != daily.end() && it->first <= through; ++it)
        if (it->second.salesReportMetrics && it->second.salesReportMetrics->contains(metric)) return true;
    return false;
}

// Day -> source -> impressions of the impressions report (BreakdownFile::dailyTotals by source), read
// once per review input and shared by the traffic detectors; empty without the report.
using ImpressionsBySource = std::map<QString, BreakdownFile::Categories>;
// The breakdown impressionsBySource reads.
inline QList<BreakdownNeed> impressionsBySourceNeeds() {
    const auto& report = impressionsReportName();
    if (!report) return {};
    return {BreakdownNeed(*report, BreakdownDimension::source, {QStringLiteral("impressions")})};
}
inline std::shared_ptr<const ImpressionsBySource> impressionsBySource(const InsightReviewInput& input) {
    return input.shared->value<std::shared_ptr<const ImpressionsBySource>>(
        QStringLiteral("impressionsBySource"), [&] {
            const QList<BreakdownNeed> needs = impressionsBySourceNeeds();
            const auto table = needs.isEmpty() ? nullptr : input.dailySplits(needs.first());
            if (!table) return std::make_shared<const ImpressionsBySource>();
            return std::make_shared<const ImpressionsBySource>(table->byDay());
        });
}

// Day -> the impressions of the sources `counts` accepts, summed; every day of `perDay` kept.
template <class Counts>
std::map<QString, double> sourceSeries(const ImpressionsBySource& perDay, Counts counts) {
    std::map<QString, double> series;
    for (const auto& [day, sources] : perDay) {
        double sum = 0;
        for (const auto& [source, value] : sources)
            if (counts(source)) sum += value;
        series.emplace_hint(series.end(), day, sum);
    }
    return series;
}

// The day `days` after (before, when negative) a day string.
inline QString offsetDay(const QString& day, qint64 days) {
    return DayMath::dayString(DayMath::dayNumber(day) + days);
}

}  // namespace orv
