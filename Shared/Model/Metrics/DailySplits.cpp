/*
 * Flattens the nested day, metric, dimension and category maps of a breakdown file into one table,
 * and turns rows of it back into maps. The build passes over the covered days twice: the first
 * pass fixes the rows and columns, the second adds each value into the cell they give. Plain
 * per-day maps are wrapped in a one-metric file and take the same path. The lookups depend on days
 * and categories being in ascending order.
 */
#include "Model/Metrics/DailySplits.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace orv {

DailySplits DailySplits::of(const BreakdownFile& file, BreakdownDimension dimension,
                            const QStringList& metrics) {
    DailySplits table;
    const QString raw = dimension.rawValue();
    table.holdsDimension = file.dimensions.contains(raw);
    // The cells add up in the order of these keys, and a floating-point sum can change in its last
    // bits with the order.
    const QStringList keys = BreakdownFile::distinctSorted(metrics);
    const QSet<QString> keySet(keys.begin(), keys.end());
    // The days and categories first, then the cells in place.
    std::vector<const std::map<QString, std::map<QString, BreakdownFile::Categories>>*> rows;
    QSet<QString> names;
    for (const auto& [day, byMetric] : file.rows) {
        if (!file.covers(dimension, day, keySet)) continue;
        table.days.append(day);
        table.stamped.push_back(file.schema(day).has_value() ? 1 : 0);
        // Pointers into the file, which must outlive the build. A row is pushed together with its
        // day, so rows[d] always belongs to days[d].
        rows.push_back(&byMetric);
        for (const QString& key : keys)
            if (const auto metric = byMetric.find(key); metric != byMetric.end())
                if (const auto categories = metric->second.find(raw); categories != metric->second.end())
                    for (const auto& [category, value] : categories->second) names.insert(category);
    }
    table.categories = QStringList(names.begin(), names.end());
    // The set has no order of its own; entriesOn needs ascending names for its insertion hint.
    std::sort(table.categories.begin(), table.categories.end());
    QHash<QString, qsizetype> column;
    for (qsizetype c = 0; c < table.categories.size(); ++c) column.insert(table.categories[c], c);
    // Both sizes are widened before multiplying.
    const std::size_t cells = std::size_t(table.days.size()) * std::size_t(table.categories.size());
    table.values.assign(cells, 0.0);
    table.entries.assign(cells, 0);
    for (std::size_t d = 0; d < rows.size(); ++d)
        for (const QString& key : keys) {
            const auto metric = rows[d]->find(key);
            if (metric == rows[d]->end()) continue;
            const auto categories = metric->second.find(raw);
            if (categories == metric->second.end()) continue;
            for (const auto& [category, value] : categories->second) {
                // Row by row: with 3 categories, day 2 and column 1 land at 2 * 3 + 1 = 7, the
                // same formula that value and hasEntry use.
                const std::size_t at =
                    d * std::size_t(table.categories.size()) + std::size_t(column.value(category));
                table.values[at] += value;
                // Kept apart from the value, so an entry of 0 differs from no entry.
                table.entries[at] = 1;
            }
        }
    return table;
}

DailySplits DailySplits::of(const std::map<QString, BreakdownFile::Categories>& byDay) {
    BreakdownFile file;
    file.dimensions = {QStringLiteral("territory")};
    const BreakdownSchema schema{{QStringLiteral("value")}, {QStringLiteral("territory")}};
    file.schemas = {schema};
    for (const auto& [day, categories] : byDay) {
        file.rows[day][QStringLiteral("value")][QStringLiteral("territory")] = categories;
        // Index of the single schema listed above.
        file.dateSchema[day] = 0;
    }
    return of(file, BreakdownDimension::territory, {QStringLiteral("value")});
}

qsizetype DailySplits::dayIndex(const QString& day) const {
    const auto it = std::lower_bound(days.begin(), days.end(), day);
    // A day missing between two covered days finds the later one; the equality test turns that
    // into -1.
    return it != days.end() && *it == day ? qsizetype(it - days.begin()) : -1;
}

BreakdownFile::Categories DailySplits::entriesOn(qsizetype day) const {
    BreakdownFile::Categories entries;
    for (qsizetype c = 0; c < categories.size(); ++c)
        if (hasEntry(day, c)) entries.emplace_hint(entries.end(), categories[c], value(day, c));
    return entries;
}

std::map<QString, BreakdownFile::Categories> DailySplits::byDay(const QString& from,
                                                                const QString& through) const {
    std::map<QString, BreakdownFile::Categories> out;
    if (!holdsDimension) return out;
    for (qsizetype d = 0; d < days.size(); ++d) {
        // Days compare as text, and an empty bound leaves its side open.
        if ((!from.isEmpty() && days[d] < from) || (!through.isEmpty() && days[d] > through)) continue;
        out.emplace_hint(out.end(), days[d], entriesOn(d));
    }
    return out;
}

}  // namespace orv
