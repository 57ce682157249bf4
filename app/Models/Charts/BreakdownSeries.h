#pragma once
// A graph's metric split by a breakdown dimension, as the stacked chart and its table show it: the
// categories ordered by their total (beyond eight territories or products, the smallest folded into
// one "Other"), the time buckets of the chart's granularity, and one cell per bucket and category.
// Pure; any thread.
#include <QList>
#include <QString>
#include <map>

#include "Catalog/BreakdownDimension.h"
#include "app/Models/Charts/GraphGranularity.h"

namespace orv {

class BreakdownSeries {
public:
    BreakdownSeries() = delete;

    // The id of the folded category: U+0001 followed by "other".
    static const QString& otherID();
    static constexpr int maxKeptCategories = 8;

    struct Category {
        QString id;
        QString displayName;
        double total = 0;
        // total / grand total; 0 when the grand total is not above 0.
        double share = 0;
        // Position in the category list; the chart's colour comes from it.
        int colorIndex = 0;
        bool operator==(const Category&) const = default;
    };

    struct Bucket {
        int index = 0;
        QString label;
        QString axisLabel;
        // The day-range label of start...end, years shown.
        QString range;
        QString start;
        QString end;
        double total = 0;
        bool operator==(const Bucket&) const = default;
    };

    struct Cell {
        // "<bucket index>|<category id>".
        QString id;
        int bucketIndex = 0;
        QString categoryID;
        QString categoryDisplay;
        double value = 0;
        bool operator==(const Cell&) const = default;
    };

    struct Result {
        QList<Category> categories;
        QList<Bucket> buckets;
        // Bucket by bucket, each in category order: buckets x categories cells.
        QList<Cell> cells;
        double grandTotal = 0;
        bool operator==(const Result&) const = default;
    };

    // `rows`: day -> category -> value. Days outside start...end count nowhere. Categories of equal
    // total keep the order of their ids.
    static Result build(const std::map<QString, std::map<QString, double>>& rows,
                        BreakdownDimension dimension, const QString& start, const QString& end,
                        GraphGranularity granularity);
};

}  // namespace orv
