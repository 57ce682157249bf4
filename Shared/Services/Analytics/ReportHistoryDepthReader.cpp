/*
 * Runs two grouped queries, one on coverage by report and access type and one on baseline
 * coverage, and merges their rows by report name into records of up to three spans. `load` passes
 * `readDepths` to BreakdownSource::read, which supplies the store. `summary` needs no database: it
 * walks the report catalogue and looks each report up in the list, so a report without data still
 * gets an entry.
 */
#include "Services/Analytics/ReportHistoryDepthReader.h"

#include <QFileInfo>
#include <QStringList>
#include <map>

#include "Catalog/ReportSpec.h"
#include "Services/Analytics/BreakdownSource.h"

namespace orv {

namespace {

// Expects first day, last day and day count in three adjacent columns from `firstColumn`; one
// missing value voids the whole span. The count is of days held, not the distance between the
// ends: data for the 1st, 2nd and 5th gives 3.
std::optional<ReportHistoryDepth::Span> spanOf(const SQLiteStatement& row, int firstColumn) {
    const auto first = row.text(firstColumn), last = row.text(firstColumn + 1);
    const auto days = row.integer(firstColumn + 2);
    if (!first || !last || !days) return std::nullopt;
    return ReportHistoryDepth::Span{*first, *last, *days};
}

QList<ReportHistoryDepth> readDepths(AnalyticsStore& store) {
    std::map<QString, ReportHistoryDepth> byName;
    // A day can be covered in several scopes of one access type, hence the DISTINCT count.
    SQLiteStatement coverage = store.database().prepare(
        QStringLiteral("SELECT r.name, s.access_type, min(d.date), max(d.date), count(DISTINCT c.day)\n"
                       "FROM coverage c JOIN scope s ON s.id = c.scope JOIN report r ON r.id = c.report\n"
                       "JOIN day d ON d.id = c.day GROUP BY r.name, s.access_type"));
    while (coverage.step()) {
        const auto name = coverage.text(0), access = coverage.text(1);
        const auto span = spanOf(coverage, 2);
        if (!name || !access || !span) continue;
        // Creates the record on first sight; a report's other access type then fills the same one.
        // Any access type but the one-time snapshot lands in `ongoing`.
        ReportHistoryDepth& depth = byName[*name];
        depth.reportName = *name;
        (*access == QLatin1String(AnalyticsStore::oneTimeSnapshot) ? depth.snapshot : depth.ongoing) = span;
    }
    coverage.finalize();
    SQLiteStatement baseline = store.database().prepare(QStringLiteral(
        "SELECT r.name, min(d.date), max(d.date), count(*)\n"
        "FROM baseline_coverage b JOIN report r ON r.id = b.report JOIN day d ON d.id = b.day\n"
        "GROUP BY r.name"));
    while (baseline.step()) {
        const auto name = baseline.text(0);
        const auto span = spanOf(baseline, 1);
        if (!name || !span) continue;
        // A report with baseline data alone gets its record here.
        ReportHistoryDepth& depth = byName[*name];
        depth.reportName = *name;
        depth.baseline = span;
    }
    QList<ReportHistoryDepth> depths;
    for (auto& [name, depth] : byName) depths.append(depth);
    return depths;
}

}  // namespace

std::optional<QList<ReportHistoryDepth>> ReportHistoryDepthReader::load(const DataPath& cacheDir) {
    // Answered before the read, so a missing database gives an empty list, not an absent one.
    if (!QFileInfo::exists(cacheDir.child(QLatin1String(BreakdownSource::databaseFileName)).path()))
        return QList<ReportHistoryDepth>{};
    return BreakdownSource::read<QList<ReportHistoryDepth>>(cacheDir, readDepths);
}

QString ReportHistoryDepthReader::summary(const QList<ReportHistoryDepth>& depths) {
    std::map<QString, const ReportHistoryDepth*> byName;
    // The pointers lead into `depths`, which outlives the map; of two records with one name the
    // later counts.
    for (const ReportHistoryDepth& depth : depths) byName[depth.reportName] = &depth;
    QStringList entries;
    // Catalogue order decides the output order, and a record whose name the catalogue lacks is
    // left out.
    for (const ReportSpec& spec : ReportSpec::all()) {
        QStringList parts;
        if (auto it = byName.find(spec.name); it != byName.end()) {
            const std::pair<const char*, const std::optional<ReportHistoryDepth::Span>*> tagged[] = {
                {"snap", &it->second->snapshot},
                {"ongo", &it->second->ongoing},
                {"base", &it->second->baseline}};
            // The first `arg` call fills %1 to %3 together, leaving %4 for the count; the "d" is
            // literal, so 90 days read "(90d)".
            for (const auto& [tag, span] : tagged)
                if (*span)
                    parts.append(QStringLiteral("%1 %2\u2026%3 (%4d)")
                                     .arg(QLatin1String(tag), (*span)->first, (*span)->last)
                                     .arg((*span)->days));
        }
        entries.append(spec.shortName + QLatin1Char(' ') +
                       (parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char(' '))));
    }
    return entries.join(QStringLiteral("; "));
}

}  // namespace orv
