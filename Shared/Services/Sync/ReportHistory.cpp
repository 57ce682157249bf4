/*
 * Inflates and parses the history document into entries and a baseline, then folds both into
 * metrics per day and breakdown rows per report. load hands the bytes to decode, which either
 * fills a whole value or throws, so a caller does not get half a history. resolve walks the
 * entries in ladder order and lets the earlier one win for each day and metric; the baseline then
 * fills only the days for which no entry gave metrics. recordBaseline rebuilds that baseline from
 * older files and has to run before resolve for its days to count.
 */
#include "Services/Sync/ReportHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Catalog/ReportSpec.h"
#include "Services/Formats/Gzip.h"
#include "Services/Sync/InstanceCache.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

// A raw value that BreakdownDimension does not know is dropped without an error, so a document
// naming such a dimension still decodes.
QSet<BreakdownDimension> dimensionsOf(const QStringList& rawValues) {
    QSet<BreakdownDimension> dimensions;
    for (const QString& raw : rawValues)
        if (const auto dimension = BreakdownDimension::fromRawValue(raw)) dimensions.insert(*dimension);
    return dimensions;
}

AnalyticsSelection selectionFrom(const json::Object& object) {
    AnalyticsSelection selection;
    selection.metrics = object.get<AnalyticsSelection::Metrics>(QStringLiteral("metrics"));
    selection.breakdown = object.get<BreakdownFile::Rows>(QStringLiteral("breakdown"));
    selection.dimensions = dimensionsOf(object.get<QStringList>(QStringLiteral("dimensions")));
    selection.owner = object.get<std::map<QString, QString>>(QStringLiteral("owner"));
    // Read as optional, unlike the other keys: a selection without it decodes with an empty map.
    selection.winner = object.getOptional<std::map<QString, QString>>(QStringLiteral("winner"))
                           .value_or(std::map<QString, QString>());
    return selection;
}

QByteArray readWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The file “%1” couldn’t be read.").arg(QFileInfo(path).fileName()));
    const QByteArray bytes = file.readAll();
    // readAll cannot report a failure; it returns the bytes it got so far. Without this test a
    // file cut short by a read error would go on to be inflated as if it were whole.
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("The file “%1” couldn’t be read.").arg(QFileInfo(path).fileName()));
    return bytes;
}

// Keeps the items both lists hold, each once and sorted, so the result does not depend on the
// order of either list: [b, a, b] with [a, b, c] gives [a, b].
QStringList intersect(const QStringList& a, const QStringList& b) {
    QStringList both;
    for (const QString& item : a)
        if (b.contains(item) && !both.contains(item)) both.append(item);
    both.sort();
    return both;
}

}  // namespace

ReportHistory ReportHistory::decode(const QByteArray& document) {
    const json::Object root = json::Object::parse(document);
    ReportHistory history;
    history.version = root.get<qint64>(QStringLiteral("version"));
    // Tested before the other keys are read, so a document of another format fails with this
    // message and not with a type error from a key whose shape differs.
    if (history.version != 1)
        throw Error(QStringLiteral("The report history has a format this version can't read."), 256);
    const QJsonValue list = root.raw().value(QStringLiteral("entries"));
    // A missing key gives an undefined value, which is not an array either, so it ends in the same
    // type error as a value of the wrong type.
    if (!list.isArray()) json::throwTypeMismatch(QStringLiteral("entries"), QStringLiteral("array"), list);
    for (const QJsonValue& value : list.toArray()) {
        if (!value.isObject())
            json::throwTypeMismatch(QStringLiteral("entries"), QStringLiteral("object"), value);
        const json::Object object(value.toObject(), QStringLiteral("entries"));
        Entry entry;
        entry.requestID = object.get<QString>(QStringLiteral("requestID"));
        entry.accessType = object.get<QString>(QStringLiteral("accessType"));
        entry.reportID = object.get<QString>(QStringLiteral("reportID"));
        entry.reportName = object.get<QString>(QStringLiteral("reportName"));
        entry.selection = selectionFrom(
            json::Object(object.get<QJsonObject>(QStringLiteral("selection")), QStringLiteral("selection")));
        entry.schemas = object.get<std::map<QString, BreakdownSchema>>(QStringLiteral("schemas"));
        history.entries.append(std::move(entry));
    }
    const QJsonObject baselines = root.get<QJsonObject>(QStringLiteral("baseline"));
    for (auto it = baselines.begin(); it != baselines.end(); ++it) {
        if (!it.value().isObject())
            json::throwTypeMismatch(QStringLiteral("baseline"), QStringLiteral("object"), it.value());
        const json::Object object(it.value().toObject(), QStringLiteral("baseline"));
        Baseline baseline;
        baseline.metrics = object.get<AnalyticsSelection::Metrics>(QStringLiteral("metrics"));
        baseline.rows = object.get<BreakdownFile::Rows>(QStringLiteral("rows"));
        baseline.dimensions = dimensionsOf(object.get<QStringList>(QStringLiteral("dimensions")));
        baseline.schemas = object.get<std::map<QString, BreakdownSchema>>(QStringLiteral("schemas"));
        history.baseline.emplace(it.key(), std::move(baseline));
    }
    const QStringList days = root.get<QStringList>(QStringLiteral("baselineDays"));
    history.baselineDays = QSet<QString>(days.begin(), days.end());
    return history;
}

