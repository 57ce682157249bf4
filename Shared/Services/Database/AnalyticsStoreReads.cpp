// The reads that turn stored winners back into per-day numbers and breakdowns. None writes, so all
// of them work on a read-only store.
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <unordered_map>

#include "Services/Database/AnalyticsIDTexts.h"
#include "Services/Database/AnalyticsStore.h"

namespace orv {

namespace {

// The day range pushed into SQL through day ids, so a range read touches only the days asked for.
struct DayRange {
    std::optional<QString> from;
    std::optional<QString> through;

    QString clause(const char* column) const {
        const QString c = QLatin1String(column);
        if (from && through)
            return QStringLiteral(" AND %1 IN (SELECT id FROM day WHERE date >= ? AND date <= ?)").arg(c);
        if (from) return QStringLiteral(" AND %1 IN (SELECT id FROM day WHERE date >= ?)").arg(c);
        if (through) return QStringLiteral(" AND %1 IN (SELECT id FROM day WHERE date <= ?)").arg(c);
        return {};
    }
    // The same as a list of day ids in every case, which a read along a key that leads with the
    // report and the day seeks through day by day.
    QString seekClause(const char* column) const {
        if (from || through) return clause(column);
        return QStringLiteral(" AND %1 IN (SELECT id FROM day)").arg(QLatin1String(column));
    }
    void appendBindings(QList<SQLiteBinding>& bindings) const {
        if (from) bindings.append(*from);
        if (through) bindings.append(*through);
    }
};

// Steps a statement whose rows are (date, metric key, value) into `days`; with `onlyDays`, rows of
// other days are passed over.
void readDayMetricValues(SQLiteStatement& select, AnalyticsStore::DayTotals& days,
                         const QSet<QString>* onlyDays = nullptr) {
    while (select.step()) {
        const auto date = select.text(0), metric = select.text(1);
        const auto value = select.real(2);
        if (date && metric && value && (!onlyDays || onlyDays->contains(*date)))
            days[*date][*metric] = *value;
    }
}

QStringList intersect(const QStringList& a, const QStringList& b) {
    QStringList both;
    for (const QString& value : a)
        if (b.contains(value) && !both.contains(value)) both.append(value);
    both.sort();
    return both;
}

// What every pass of one breakdown read shares: the report and the day range.
struct ReportDays {
    std::int64_t report;
    DayRange range;

    // The report, the range's days, then `more`: the order of the passes' clauses.
    QList<SQLiteBinding> bindings(const QList<SQLiteBinding>& more = {}) const {
        QList<SQLiteBinding> values{report};
        range.appendBindings(values);
        values += more;
        return values;
    }
};

// The vocabularies a read meets, each read from the store once.
class VocabularyCache {
public:
    explicit VocabularyCache(AnalyticsStore& store) : m_store(store) {}

