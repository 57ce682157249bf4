/*
 * Answers coverage and sum queries over one app's breakdown rows, merges new days into an earlier
 * file and converts the result to and from JSON. dailyTotals() and uncoveredDates() rest on
 * covers(), which asks schema() first and falls back on the day's rows, while latestCoveredDate()
 * reads the rows alone. merging() fills schemas and dateSchema together, and schema() later
 * follows the index from one to the other. Rows are kept in a map ordered by day text, so date
 * ranges are walks between two bounds.
 */
#include "Model/Metrics/BreakdownFile.h"

#include <algorithm>

#include "platform/JsonCoding.h"

namespace orv {

namespace {
// Shared by fromJson and toJson, so that generatedAt is written in the form it is read in.
constexpr auto kDates = json::DateForm::iso8601;
}  // namespace

// A fixed order matters because adding doubles in another order can change the last digits of a
// sum.
QStringList BreakdownFile::distinctSorted(const QStringList& keys) {
    QStringList out = keys;
    std::sort(out.begin(), out.end());
    // std::unique drops only equal neighbours, so the sort has to come first: units, sales, units
    // becomes sales, units, units and then sales, units.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QSet<BreakdownDimension> BreakdownFile::dimensionSet() const {
    QSet<BreakdownDimension> set;
    for (const QString& raw : dimensions)
        if (const auto dimension = BreakdownDimension::fromRawValue(raw)) set.insert(*dimension);
    return set;
}

std::optional<BreakdownSchema> BreakdownFile::schema(const QString& forDate) const {
    const auto it = dateSchema.find(forDate);
    // The index may come straight from JSON, so both ends are checked before it is narrowed and
    // used: with two schemas, -1 and 2 both give nothing.
    if (it == dateSchema.end() || it->second < 0 || it->second >= schemas.size()) return std::nullopt;
    return schemas[qsizetype(it->second)];
}

bool BreakdownFile::covers(BreakdownDimension dimension, const QString& onDate,
                           const QSet<QString>& metrics) const {
    const QString raw = dimension.rawValue();
    // A schema settles the question alone. A day whose schema lists the dimension and metrics is
    // covered even without rows, and rows for a dimension missing from the schema do not make it
    // covered.
    if (const auto daySchema = schema(onDate)) {
        if (!daySchema->dimensions.contains(raw)) return false;
        for (const QString& metric : metrics)
            if (!daySchema->metrics.contains(metric)) return false;
        return true;
    }
    // Without a schema, a day's rows are the only evidence of what was collected.
    const auto day = rows.find(onDate);
    if (day == rows.end() || day->second.empty()) return true;
    for (const auto& [metric, byDimension] : day->second)
        if (byDimension.count(raw)) return true;
    return false;
}

std::map<QString, BreakdownFile::Categories> BreakdownFile::dailyTotals(BreakdownDimension dimension,
                                                                        const QStringList& metrics) const {
    std::map<QString, Categories> totals;
    const QString raw = dimension.rawValue();
    if (!dimensions.contains(raw)) return totals;
    const QStringList keys = distinctSorted(metrics);
    // The sorted list fixes the order of adding; the set serves the lookups in covers().
    const QSet<QString> keySet(keys.begin(), keys.end());
    for (const auto& [day, byMetric] : rows) {
        if (!covers(dimension, day, keySet)) continue;
        // Taking the reference creates the day's entry before any value is found. That keeps a
        // covered day without data (empty map) apart from an uncovered day (no entry).
        Categories& sums = totals[day];
        for (const QString& key : keys) {
            const auto metric = byMetric.find(key);
            if (metric == byMetric.end()) continue;
            const auto categories = metric->second.find(raw);
            if (categories == metric->second.end()) continue;
            // A category starts at 0 when first met: one metric with US 3 and another with US 2
            // and DE 1 give US 5 and DE 1.
            for (const auto& [category, value] : categories->second) sums[category] += value;
        }
    }
    return totals;
}

QStringList BreakdownFile::uncoveredDates(BreakdownDimension dimension, const QStringList& metrics,
                                          const QString& from, const QString& through) const {
    const QStringList keys = distinctSorted(metrics);
    const QSet<QString> keySet(keys.begin(), keys.end());
    QStringList days;
    // Only days that have an entry in rows are looked at, so a day missing from the map is not
    // listed. When from lies after through, the first step already ends the loop.
    for (auto it = rows.lower_bound(from); it != rows.end() && it->first <= through; ++it)
        if (!covers(dimension, it->first, keySet)) days.append(it->first);
    return days;
}

std::optional<QString> BreakdownFile::latestCoveredDate(BreakdownDimension dimension,
                                                        const QStringList& metrics, const QString& from,
                                                        const QString& through) const {
    const QString raw = dimension.rawValue();
    if (!dimensions.contains(raw) || through < from) return std::nullopt;
    // Walk back from the last day at or before `through`.
    for (auto it = std::make_reverse_iterator(rows.upper_bound(through));
         it != rows.rend() && it->first >= from; ++it) {
        for (const QString& key : metrics) {
            const auto metric = it->second.find(key);
            // The entry's presence is enough; its category map may be empty.
            if (metric != it->second.end() && metric->second.count(raw)) return it->first;
        }
    }
    return std::nullopt;
}

BreakdownFile BreakdownFile::merging(const std::optional<BreakdownFile>& previous, const Rows& rows,
                                     const QSet<BreakdownDimension>& dimensions,
                                     const std::optional<BreakdownSchema>& schema,
                                     const std::map<QString, BreakdownSchema>& schemasByDate,
                                     const QSet<QString>& preservingSchemasOf, const QDateTime& generatedAt) {
    // The explicit copy is a temporary and so selects the overload below; passing rows itself
    // would call this same overload without end.
    return merging(previous, Rows(rows), dimensions, schema, schemasByDate, preservingSchemasOf, generatedAt);
}

BreakdownFile BreakdownFile::merging(const std::optional<BreakdownFile>& previous, Rows&& newRows,
                                     const QSet<BreakdownDimension>& dimensions,
                                     const std::optional<BreakdownSchema>& schema,
                                     const std::map<QString, BreakdownSchema>& schemasByDate,
                                     const QSet<QString>& preservingSchemasOf, const QDateTime& generatedAt) {
    BreakdownFile merged;
    merged.version = 1;
    merged.generatedAt = generatedAt;

    // Without a previous file the merged rows are the new rows themselves; the loops below only read
    // the new days, which `rows` names either way.
    if (previous) {
        merged.rows = previous->rows;
        // Only the day's contents are moved out. The keys stay in newRows, and the schema loop
        // below needs nothing but the keys.
        for (auto& [day, entry] : newRows) merged.rows[day] = std::move(entry);
    } else {
        merged.rows = std::move(newRows);
    }
    // Without a previous file newRows has just been moved from, so its days must be read from
    // merged.rows.
    const Rows& rows = previous ? newRows : merged.rows;

    QSet<BreakdownDimension> allDimensions = dimensions;
    if (previous) allDimensions.unite(previous->dimensionSet());
    // A QSet has no dependable order; the sort that follows makes equal inputs give equal lists.
    for (BreakdownDimension d : allDimensions) merged.dimensions.append(d.rawValue());
    std::sort(merged.dimensions.begin(), merged.dimensions.end());

    std::map<QString, BreakdownSchema> daySchemas;
    if (previous) {
        // Schemas are carried over by value, not by index, because the indexes are numbered afresh
        // below. A previous schema whose day has no rows is dropped.
        for (const auto& [day, entry] : merged.rows)
            if (auto kept = previous->schema(day)) daySchemas[day] = std::move(*kept);
    }
    // A replaced day still holds its previous schema here. It is overwritten, deliberately left,
    // or erased, so that new rows are not described by an old schema unless the caller asked to
    // preserve it.
    for (const auto& [day, entry] : rows) {
        if (const auto given = schemasByDate.find(day); given != schemasByDate.end())
            daySchemas[day] = given->second;
        else if (preservingSchemasOf.contains(day))
            continue;
        else if (schema)
            daySchemas[day] = *schema;
        else
            daySchemas.erase(day);
    }

    // Days with schemas A, B, A give schemas [A, B] and the indexes 0, 1, 0.
    for (const auto& [day, daySchema] : daySchemas) {
        qsizetype index = merged.schemas.indexOf(daySchema);
        if (index < 0) {
            index = merged.schemas.size();
            merged.schemas.append(daySchema);
        }
        merged.dateSchema[day] = index;
    }
    return merged;
}

BreakdownFile BreakdownFile::fromJson(const json::Object& o) {
    BreakdownFile file;
    file.version = o.get<qint64>(QStringLiteral("version"));
    file.generatedAt = o.getDate(QStringLiteral("generatedAt"), kDates);
    file.dimensions = o.get<QStringList>(QStringLiteral("dimensions"));
    file.rows = o.get<Rows>(QStringLiteral("rows"));
    file.schemas = o.get<QList<BreakdownSchema>>(QStringLiteral("schemas"), {});
    // The indexes are not checked against schemas here; schema() does that at each lookup.
    file.dateSchema = o.get<std::map<QString, qint64>>(QStringLiteral("dateSchema"), {});
    return file;
}

QJsonObject BreakdownFile::toJson() const {
    json::ObjectBuilder b;
    b.set(QStringLiteral("version"), version)
        .setDate(QStringLiteral("generatedAt"), generatedAt, kDates)
        .set(QStringLiteral("dimensions"), dimensions)
        .set(QStringLiteral("rows"), rows)
        .set(QStringLiteral("schemas"), schemas)
        .set(QStringLiteral("dateSchema"), dateSchema);
    return b;
}

}  // namespace orv
