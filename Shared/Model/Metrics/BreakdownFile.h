#pragma once
// One analytics report's breakdown rows for one app: for every day, metric and dimension, the
// value of every category of that dimension, with the schema (metrics and dimensions) each day was
// collected with. Built by the analytics database readers and the sales-report readers; read by
// the detectors, charts, tables and insight cards. Earlier data kept on disk as gzip-compressed JSON
// in this form is read by the import into the analytics database.
//
// JSON: "version", "generatedAt" (ISO-8601, whole seconds, "Z"), "dimensions", "rows" required;
// "schemas" (missing: empty) and "dateSchema" (missing: empty) optional; all six always written.
// A "dateSchema" entry may point outside "schemas": that day then has no schema.
//
// Plain values; nothing here logs, throws (JSON reading aside) or touches files. Day strings are
// compared as text, which is calendar order for canonical days.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "Catalog/BreakdownDimension.h"
#include "Model/Metrics/BreakdownSchema.h"

namespace orv {

namespace json {
class Object;
}

struct BreakdownFile {
    // category -> value
    using Categories = std::map<QString, double>;
    // day -> metric key -> dimension raw value -> category -> value
    using Rows = std::map<QString, std::map<QString, std::map<QString, Categories>>>;

    // 1 for files built by merging.
    qint64 version = 1;
    QDateTime generatedAt;
    // Raw values of the dimensions the file holds; sorted when built by merging.
    QStringList dimensions;
    Rows rows;
    // The distinct schemas of the days.
    QList<BreakdownSchema> schemas;
    // day -> index into `schemas`.
    std::map<QString, qint64> dateSchema;

    bool operator==(const BreakdownFile&) const = default;

    // Metric keys each once, in text order: the order in which their values are summed.
    static QStringList distinctSorted(const QStringList& keys);

    // The entries of `dimensions` that name a dimension; unknown texts are dropped.
    QSet<BreakdownDimension> dimensionSet() const;
    // The day's schema, or nothing when it has none or its index is out of range.
    std::optional<BreakdownSchema> schema(const QString& forDate) const;
    // Whether the day was collected with the dimension and all the metrics. A day without a schema
    // counts as covered when it has no rows, or when any of its metrics (requested or not) has an
    // entry for the dimension.
    bool covers(BreakdownDimension dimension, const QString& onDate, const QSet<QString>& metrics) const;
    // For every covered day, the category values of the dimension summed over the metrics (each
    // counted once); a covered day without data gets an empty map. Empty when the file does not hold
    // the dimension.
    std::map<QString, Categories> dailyTotals(BreakdownDimension dimension, const QStringList& metrics) const;
    // The days of `rows` within from...through (inclusive) that are not covered, ascending.
    QStringList uncoveredDates(BreakdownDimension dimension, const QStringList& metrics, const QString& from,
                               const QString& through) const;
    // The latest day within from...through on which one of the metrics has an entry for the dimension
    // (schemas play no part); nothing when there is none or the file does not hold the dimension.
    std::optional<QString> latestCoveredDate(BreakdownDimension dimension, const QStringList& metrics,
                                             const QString& from, const QString& through) const;

    // A new file: `previous`'s rows with every day of `rows` replaced whole; the dimensions of both;
    // day schemas kept from `previous`, then for each new day taken from `schemasByDate`, else kept
    // when the day is in `preservingSchemasOf`, else `schema`, else none. Equal schemas share one
    // index, numbered in day order. Version 1, generated at `generatedAt`.
    static BreakdownFile merging(const std::optional<BreakdownFile>& previous, const Rows& rows,
                                 const QSet<BreakdownDimension>& dimensions,
                                 const std::optional<BreakdownSchema>& schema,
                                 const std::map<QString, BreakdownSchema>& schemasByDate,
                                 const QSet<QString>& preservingSchemasOf, const QDateTime& generatedAt);
    // The same, taking the rows over instead of copying them.
    static BreakdownFile merging(const std::optional<BreakdownFile>& previous, Rows&& rows,
                                 const QSet<BreakdownDimension>& dimensions,
                                 const std::optional<BreakdownSchema>& schema,
                                 const std::map<QString, BreakdownSchema>& schemasByDate,
                                 const QSet<QString>& preservingSchemasOf, const QDateTime& generatedAt);

    static BreakdownFile fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