    std::optional<BreakdownSchema> operator()(std::int64_t id) {
        auto it = m_schemas.find(id);
        if (it == m_schemas.end()) it = m_schemas.emplace(id, m_store.vocabulary(id)).first;
        return it->second;
    }

private:
    AnalyticsStore& m_store;
    std::map<std::int64_t, std::optional<BreakdownSchema>> m_schemas;
};

// Per covered day: the scopes that hold totals for it.
std::map<QString, QSet<std::int64_t>> dayContributors(SQLiteDatabase& database, const ReportDays& days) {
    std::map<QString, QSet<std::int64_t>> contributors;
    SQLiteStatement select = database.prepare(
        QStringLiteral("SELECT DISTINCT d.date, t.scope FROM total t JOIN day d ON d.id = t.day\n"
                       "WHERE t.report = ?") +
        days.range.clause("t.day"));
    select.bind(days.bindings());
    while (select.step()) {
        const auto date = select.text(0);
        const auto scope = select.integer(1);
        if (date && scope) contributors[*date].insert(*scope);
    }
    return contributors;
}

struct Covering {
    std::int64_t scope;
    std::optional<std::int64_t> vocabulary;
    bool stamped;
};

// Per covered day: the scopes that cover it, in their precedence, and the vocabulary each can claim.
std::map<QString, QList<Covering>> dayCoverings(SQLiteDatabase& database, const ReportDays& days) {
    std::map<QString, QList<Covering>> covering;
    SQLiteStatement select =
        database.prepare(QStringLiteral("SELECT d.date, c.scope, c.vocabulary, c.stamped FROM coverage c\n"
                                        "JOIN day d ON d.id = c.day JOIN scope s ON s.id = c.scope\n"
                                        "WHERE c.report = ?") +
                         days.range.clause("c.day") + QStringLiteral(" ORDER BY d.date, s.sequence"));
    select.bind(days.bindings());
    while (select.step()) {
        const auto date = select.text(0);
        const auto scope = select.integer(1);
        if (!date || !scope) continue;
        covering[*date].append({*scope, select.integer(2), select.integer(3).value_or(0) != 0});
    }
    return covering;
}

// Each covered day into `result`, with the schema its scopes claim: the first scope's, narrowed by
// every later one that contributes totals; a day none claims is unstamped.
void claimSchemas(std::map<QString, QSet<std::int64_t>> contributors,
                  const std::map<QString, QList<Covering>>& covering, VocabularyCache& vocabularies,
                  AnalyticsStore::BreakdownResult& result) {
    for (const auto& [date, scopes] : covering) {
        const QSet<std::int64_t>& dayContributors = contributors[date];
        std::optional<BreakdownSchema> claimed;
        bool tookContributor = false;
        for (qsizetype i = 0; i < scopes.size(); ++i) {
            const Covering& scope = scopes[i];
            const bool contributes = dayContributors.contains(scope.scope);
            if (i > 0 && !contributes) continue;
            if (scope.stamped && scope.vocabulary) {
                if (auto schema = vocabularies(*scope.vocabulary)) {
                    if (tookContributor && claimed)
                        claimed = BreakdownSchema{intersect(claimed->metrics, schema->metrics),
                                                  intersect(claimed->dimensions, schema->dimensions)};
                    else
                        claimed = schema;
                }
            }
            if (contributes) tookContributor = true;
        }
        result.totals[date];
        result.rows[date];
        if (claimed)
            result.schemas[date] = *claimed;
        else
            result.unstamped.insert(date);
    }
}

// The day totals of `table` (the report's "total" or the legacy "baseline_total") by metric key; with
// `onlyDays`, those of these days alone.
void readTotals(SQLiteDatabase& database, const ReportDays& days, const char* table,
                const QSet<QString>* onlyDays, AnalyticsStore::BreakdownResult& result) {
    SQLiteStatement select =
        database.prepare(QStringLiteral("SELECT d.date, m.key, t.value FROM %1 t\n"
                                        "JOIN day d ON d.id = t.day JOIN metric m ON m.id = t.metric\n"
                                        "WHERE t.report = ?")
                             .arg(QLatin1String(table)) +
                         days.range.clause("t.day"));
    select.bind(days.bindings());
    readDayMetricValues(select, result.totals, onlyDays);
}

struct BaselineDays {
    // The days only the legacy baseline covers, and those of them that hold rows.
    QSet<QString> days;
    QSet<QString> rowDays;
};

// The legacy baseline fills only days the report's coverage and totals do not reach.
BaselineDays readBaselineCoverage(SQLiteDatabase& database, const ReportDays& days,
                                  VocabularyCache& vocabularies, AnalyticsStore::BreakdownResult& result) {
    BaselineDays baseline;
    SQLiteStatement select =
        database.prepare(QStringLiteral("SELECT d.date, b.vocabulary, b.stamped, b.has_rows\n"
                                        "FROM baseline_coverage b JOIN day d ON d.id = b.day\n"
                                        "WHERE b.report = ?") +
                         days.range.clause("b.day"));
    select.bind(days.bindings());
    while (select.step()) {
        const auto date = select.text(0);
        if (!date || result.totals.count(*date)) continue;
        baseline.days.insert(*date);
        result.totals[*date];
        if (select.integer(3).value_or(0) == 0) continue;
        baseline.rowDays.insert(*date);
        result.rows[*date];
        std::optional<BreakdownSchema> schema;
        if (select.integer(2).value_or(0) != 0)
            if (auto id = select.integer(1)) schema = vocabularies(*id);
        if (schema)
            result.schemas[*date] = *schema;
        else
            result.unstamped.insert(*date);
    }
    return baseline;
}

// What a selection's cells are narrowed to, by texts (filter) and by ids (idFilter), with the values
// both bind.
struct CellFilter {
    QString filter;
    QString idFilter;
    QList<SQLiteBinding> bindings;
    QStringList keys;
    std::optional<BreakdownDimension> dimension;
    // Only with a dimension and metrics.
    bool summed = false;
};

CellFilter cellFilterOf(const AnalyticsStore::BreakdownSelection& selection) {
    CellFilter cells;
    if (selection.metrics) {
        cells.keys = QStringList(selection.metrics->begin(), selection.metrics->end());
        cells.keys.sort();
        cells.filter += QStringLiteral(" AND m.key IN (") + AnalyticsStore::placeholders(cells.keys.size()) +
                        QStringLiteral(")");
        cells.idFilter += QStringLiteral(" AND c.metric IN (SELECT id FROM metric WHERE key IN (") +
                          AnalyticsStore::placeholders(cells.keys.size()) + QStringLiteral("))");
        for (const QString& key : cells.keys) cells.bindings.append(key);
    }
    if (selection.dimension) {
        cells.filter += QStringLiteral(" AND dim.key = ?");
        cells.idFilter += QStringLiteral(" AND c.dimension IN (SELECT id FROM dimension WHERE key = ?)");
        cells.bindings.append(selection.dimension->rawValue());
    }
    cells.dimension = selection.dimension;
    cells.summed = selection.summed && selection.dimension && !cells.keys.isEmpty();
    return cells;
}

// Summed reads take the cells as ids and look up their texts in the (small) day and category tables,
// read once for all the selections of a read, with the categories in name order (the order of a
// day's map) and each id's and text's place in it.
struct SummedCellTexts {
    IDTexts dayTexts;
    IDTexts categoryTexts;
    std::vector<QString> rankedNames;
    std::unordered_map<std::int64_t, std::size_t> rankOfCategory;
    QHash<QString, std::size_t> rankOfName;

