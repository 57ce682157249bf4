/*
 * Packs a breakdown file into a few shared arrays: all dates joined in one text, all cells in one
 * list, and each category name once. A day holds only offsets into them, and a cell holds a
 * category number and a value. Days are appended in file order, and lowerBound later searches them
 * by date.
 */
#include "Model/Metrics/SummedBreakdown.h"

#include <algorithm>
#include <map>

#include "Model/Metrics/BreakdownFile.h"

namespace orv {

SummedBreakdown SummedBreakdown::of(const BreakdownFile& file, BreakdownDimension dimension,
                                    const QStringList& metrics) {
    SummedBreakdown summed;
    summed.dimensions = file.dimensions;
    summed.dimensions.sort();
    const QString raw = dimension.rawValue();
    const QStringList keys = BreakdownFile::distinctSorted(metrics);
    const QSet<QString> keySet(keys.begin(), keys.end());
    summed.days.reserve(file.rows.size());
    qsizetype dateLength = 0;
    for (const auto& row : file.rows) dateLength += row.first.size();
    summed.dates.reserve(dateLength);
    for (const auto& [date, byMetric] : file.rows) {
        Day day;
        // The offset is taken before the append: with dates of 10 characters, the third day starts
        // at 20.
        day.dateAt = static_cast<std::uint32_t>(summed.dates.size());
        // The length field has 16 bits. The same capped length cuts the appended text, so offsets
        // and text stay in step.
        day.dateLength = static_cast<std::uint16_t>(std::min<qsizetype>(date.size(), 0xffff));
        summed.dates.append(QStringView(date).left(day.dateLength));
        // An uncovered day still gets its record, but no cells: its first and end are equal.
        day.covered = file.covers(dimension, date, keySet);
        day.first = static_cast<std::uint32_t>(summed.cells.size());
        // The categories of each metric that has an entry for the dimension; summed when there are
        // several (a summed store read has one per day, already summed).
        std::vector<const BreakdownFile::Categories*> entries;
        for (const QString& key : keys) {
            const auto metric = byMetric.find(key);
            if (metric == byMetric.end()) continue;
            const auto categories = metric->second.find(raw);
            if (categories != metric->second.end()) entries.push_back(&categories->second);
        }
        day.hasEntry = !entries.empty();
        const auto append = [&](const QString& category, double value) {
            auto index = summed.categoryIndex.constFind(category);
            if (index == summed.categoryIndex.cend()) {
                // A copy of its own, apart from the reader's text that is freed next.
                const QString name(category.constData(), category.size());
                // The new number is the list's size before the append, so it is the name's
                // position in categories. Numbers follow first appearance, not name order.
                index =
                    summed.categoryIndex.insert(name, static_cast<std::uint32_t>(summed.categories.size()));
                summed.categories.append(name);
            }
            summed.cells.push_back({*index, value});
        };
        if (day.covered && entries.size() == 1) {
            // Adding 0.0 turns a negative zero into a plain zero, as the sums below do by starting
            // from 0.
            for (const auto& [category, value] : *entries.front()) append(category, 0.0 + value);
        } else if (day.covered) {
            // Values of one category are joined across metrics before any cell is written: 2 and 3
            // become a single cell of 5.
            std::map<QString, double> sums;
            for (const BreakdownFile::Categories* categories : entries)
                for (const auto& [category, value] : *categories) sums[category] += value;
            for (const auto& [category, value] : sums) append(category, value);
        }
        day.end = static_cast<std::uint32_t>(summed.cells.size());
        summed.days.push_back(std::move(day));
    }
    summed.cells.shrink_to_fit();
    return summed;
}

std::vector<SummedBreakdown::Day>::const_iterator SummedBreakdown::lowerBound(const QString& date) const {
    // Needs days in ascending date order. The result is the first day not before the date,
    // possibly a later day or the end, so an exact match has to be checked by the caller.
    return std::lower_bound(days.begin(), days.end(), date,
                            [this](const Day& day, const QString& value) { return this->date(day) < value; });
}

}  // namespace orv
