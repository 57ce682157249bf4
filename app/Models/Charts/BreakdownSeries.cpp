/*
 * Builds the stacked chart's data in two passes over the day rows. The first totals each category
 * over the range, which settles order, folding, shares and colour positions. The second sums the
 * rows again per time bucket, placing each value by the position the first pass gave its category.
 * The order of the category list therefore fixes the order of the cells in every bucket.
 */
#include "app/Models/Charts/BreakdownSeries.h"

#include <QHash>
#include <algorithm>

#include "platform/ValueFormatting.h"

namespace orv {

const QString& BreakdownSeries::otherID() {
    // The leading control character keeps this id apart from a category whose own id is plain
    // "other". The static string is created once, so the returned reference stays valid.
    static const QString id = QChar(0x0001) + QStringLiteral("other");
    return id;
}

BreakdownSeries::Result BreakdownSeries::build(const std::map<QString, std::map<QString, double>>& rows,
                                               BreakdownDimension dimension, const QString& start,
                                               const QString& end, GraphGranularity granularity) {
    Result result;
    const auto buckets = granularity.buckets(start, end);
    // Days are compared as text, so their format must sort in date order. The start must not sort
    // after the end, since the loop below walks from one iterator until it meets the other.
    const auto first = rows.lower_bound(start);
    const auto past = rows.upper_bound(end);

    // The map iterates in id order, so equal totals keep that order through the stable sort.
    std::map<QString, double> totals;
    for (auto it = first; it != past; ++it)
        for (const auto& [category, value] : it->second) totals[category] += value;
    QList<std::pair<QString, double>> ordered(totals.begin(), totals.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& entry : ordered) result.grandTotal += entry.second;

    // Folding needs more than eight categories: eight territories all stay, while nine become
    // eight plus an "Other" holding just the smallest. The remaining dimensions keep all their
    // categories.
    const bool folds =
        (dimension == BreakdownDimension::territory || dimension == BreakdownDimension::product) &&
        ordered.size() > maxKeptCategories;
    const qsizetype kept = folds ? maxKeptCategories : ordered.size();
    const auto shareOf = [&](double total) {
        return result.grandTotal > 0 ? total / result.grandTotal : 0.0;
    };
    QHash<QString, int> positionOf;
    for (qsizetype i = 0; i < kept; ++i) {
        const auto& [id, total] = ordered[i];
        QString name = id.isEmpty() ? QStringLiteral("Unknown") : id;
        if (dimension == BreakdownDimension::territory && !id.isEmpty()) name = dimension.displayValue(id);
        result.categories.append({id, name, total, shareOf(total), int(i)});
        positionOf.insert(id, int(i));
    }
    if (folds) {
        double folded = 0;
        for (qsizetype i = kept; i < ordered.size(); ++i) folded += ordered[i].second;
        result.categories.append({otherID(), QStringLiteral("Other"), folded, shareOf(folded), int(kept)});
    }
    // -1 marks that there is no folded category to fall back on.
    const int otherPosition = folds ? int(kept) : -1;

    for (qsizetype k = 0; k < buckets.size(); ++k) {
        const auto& bucket = buckets[k];
        QList<double> sums(result.categories.size(), 0.0);
        for (auto it = rows.lower_bound(bucket.start); it != rows.end() && it->first <= bucket.end; ++it) {
            for (const auto& [category, value] : it->second) {
                // A category that was folded has no entry of its own, so it lands on the position
                // of "Other", which is 8 when eight are kept. Without folding, an unknown category
                // gets -1 and is left out.
                const int position = positionOf.value(category, otherPosition);
                if (position >= 0) sums[position] += value;
            }
        }
        double total = 0;
        for (double s : sums) total += s;
        result.buckets.append({int(k), bucket.label, bucket.axisLabel,
                               dayRangeLabel(bucket.start, bucket.end, std::nullopt), bucket.start,
                               bucket.end, total});
        // A cell is written even when its sum is 0. BreakdownChartModel::cellValue() finds cells
        // by arithmetic on their position, so skipping one would shift all that follow.
        for (qsizetype c = 0; c < result.categories.size(); ++c) {
            const Category& category = result.categories[c];
            result.cells.append({QString::number(k) + u'|' + category.id, int(k), category.id,
                                 category.displayName, sums[c]});
        }
    }
    return result;
}

}  // namespace orv