std::optional<ReportHistory> ReportHistory::load(const QString& cacheFolder) {
    const QString path = QDir(cacheFolder).filePath(QLatin1String(fileName));
    if (!QFileInfo::exists(path)) return std::nullopt;
    return decode(gunzipped(readWhole(path)));
}

// One pass per rank, so entries of the same rank keep the order they have in the document. The
// first pass goes by request ID alone; the second leaves that ID out so its entries are not listed
// twice. An entry of another access type is left out unless it has the ongoing request's ID.
QList<ReportHistory::Entry> ReportHistory::ladder(const QString& ongoingRequestID) const {
    QList<Entry> ordered;
    for (const Entry& entry : entries)
        if (entry.requestID == ongoingRequestID) ordered.append(entry);
    for (const Entry& entry : entries)
        if (entry.accessType == QLatin1String("ONGOING") && entry.requestID != ongoingRequestID)
            ordered.append(entry);
    for (const Entry& entry : entries)
        if (entry.accessType == QLatin1String("ONE_TIME_SNAPSHOT")) ordered.append(entry);
    return ordered;
}

void ReportHistory::recordBaseline(const std::optional<AppMetricsFile>& previous,
                                   const std::optional<QString>& breakdownsDir) {
    if (!previous) return;
    // These days are kept apart from the per-report baselines below. A day whose figures are all
    // zero can be missing from those, yet resolve still lists it because it stands here.
    baselineDays.clear();
    for (const auto& [day, metrics] : previous->daily)
        if (metrics.hasReportData) baselineDays.insert(day);
    for (const ReportSpec& spec : ReportSpec::all()) {
        std::optional<BreakdownFile> file;
        if (breakdownsDir) {
            // A missing or damaged breakdown file leaves `file` empty and the loop goes on: the
            // report's metrics are still carried, only without rows, dimensions and schemas.
            try {
                const QString path =
                    QDir(*breakdownsDir)
                        .filePath(InstanceCache::folderName(spec.name) + QStringLiteral(".json.gz"));
                file = json::decodeDocument<BreakdownFile>(gunzipped(readWhole(path)));
            } catch (const std::exception&) {
            }
        }
        Baseline entry;
        for (const auto& [day, metrics] : previous->daily) {
            if (!metrics.hasReportData) continue;
            std::map<QString, double> values;
            bool anyNonZero = false;
            for (const QString& key : spec.metricKeys) {
                if (const auto value = metrics.optionalValue(key)) {
                    values[key] = *value;
                    anyNonZero = anyNonZero || *value != 0;
                }
            }
            // A day counts for this report when a metric is not zero or the breakdown file has
            // rows for it. With {x: 0} and no rows the day is skipped; with {x: 0} and rows it is
            // kept, zero included.
            if (!anyNonZero && !(file && file->rows.count(day))) continue;
            entry.metrics[day] = values;
            if (file)
                if (const auto schema = file->schema(day)) entry.schemas[day] = *schema;
        }
        if (file) {
            // Copies the rows of all days, skipped ones too. resolve looks up rows only for days
            // found in entry.metrics, so the extra ones do not reach its result.
            entry.rows = file->rows;
            entry.dimensions = file->dimensionSet();
        }
        baseline[spec.name] = std::move(entry);
    }
}

