#pragma once
// The Insights list's measurements and texts: the card size set and the grid's columns for the
// measured grid width and viewport height, and the texts of the "Clear All" tip and the empty state
// for the filter. A category is named by one singular word here ("No error insights right now").
//
// Pure; any thread.
#include <QString>

#include "Model/Insights/Insight.h"
#include "app/Models/Insights/InsightCardMetrics.h"

namespace orv {

class InsightsListLayout {
public:
    InsightsListLayout() = delete;

    static constexpr double columnSpacing = 16;
    static constexpr double rowSpacing = 16;
    static constexpr double cardShotColumnWidth = 328.5;

    // Compact while measured and either narrower than 842 or shorter than 786; always regular for
    // card shots or before the viewport is measured.
    static InsightCardMetrics metrics(bool cardShots, double gridWidth, double viewportHeight);
    // The adaptive columns' minimum width: 245 below 842, else a third of the width less the gaps
    // (at most 300; 300 while unmeasured).
    static double minimumColumnWidth(double gridWidth);
    // How many columns of at least `minimum` fit, at least 1.
    static int columnCount(double gridWidth, double minimum);
    // Each column's width when `columns` share the width.
    static double columnWidth(double gridWidth, int columns);

    // "rating", "problem", "error", ... (lower case, singular).
    static QString filterWord(const Insight::Filter& filter);
    static QString clearAllTip(const Insight::Filter& filter);
    static QString emptySymbol(const Insight::Filter& filter);
    static QString emptyTitle(const Insight::Filter& filter);
    static QString emptyMessage(const Insight::Filter& filter);
};

}  // namespace orv
