/*
 * Works out the card size set and the column grid from the measured grid width and viewport
 * height, and builds the list's texts from the active filter. The grid steps chain:
 * minimumColumnWidth gives a minimum that columnCount can take, and columnWidth then shares the
 * width among that count. The texts other than the symbol and title get their category word from
 * filterWord. Nothing is stored, so equal inputs give equal results.
 */
#include "app/Models/Insights/InsightsListLayout.h"

#include <algorithm>
#include <cmath>

namespace orv {

InsightCardMetrics InsightsListLayout::metrics(bool cardShots, double gridWidth, double viewportHeight) {
    // A grid width of 0 counts as unmeasured, so the height alone decides then: width 0 with
    // height 700 is compact.
    const bool compact =
        !cardShots && viewportHeight > 0 && ((gridWidth > 0 && gridWidth < 842) || viewportHeight < 786);
    return compact ? InsightCardMetrics::compact() : InsightCardMetrics::regular();
}

double InsightsListLayout::minimumColumnWidth(double gridWidth) {
    if (gridWidth > 0 && gridWidth < 842) return 245;
    // The 32 is two column gaps. At width 842 the third is 810 / 3 = 270, just enough to be used;
    // at 1000 it is 322 and is capped to 300. An unmeasured width gives a negative third and so
    // 300.
    const double third = std::floor((gridWidth - 32) / 3);
    return third >= 270 ? std::min(third, 300.0) : 300;
}

int InsightsListLayout::columnCount(double gridWidth, double minimum) {
    // The negated comparisons also turn away NaN, which must not reach the int conversion.
    if (!(gridWidth > 0) || !(minimum > 0)) return 1;
    // n columns have n - 1 gaps, so one gap is added to both sides of the division: (842 + 16) /
    // (270 + 16) = 3.
    return std::max(1, int(std::floor((gridWidth + columnSpacing) / (minimum + columnSpacing))));
}

double InsightsListLayout::columnWidth(double gridWidth, int columns) {
    columns = std::max(1, columns);
    return std::max(0.0, (gridWidth - columnSpacing * (columns - 1)) / columns);
}

QString InsightsListLayout::filterWord(const Insight::Filter& filter) {
    switch (filter.which()) {
        case Insight::Filter::Case::all:
            return QString();
        case Insight::Filter::Case::problems:
            return QStringLiteral("problem");
        case Insight::Filter::Case::category:
            break;
    }
    // Only the category case gets here, so the optional category is dereferenced without a check.
    switch (Insight::Category::Value(*filter.category())) {
        case Insight::Category::ratings:
            return QStringLiteral("rating");
        case Insight::Category::markets:
            return QStringLiteral("market");
        case Insight::Category::milestones:
            return QStringLiteral("milestone");
        case Insight::Category::reports:
            return QStringLiteral("report");
        case Insight::Category::errors:
            return QStringLiteral("error");
        default:
            return filter.title().toLower();
    }
}

QString InsightsListLayout::clearAllTip(const Insight::Filter& filter) {
    if (filter.which() == Insight::Filter::Case::all) return QStringLiteral("Dismiss every insight shown");
    return QStringLiteral("Dismiss the ") + filterWord(filter) + QStringLiteral(" insights shown");
}

QString InsightsListLayout::emptySymbol(const Insight::Filter& filter) {
    return filter.which() == Insight::Filter::Case::all ? QStringLiteral("lightbulb.max")
                                                        : QStringLiteral("line.3.horizontal.decrease.circle");
}

QString InsightsListLayout::emptyTitle(const Insight::Filter& filter) {
    if (filter.which() == Insight::Filter::Case::all) return QStringLiteral("No insights yet");
    return QStringLiteral("Nothing in ") + filter.title();
}

QString InsightsListLayout::emptyMessage(const Insight::Filter& filter) {
    if (filter.which() == Insight::Filter::Case::all)
        return QStringLiteral(
            "Orvenna reviews new data as it arrives and will let you know when it finds something "
            "important.");
    return QStringLiteral("No ") + filterWord(filter) + QStringLiteral(" insights right now \u2014 try All.");
}

}  // namespace orv
