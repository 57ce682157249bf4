#pragma once
// The figures and texts of an insight card's chart: which of the seven layouts it takes, the
// value ranges its marks are scaled to, the sale-split title, the page-conversion change line, the
// expectation headline and the spoken value assistive technology reads. Values that are not
// finite never reach a card (its chart is checked first); these functions still give a text and a
// range for them rather than fail.
//
// Numbers in the change line and the headline follow the user's locale (0 to 1 fraction digits);
// every other value is written by the chart's unit. Pure; any thread.
#include <QString>
#include <optional>
#include <utility>

#include "Model/Insights/InsightChart.h"
#include "app/Models/Insights/InsightCardContent.h"

namespace orv {

class InsightChartFigures {
public:
    enum class Layout {
        stoppedDownloads,
        pageConversion,
        expectation,
        readings,
        weeklyTrend,
        averageRating,
        saleSplit
    };

    struct ConversionChange {
        std::optional<QString> symbolName;  // "arrow.up" or "arrow.down"
        QString text;
        QString spokenText;
        bool operator==(const ConversionChange&) const = default;
    };

    InsightChartFigures() = delete;

    static Layout layout(const InsightChart& chart, const InsightCardContent::ChartFlags& flags);
    // The title line: the chart's title, or "You now keep ≈ 85¢ per $1 sold" for a sale split.
    static QString titleText(const InsightChart& chart);
    static double largestValue(const InsightChart& chart);
    // Value ranges (low, high) of the layouts' marks.
    static std::pair<double, double> readingsDomain(const InsightChart& chart);
    static std::pair<double, double> weeklyTrendDomain(const InsightChart& chart);
    // The dashed threshold rule sits at threshold − 0.05 inside this range.
    static std::pair<double, double> averageRatingDomain(const InsightChart& chart);
    // Day numbers of the first and last point, at least one day apart.
    static std::pair<double, double> averageRatingDays(const InsightChart& chart);
    static double averageRatingRule(const InsightChart& chart);
    // "4.0★"
    static QString averageRatingRuleLabel(const InsightChart& chart);
    static ConversionChange conversionChange(double from, double to);
    // "2.5× expected", "75% below expected"; nothing unless two points with an expected value of 1
    // or more.
    static std::optional<QString> expectationHeadline(const InsightChart& chart);
    // The share text on a sale-split bar: "85%" for a share of at least 0.12, else nothing.
    static std::optional<QString> shareText(double share);
    // The name of a page-conversion row, from the length of the span its label names ("Feb 17–Mar
    // 16" is four weeks): "Previous 4 weeks" for the first point, "Recent 2 weeks" for the others;
    // those two texts when the label names no span.
    static QString pageConversionRowName(const InsightChart::Point& point, bool current);
    static QString spokenValue(const InsightChart& chart, const InsightCardContent::ChartFlags& flags);
    // A number in the user's locale with 0 to 1 fraction digits.
    static QString localeNumber(double value);
};

}  // namespace orv