// Builds each report on its own: first the ladder's entries in order, then the baseline for days
// still without metrics, then the copy into the result. The order of these steps decides who wins,
// because a later source adds only what is not there yet.
ReportHistory::Resolved ReportHistory::resolve(const QString& ongoingRequestID) const {
    Resolved result;
    // The index operator creates an empty entry, so a baseline day shows up in the result even if
    // no report has a figure for it.
    for (const QString& day : baselineDays) result.metrics[day];
    const QList<Entry> ordered = ladder(ongoingRequestID);
    for (const ReportSpec& spec : ReportSpec::all()) {
        AnalyticsSelection::Metrics metrics;
        BreakdownReport report;
        for (const Entry& entry : ordered) {
            if (entry.reportName != spec.name) continue;
            // Schemas are settled before this entry's metrics are merged further down, because the
            // test for new metrics compares with what earlier entries left. After the merge every
            // metric offered here would already be present and `added` would stay false.
            for (const auto& [day, schema] : entry.schemas) {
                const auto have = metrics.find(day);
                if (have == metrics.end()) {
                    report.schemas[day] = schema;
                    continue;
                }
                bool added = false;
                if (const auto offered = entry.selection.metrics.find(day);
                    offered != entry.selection.metrics.end())
                    for (const auto& metric : offered->second)
                        if (!have->second.count(metric.first)) added = true;
                // An entry that brings no new metric for the day has no part in its figures, so
                // its schema must not narrow the one in place.
                if (!added) continue;
                const auto current = report.schemas.find(day);
                // The day now mixes two sources, so its schema keeps only what both cover: metrics
                // [a, b] and [b, c] leave [b]. If the day had no figures or no schema yet, there
                // is nothing to combine and the new schema is taken whole.
                if (!have->second.empty() && current != report.schemas.end())
                    current->second = {intersect(current->second.metrics, schema.metrics),
                                       intersect(current->second.dimensions, schema.dimensions)};
                else
                    report.schemas[day] = schema;
            }
            for (const auto& [day, values] : entry.selection.metrics) {
                auto& target = metrics[day];
                // try_emplace leaves an existing value alone, which makes the earlier entry win:
                // {x: 5} followed by {x: 7, y: 2} gives {x: 5, y: 2}.
                for (const auto& [key, value] : values) target.try_emplace(key, value);
            }
            for (const auto& [day, byMetric] : entry.selection.breakdown) {
                auto& target = report.rows[day];
                for (const auto& [key, split] : byMetric) target.try_emplace(key, split);
            }
            report.dimensions.unite(entry.selection.dimensions);
        }
        if (const auto found = baseline.find(spec.name); found != baseline.end()) {
            const Baseline& carried = found->second;
            for (const auto& [day, values] : carried.metrics) {
                // The baseline fills whole days, not single metrics. If an entry gave only x for a
                // day, the baseline's y for that day is not added, and neither are its rows.
                if (metrics.count(day)) continue;
                metrics[day] = values;
                if (const auto rows = carried.rows.find(day); rows != carried.rows.end()) {
                    report.rows[day] = rows->second;
                    if (const auto schema = carried.schemas.find(day); schema != carried.schemas.end())
                        report.schemas[day] = schema->second;
                    else
                        report.unstamped.insert(day);
                }
            }
            report.dimensions.unite(carried.dimensions);
        }
        // A report without daily metric keys yields a breakdown only. For the others this is a
        // plain assignment, so when two reports carry the same key for a day, the later one in
        // ReportSpec::all() wins.
        if (!spec.dailyMetricKeys.isEmpty())
            for (const auto& [day, values] : metrics)
                for (const auto& [key, value] : values) result.metrics[day][key] = value;
        result.breakdowns[spec.name] = std::move(report);
    }
    return result;
}

}  // namespace orv