    // `range`: the days the cells are read for, whose texts alone are looked up.
    void read(SQLiteDatabase& database, const DayRange& range) {
        if (dayTexts.empty()) {
            // Years of days make a long table: only the range's are read.
            SQLiteStatement select =
                database.prepare(QStringLiteral("SELECT id, date FROM day WHERE 1") + range.clause("id"));
            QList<SQLiteBinding> bindings;
            range.appendBindings(bindings);
            select.bind(bindings);
            while (select.step())
                if (const auto id = select.integer(0))
                    if (auto text = select.text(1)) dayTexts.emplace(*id, std::move(*text));
        }
        if (categoryTexts.empty()) categoryTexts = idTexts(database, "SELECT id, name FROM category");
        if (!rankedNames.empty() || categoryTexts.empty()) return;
        std::vector<std::pair<QString, std::int64_t>> named;
        named.reserve(categoryTexts.size());
        for (const auto& [id, name] : categoryTexts) named.emplace_back(name, id);
        std::sort(named.begin(), named.end());
        rankedNames.reserve(named.size());
        for (const auto& [name, id] : named) {
            rankOfCategory.emplace(id, rankedNames.size());
            rankOfName.insert(name, rankedNames.size());
            rankedNames.push_back(name);
        }
    }
};

// Summed: the cells of `table` added up per day and category; every day's sum sits under the first
// metric key.
void readSummedCells(SQLiteDatabase& database, const ReportDays& days, const CellFilter& cells,
                     const QString& table, const QSet<QString>* onlyDays, SummedCellTexts& texts,
                     AnalyticsStore::BreakdownResult& selected) {
    SQLiteStatement select = database.prepare(
        QStringLiteral("SELECT c.day, c.category, c.value FROM %1 c WHERE c.report = ?").arg(table) +
        days.range.clause("c.day") + cells.idFilter);
    select.bind(days.bindings(cells.bindings));
    texts.read(database, days.range);
    const std::vector<QString>& rankedNames = texts.rankedNames;
    const QString& metric = cells.keys.first();
    const QString dimensionKey = cells.dimension->rawValue();
    // A day's sums are added up by category rank, each in the order its cells come, and handed to
    // the day's map in name order when the next day starts.
    std::vector<double> values(rankedNames.size(), 0);
    std::vector<char> seen(rankedNames.size(), 0);
    std::optional<std::int64_t> lastDay;
    BreakdownFile::Categories* sums = nullptr;
    const auto handOver = [&] {
        if (!sums) return;
        const bool fresh = sums->empty();
        for (std::size_t rank = 0; rank < rankedNames.size(); ++rank) {
            if (!seen[rank]) continue;
            if (fresh)
                sums->emplace_hint(sums->end(), rankedNames[rank], values[rank]);
            else
                (*sums)[rankedNames[rank]] = values[rank];
            seen[rank] = 0;
            values[rank] = 0;
        }
        sums = nullptr;
    };
    while (select.step()) {
        const auto day = select.integer(0), category = select.integer(1);
        const auto value = select.real(2);
        if (!day || !category || !value) continue;
        if (day != lastDay) {
            handOver();
            lastDay = day;
            const auto date = texts.dayTexts.find(*day);
            if (date != texts.dayTexts.end() && (!onlyDays || onlyDays->contains(date->second))) {
                sums = &selected.rows[date->second][metric][dimensionKey];
                // A day met again goes on from its sums so far.
                for (const auto& [name, sum] : *sums) {
                    const std::size_t rank = texts.rankOfName.value(name);
                    values[rank] = sum;
                    seen[rank] = 1;
                }
            }
        }
        const auto rank = texts.rankOfCategory.find(*category);
        if (!sums || rank == texts.rankOfCategory.end()) continue;
        values[rank->second] += *value;
        seen[rank->second] = 1;
    }
    handOver();
}

// The selection's cells of `table` (the analytics cells or the baseline's), each under its day,
// metric, dimension and category; with `onlyDays`, only the cells of those days.
void readSelectionCells(SQLiteDatabase& database, const ReportDays& days, const CellFilter& cells,
                        const QString& table, const QSet<QString>* onlyDays, SummedCellTexts& texts,
                        AnalyticsStore::BreakdownResult& selected) {
    if (cells.summed) return readSummedCells(database, days, cells, table, onlyDays, texts, selected);
    SQLiteStatement select = database.prepare(
        QStringLiteral("SELECT d.date, m.key, dim.key, cat.name, c.value FROM %1 c\n"
                       "JOIN day d ON d.id = c.day JOIN metric m ON m.id = c.metric\n"
                       "JOIN dimension dim ON dim.id = c.dimension JOIN category cat ON cat.id = c.category\n"
                       "WHERE c.report = ?")
            .arg(table) +
        days.range.clause("c.day") + cells.filter);
    select.bind(days.bindings(cells.bindings));
    while (select.step()) {
        const auto date = select.text(0), metric = select.text(1), dim = select.text(2),
                   category = select.text(3);
        const auto value = select.real(4);
        if (!date || !metric || !dim || !category || !value) continue;
        if (onlyDays && !onlyDays->contains(*date)) continue;
        selected.rows[*date][*metric][*dim][*category] = *value;
    }
}

// A category's values down the days of a table, made when its first cell comes.
struct TableColumn {
    std::vector<double> values;
    std::vector<char> entries;
};

// One table selection while its cells are read.
struct TableTarget {
    DailySplits* table;
    QStringList keys;
    std::unordered_map<std::int64_t, qsizetype> rowOfDay;
    // Per metric: category id -> column.
    std::vector<std::unordered_map<std::int64_t, TableColumn>> columns;
};

// (target, metric slot)s a metric and dimension's cells go to.
using TableRoutes = QList<std::pair<std::size_t, std::size_t>>;

struct TablePlan {
    std::vector<TableTarget> targets;
    // (metric key, dimension key) -> its routes
    QHash<std::pair<QString, QString>, TableRoutes> routes;
    QSet<QString> metricKeys;
};

// Each (metric id, dimension id) the tables take, with the routes its cells go to.
struct WantedCells {
    std::int64_t metric;
    std::int64_t dimension;
    const TableRoutes* routes;
};

// Each table's covered days: those whose schema has the dimension and the metrics, and those
// without one (which hold only the table's own cells). The tables are emptied and given their days.
TablePlan planTables(const std::vector<AnalyticsStore::BreakdownSelection>& selections,
                     const AnalyticsStore::BreakdownResult& result, const IDTexts& dayText) {
    TablePlan plan;
    for (const AnalyticsStore::BreakdownSelection& selection : selections) {
        if (!selection.table || !selection.dimension || !selection.metrics || selection.metrics->isEmpty())
            continue;
        TableTarget target{
            selection.table, QStringList(selection.metrics->begin(), selection.metrics->end()), {}, {}};
        target.keys.sort();
        DailySplits& table = *target.table;
        table = DailySplits();
        table.holdsDimension = result.dimensions.contains(*selection.dimension);
        const QString dimensionKey = selection.dimension->rawValue();
        QHash<QString, qsizetype> rowOf;
        for (const auto& [date, byMetric] : result.rows) {
            const auto schema = result.schemas.find(date);
            if (schema != result.schemas.end() &&
                (!schema->second.dimensions.contains(dimensionKey) ||
                 !std::all_of(target.keys.begin(), target.keys.end(),
                              [&](const QString& key) { return schema->second.metrics.contains(key); })))
                continue;
            rowOf.insert(date, table.days.size());
            table.days.append(date);
            table.stamped.push_back(schema != result.schemas.end() ? 1 : 0);
        }
        for (const auto& [id, date] : dayText)
            if (const auto row = rowOf.constFind(date); row != rowOf.constEnd())
                target.rowOfDay.emplace(id, *row);
        target.columns.resize(std::size_t(target.keys.size()));
        for (qsizetype k = 0; k < target.keys.size(); ++k) {
            plan.routes[{target.keys[k], dimensionKey}].append({plan.targets.size(), std::size_t(k)});
            plan.metricKeys.insert(target.keys[k]);
        }
        plan.targets.push_back(std::move(target));
    }
    return plan;
}

// The plan's routes by the ids of their metric and dimension keys.
std::vector<WantedCells> wantedCells(SQLiteDatabase& database, const TablePlan& plan) {
    std::vector<WantedCells> wanted;
    const IDTexts metricText = idTexts(database, "SELECT id, key FROM metric");
    const IDTexts dimensionText = idTexts(database, "SELECT id, key FROM dimension");
    for (const auto& [metricID, metricKey] : metricText) {
        if (!plan.metricKeys.contains(metricKey)) continue;
        for (const auto& [dimensionID, dimensionKey] : dimensionText)
            if (const auto route = plan.routes.constFind({metricKey, dimensionKey});
                route != plan.routes.constEnd())
                wanted.push_back({metricID, dimensionID, &*route});
    }
    return wanted;
}

QSet<std::int64_t> dayIDsOf(const IDTexts& dayText, const QSet<QString>& dates) {
    QSet<std::int64_t> ids;
    for (const auto& [id, date] : dayText)
        if (dates.contains(date)) ids.insert(id);
    return ids;
}

// The cells of each wanted metric and dimension, read day by day along the cells' key (report, day,
// metric, dimension, category) and added into the targets' columns: only the cells the tables take
// are visited, where a pass over the report would step through all of them (years of every metric
// by territory, most of which no table takes). The baseline fills only the days the analytics rows
// do not reach.
void addTableCells(SQLiteDatabase& database, std::int64_t report, const DayRange& range,
                   const std::vector<WantedCells>& wanted, const QSet<std::int64_t>& baselineDayIDs,
                   const IDTexts& nameOf, std::vector<TableTarget>& targets) {
    for (const bool baseline : {false, true}) {
        if (baseline && baselineDayIDs.isEmpty()) continue;
        SQLiteStatement select = database.prepare(
            QStringLiteral("SELECT c.day, c.category, c.value FROM %1 c WHERE c.report = ?")
                .arg(baseline ? QStringLiteral("baseline_cell") : QStringLiteral("cell")) +
            range.seekClause("c.day") + QStringLiteral(" AND c.metric = ? AND c.dimension = ?"));
        for (const WantedCells& cells : wanted) {
            QList<SQLiteBinding> bindings{report};
            range.appendBindings(bindings);
            bindings += {cells.metric, cells.dimension};
            select.reset();
            select.bind(bindings);
            while (select.step()) {
                const std::int64_t day = select.id(0), category = select.id(1);
                const auto value = select.real(2);
                if (!value) continue;
                if (baseline && !baselineDayIDs.contains(day)) continue;
                if (!nameOf.count(category)) continue;
                for (const auto& [t, slot] : *cells.routes) {
                    TableTarget& target = targets[t];
                    const auto row = target.rowOfDay.find(day);
                    if (row == target.rowOfDay.end()) continue;
                    TableColumn& column = target.columns[slot][category];
                    if (column.values.empty()) {
                        column.values.assign(std::size_t(target.table->days.size()), 0.0);
                        column.entries.assign(std::size_t(target.table->days.size()), 0);
                    }
                    column.values[std::size_t(row->second)] += *value;
                    column.entries[std::size_t(row->second)] = 1;
                }
            }
        }
    }
}

// Each table's columns in the order of their names; each day's value its metrics' added up apart,
// then in text order, as BreakdownFile::dailyTotals adds them.
void layOutTables(const IDTexts& nameOf, std::vector<TableTarget>& targets) {
    for (TableTarget& target : targets) {
        DailySplits& table = *target.table;
        const std::size_t days = std::size_t(table.days.size());
        std::vector<std::pair<QString, std::int64_t>> used;
        QSet<std::int64_t> seen;
        for (const auto& byCategory : target.columns)
            for (const auto& [category, column] : byCategory)
                if (!seen.contains(category)) {
                    seen.insert(category);
                    used.emplace_back(nameOf.at(category), category);
                }
        std::sort(used.begin(), used.end());
        const std::size_t width = used.size();
        table.values.assign(days * width, 0.0);
        table.entries.assign(days * width, 0);
        for (std::size_t i = 0; i < width; ++i) {
            table.categories.append(used[i].first);
            for (const auto& byCategory : target.columns) {
                const auto column = byCategory.find(used[i].second);
                if (column == byCategory.end()) continue;
                for (std::size_t d = 0; d < days; ++d) {
                    if (!column->second.entries[d]) continue;
                    table.values[d * width + i] += column->second.values[d];
                    table.entries[d * width + i] = 1;
                }
            }
        }
        target.columns.clear();
    }
}

}  // namespace

QSet<QString> AnalyticsStore::baselineDays() {
    QSet<QString> days;
    SQLiteStatement select =
        m_database.prepare(QStringLiteral("SELECT d.date FROM baseline_day b JOIN day d ON d.id = b.day"));
    while (select.step())
        if (auto date = select.text(0)) days.insert(*date);
    return days;
}

namespace {

// One report's day totals, by ids: every sync reads years of totals of every report, twice.
AnalyticsStore::DailyTotals readDailyTotals(SQLiteDatabase& database, std::int64_t report,
                                            const IDTexts& dayText, const IDTexts& metricText) {
    AnalyticsStore::DailyTotals result;
    AnalyticsStore::DayTotals& days = result.days;
    const auto dateOf = [&](const std::optional<std::int64_t>& id) { return textOf(dayText, id); };
    const auto readValues = [&](SQLiteStatement& select, const QSet<QString>* onlyDays) {
        // The rows come in key order, (day, metric): one day's map takes a run of rows.
        std::int64_t runDay = -1;
        std::map<QString, double>* run = nullptr;
        while (select.step()) {
            const auto day = select.integer(0);
            const QString* metric = textOf(metricText, select.integer(1));
            const auto value = select.real(2);
            if (!day || !metric || !value) continue;
            if (*day != runDay || !run) {
                const QString* date = dateOf(day);
                if (!date || (onlyDays && !onlyDays->contains(*date))) continue;
                run = &days[*date];
                runDay = *day;
            }
            (*run)[*metric] = *value;
        }
    };
    {
        SQLiteStatement covered =
            database.prepare(QStringLiteral("SELECT DISTINCT day FROM coverage WHERE report = ?"));
        covered.bind({report});
        while (covered.step())
            if (const QString* date = dateOf(covered.integer(0))) days[*date];
    }
    {
        SQLiteStatement totals =
            database.prepare(QStringLiteral("SELECT day, metric, value FROM total WHERE report = ?"));
        totals.bind({report});
        readValues(totals, nullptr);
    }
    QSet<QString> baselineOnly;
    {
        SQLiteStatement baseline =
            database.prepare(QStringLiteral("SELECT day FROM baseline_coverage WHERE report = ?"));
        baseline.bind({report});
        while (baseline.step()) {
            const QString* date = dateOf(baseline.integer(0));
            if (!date || days.count(*date)) continue;
            days[*date];
            baselineOnly.insert(*date);
        }
    }
    if (!baselineOnly.isEmpty()) {
        SQLiteStatement totals = database.prepare(
            QStringLiteral("SELECT day, metric, value FROM baseline_total WHERE report = ?"));
        totals.bind({report});
        readValues(totals, &baselineOnly);
    }
    if (!days.empty()) result.latestDay = days.rbegin()->first;
    return result;
}

}  // namespace

AnalyticsStore::DailyTotals AnalyticsStore::dailyTotals(const QString& reportName) {
    std::map<QString, DailyTotals> totals = dailyTotals(QStringList{reportName});
    return totals.empty() ? DailyTotals() : std::move(totals.begin()->second);
}

std::map<QString, AnalyticsStore::DailyTotals> AnalyticsStore::dailyTotals(const QStringList& reportNames) {
    std::map<QString, DailyTotals> result;
    std::optional<IDTexts> dayText, metricText;
    for (const QString& name : reportNames) {
        const auto report = reportID(name);
        if (!report) continue;
        if (!dayText) {
            dayText = idTexts(m_database, "SELECT id, date FROM day");
            metricText = idTexts(m_database, "SELECT id, key FROM metric");
        }
        result[name] = readDailyTotals(m_database, *report, *dayText, *metricText);
    }
    return result;
}

std::map<QString, QSet<QString>> AnalyticsStore::coveredDatesByRequest(const QSet<QString>& reports,
                                                                       const QSet<QString>& dayReports) {
    std::map<QString, QSet<QString>> result;
    QStringList names(reports.begin(), reports.end());
    for (const QString& name : dayReports)
        if (!names.contains(name)) names.append(name);
    if (names.isEmpty()) return result;
    names.sort();

    const IDTexts dayText = idTexts(m_database, "SELECT id, date FROM day");
    const IDTexts requestOfScope = idTexts(m_database, "SELECT id, request_id FROM scope");
    const IDTexts reportName = idTexts(m_database, "SELECT id, name FROM report");
    // Days and requests as ids while they are gathered; texts only for the answer.
    std::map<std::int64_t, QSet<std::int64_t>> daysByRequest;
    std::map<QString, QSet<std::int64_t>> requestsByReport;
    SQLiteStatement select =
        m_database.prepare(QStringLiteral("SELECT DISTINCT c.scope, c.report, c.day FROM coverage c\n"
                                          "WHERE c.report IN (SELECT id FROM report WHERE name IN (") +
                           placeholders(names.size()) + QStringLiteral("))"));
    QList<SQLiteBinding> bindings;
    for (const QString& name : names) bindings.append(name);
    select.bind(bindings);
    // A scope's request, as its id: the request's text stands for all the scopes that share it.
    QHash<QString, std::int64_t> requestIDs;
    while (select.step()) {
        const auto scope = select.integer(0), report = select.integer(1), day = select.integer(2);
        if (!scope || !report || !day) continue;
        const QString* request = textOf(requestOfScope, scope);
        const QString* name = textOf(reportName, report);
        if (!request || !name || !dayText.count(*day)) continue;
        auto known = requestIDs.constFind(*request);
        if (known == requestIDs.constEnd()) known = requestIDs.insert(*request, requestIDs.size());
        const std::int64_t requestID = known.value();
        if (dayReports.contains(*name)) daysByRequest[requestID].insert(*day);
        if (reports.contains(*name)) requestsByReport[*name].insert(requestID);
    }
    for (const auto& [name, requests] : requestsByReport) {
        QSet<std::int64_t> dayIDs;
        for (const std::int64_t request : requests)
            if (auto it = daysByRequest.find(request); it != daysByRequest.end()) dayIDs.unite(it->second);
        QSet<QString>& days = result[name];
        for (const std::int64_t day : dayIDs) days.insert(dayText.at(day));
    }
    return result;
}

AnalyticsStore::BreakdownResult AnalyticsStore::breakdown(
    const QString& reportName, const std::optional<QString>& from, const std::optional<QString>& through,
    const std::optional<QSet<QString>>& metrics, const std::optional<BreakdownDimension>& dimension) {
    return readBreakdown(reportName, from, through, metrics, dimension, false);
}

AnalyticsStore::BreakdownResult AnalyticsStore::summedBreakdown(const QString& reportName,
                                                                const std::optional<QString>& from,
                                                                const std::optional<QString>& through,
                                                                const QSet<QString>& metrics,
                                                                BreakdownDimension dimension) {
    return readBreakdown(reportName, from, through, metrics, dimension, !metrics.isEmpty());
}

AnalyticsStore::BreakdownResult AnalyticsStore::readBreakdown(
    const QString& reportName, const std::optional<QString>& from, const std::optional<QString>& through,
    const std::optional<QSet<QString>>& metrics, const std::optional<BreakdownDimension>& dimension,
    bool summed) {
    return std::move(readBreakdowns(reportName, from, through, {{metrics, dimension, summed}}).front());
}

void AnalyticsStore::fillTables(const std::vector<BreakdownSelection>& selections, std::int64_t report,
                                const std::optional<QString>& from, const std::optional<QString>& through,
                                const BreakdownResult& result, const QSet<QString>& baselineRowDays) {
    // Reads without a table read none of the lookup tables for them.
    if (std::none_of(selections.begin(), selections.end(),
                     [](const BreakdownSelection& selection) { return selection.table; }))
        return;
    const IDTexts dayText = idTexts(m_database, "SELECT id, date FROM day");
    const IDTexts nameOf = idTexts(m_database, "SELECT id, name FROM category");
    TablePlan plan = planTables(selections, result, dayText);
    if (plan.targets.empty()) return;
    const std::vector<WantedCells> wanted = wantedCells(m_database, plan);
    const QSet<std::int64_t> baselineDayIDs = dayIDsOf(dayText, baselineRowDays);
    addTableCells(m_database, report, DayRange{from, through}, wanted, baselineDayIDs, nameOf, plan.targets);
    layOutTables(nameOf, plan.targets);
}

std::vector<AnalyticsStore::BreakdownResult> AnalyticsStore::readBreakdowns(
    const QString& reportName, const std::optional<QString>& from, const std::optional<QString>& through,
    const std::vector<BreakdownSelection>& selections) {
    std::vector<BreakdownResult> results(selections.size());
    const auto report = reportID(reportName);
    if (!report) return results;
    const ReportDays days{*report, DayRange{from, through}};
    VocabularyCache vocabularies(*this);
    BreakdownResult result;
    auto contributors = dayContributors(m_database, days);
    claimSchemas(std::move(contributors), dayCoverings(m_database, days), vocabularies, result);
    readTotals(m_database, days, "total", nullptr, result);
    const BaselineDays baseline = readBaselineCoverage(m_database, days, vocabularies, result);
    if (!baseline.days.isEmpty()) readTotals(m_database, days, "baseline_total", &baseline.days, result);
    result.dimensions = recordedDimensions(*report);
    // The tables' cells in one pass; their results stay empty.
    fillTables(selections, *report, from, through, result, baseline.rowDays);
    // The days, totals and schemas are the same for every other selection; the cells are its own.
    SummedCellTexts texts;
    for (std::size_t index = 0; index < selections.size(); ++index) {
        if (selections[index].table) continue;
        const bool last = std::none_of(selections.begin() + std::ptrdiff_t(index) + 1, selections.end(),
                                       [](const BreakdownSelection& other) { return !other.table; });
        results[index] = last ? std::move(result) : result;
        const CellFilter filter = cellFilterOf(selections[index]);
        readSelectionCells(m_database, days, filter, QStringLiteral("cell"), nullptr, texts, results[index]);
        if (!baseline.days.isEmpty())
            readSelectionCells(m_database, days, filter, QStringLiteral("baseline_cell"), &baseline.rowDays,
                               texts, results[index]);
    }
    return results;
}

QSet<BreakdownDimension> AnalyticsStore::recordedDimensions(std::int64_t report) {
    QSet<BreakdownDimension> dimensions;
    SQLiteStatement select = m_database.prepare(QStringLiteral(
        "SELECT dim.key FROM report_dimension rd JOIN dimension dim ON dim.id = rd.dimension\n"
        "WHERE rd.report = ?\n"
        "UNION SELECT dim.key FROM baseline_dimension bd JOIN dimension dim ON dim.id = bd.dimension\n"
        "WHERE bd.report = ?"));
    select.bind({report, report});
    while (select.step())
        if (auto key = select.text(0))
            if (auto known = BreakdownDimension::fromRawValue(*key)) dimensions.insert(*known);
    return dimensions;
}

QStringList AnalyticsStore::recordedDimensions(const QString& reportName) {
    QStringList names;
    if (const auto report = reportID(reportName))
        for (BreakdownDimension dimension : recordedDimensions(*report)) names.append(dimension.rawValue());
    names.sort();
    return names;
}

std::optional<BreakdownFile> AnalyticsStore::breakdownFile(const QString& report,
                                                           const std::optional<QString>& from,
                                                           const std::optional<QString>& through,
                                                           const std::optional<QSet<QString>>& metrics,
                                                           const std::optional<BreakdownDimension>& dimension,
                                                           bool summed) {
    if (!hasData(report)) return std::nullopt;
    BreakdownResult result = summed && metrics && dimension
                                 ? summedBreakdown(report, from, through, *metrics, *dimension)
                                 : breakdown(report, from, through, metrics, dimension);
    return BreakdownFile::merging(std::nullopt, std::move(result.rows), result.dimensions, std::nullopt,
                                  result.schemas, {}, QDateTime::currentDateTimeUtc());
}

std::vector<BreakdownFile> AnalyticsStore::breakdownFiles(const QString& report,
                                                          const std::optional<QString>& from,
                                                          const std::optional<QString>& through,
                                                          const std::vector<BreakdownSelection>& selections) {
    std::vector<BreakdownFile> files;
    if (!hasData(report)) return files;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (BreakdownResult& result : readBreakdowns(report, from, through, selections))
        files.push_back(BreakdownFile::merging(std::nullopt, std::move(result.rows), result.dimensions,
                                               std::nullopt, result.schemas, {}, now));
    return files;
}

std::optional<AnalyticsStore::Extent> AnalyticsStore::extent(const QString& reportName) {
    const auto report = reportID(reportName);
    if (!report) return std::nullopt;
    // The first and the last day in date order that the report covers: the day table's date index
    // walked from either end, each day looked up in the coverage tables' keys, rather than every
    // covered day of years joined and compared.
    const QString covered = QStringLiteral(
        "SELECT d.date FROM day d WHERE EXISTS (SELECT 1 FROM coverage c WHERE c.report = ?1 AND c.day = "
        "d.id)\n"
        "  OR EXISTS (SELECT 1 FROM baseline_coverage b WHERE b.report = ?1 AND b.day = d.id AND b.has_rows "
        "!= 0)\n"
        "  ORDER BY d.date");
    SQLiteStatement select =
        m_database.prepare(QStringLiteral("SELECT (") + covered + QStringLiteral(" LIMIT 1), (") + covered +
                           QStringLiteral(" DESC LIMIT 1)"));
    select.bind({*report});
    if (!select.step()) return std::nullopt;
    const auto first = select.text(0), last = select.text(1);
    if (!first || !last) return std::nullopt;
    return Extent{*first, *last};
}

}  // namespace orv
