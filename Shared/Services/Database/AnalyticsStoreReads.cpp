// The reads that turn stored winners back into per-day numbers and breakdowns. None writes, so all
// of them work on a read-only store.
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <unordered_map>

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

}  // namespace

QSet<QString> AnalyticsStore::baselineDays() {
    QSet<QString> days;
    SQLiteStatement select =
        m_database.prepare(QStringLiteral("SELECT d.date FROM baseline_day b JOIN day d ON d.id = b.day"));
    while (select.step())
        if (auto date = select.text(0)) days.insert(*date);
    return days;
}

AnalyticsStore::DailyTotals AnalyticsStore::dailyTotals(const QString& reportName) {
    DailyTotals result;
    const auto report = reportID(reportName);
    if (!report) return result;
    DayTotals& days = result.days;
    {
        SQLiteStatement covered = m_database.prepare(QStringLiteral(
            "SELECT DISTINCT d.date FROM coverage c JOIN day d ON d.id = c.day WHERE c.report = ?"));
        covered.bind({*report});
        while (covered.step())
            if (auto date = covered.text(0)) days[*date];
    }
    {
        SQLiteStatement totals = m_database.prepare(
            QStringLiteral("SELECT d.date, m.key, t.value FROM total t\n"
                           "JOIN day d ON d.id = t.day JOIN metric m ON m.id = t.metric WHERE t.report = ?"));
        totals.bind({*report});
        readDayMetricValues(totals, days);
    }
    QSet<QString> baselineOnly;
    {
        SQLiteStatement baseline = m_database.prepare(QStringLiteral(
            "SELECT d.date FROM baseline_coverage b JOIN day d ON d.id = b.day WHERE b.report = ?"));
        baseline.bind({*report});
        while (baseline.step()) {
            const auto date = baseline.text(0);
            if (!date || days.count(*date)) continue;
            days[*date];
            baselineOnly.insert(*date);
        }
    }
    if (!baselineOnly.isEmpty()) {
        SQLiteStatement totals = m_database.prepare(
            QStringLiteral("SELECT d.date, m.key, b.value FROM baseline_total b\n"
                           "JOIN day d ON d.id = b.day JOIN metric m ON m.id = b.metric WHERE b.report = ?"));
        totals.bind({*report});
        readDayMetricValues(totals, days, &baselineOnly);
    }
    if (!days.empty()) result.latestDay = days.rbegin()->first;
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

    std::map<QString, QSet<QString>> daysByRequest;
    std::map<QString, QSet<QString>> requestsByReport;
    SQLiteStatement select =
        m_database.prepare(QStringLiteral("SELECT DISTINCT s.request_id, r.name, d.date FROM coverage c\n"
                                          "JOIN scope s ON s.id = c.scope JOIN report r ON r.id = c.report\n"
                                          "JOIN day d ON d.id = c.day\n"
                                          "WHERE r.name IN (") +
                           placeholders(names.size()) + QStringLiteral(")"));
    QList<SQLiteBinding> bindings;
    for (const QString& name : names) bindings.append(name);
    select.bind(bindings);
    while (select.step()) {
        const auto request = select.text(0), name = select.text(1), date = select.text(2);
        if (!request || !name || !date) continue;
        if (dayReports.contains(*name)) daysByRequest[*request].insert(*date);
        if (reports.contains(*name)) requestsByReport[*name].insert(*request);
    }
    for (const auto& [name, requests] : requestsByReport) {
        QSet<QString>& days = result[name];
        for (const QString& request : requests)
            if (auto it = daysByRequest.find(request); it != daysByRequest.end()) days.unite(it->second);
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
    const DayRange range{from, through};
    // Day and category ids to their texts.
    std::unordered_map<std::int64_t, QString> dayText;
    {
        SQLiteStatement select = m_database.prepare(QStringLiteral("SELECT id, date FROM day"));
        while (select.step())
            if (const auto id = select.integer(0))
                if (auto date = select.text(1)) dayText.emplace(*id, std::move(*date));
    }
    std::unordered_map<std::int64_t, QString> nameOf;
    {
        SQLiteStatement select = m_database.prepare(QStringLiteral("SELECT id, name FROM category"));
        while (select.step())
            if (const auto id = select.integer(0))
                if (auto name = select.text(1)) nameOf.emplace(*id, std::move(*name));
    }

    // Each table's covered days: those whose schema has the dimension and the metrics, and those
    // without one (which hold only the table's own cells). Each of its metrics is added up apart, then
    // the metrics in text order, as BreakdownFile::dailyTotals adds them.
    // A category's values down the days, made when its first cell comes.
    struct Column {
        std::vector<double> values;
        std::vector<char> entries;
    };
    struct Target {
        DailySplits* table;
        QStringList keys;
        std::unordered_map<std::int64_t, qsizetype> rowOfDay;
        // Per metric: category id -> column.
        std::vector<std::unordered_map<std::int64_t, Column>> columns;
    };
    std::vector<Target> targets;
    // (metric key, dimension key) -> (target, metric slot)
    QHash<std::pair<QString, QString>, QList<std::pair<std::size_t, std::size_t>>> routes;
    QSet<QString> metricKeys;
    for (const BreakdownSelection& selection : selections) {
        if (!selection.table || !selection.dimension || !selection.metrics || selection.metrics->isEmpty())
            continue;
        Target target{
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
            routes[{target.keys[k], dimensionKey}].append({targets.size(), std::size_t(k)});
            metricKeys.insert(target.keys[k]);
        }
        targets.push_back(std::move(target));
    }
    if (targets.empty()) return;

    // Each (metric id, dimension id) the tables take, with the (target, metric slot)s its cells go to.
    using Routes = QList<std::pair<std::size_t, std::size_t>>;
    struct Wanted {
        std::int64_t metric;
        std::int64_t dimension;
        const Routes* routes;
    };
    std::vector<Wanted> wanted;
    {
        std::unordered_map<std::int64_t, QString> metricText;
        std::unordered_map<std::int64_t, QString> dimensionText;
        for (const auto& [texts, sql] : {std::pair{&metricText, "SELECT id, key FROM metric"},
                                         std::pair{&dimensionText, "SELECT id, key FROM dimension"}}) {
            SQLiteStatement select = m_database.prepare(QString::fromLatin1(sql));
            while (select.step())
                if (const auto id = select.integer(0))
                    if (auto key = select.text(1)) texts->emplace(*id, std::move(*key));
        }
        for (const auto& [metricID, metricKey] : metricText) {
            if (!metricKeys.contains(metricKey)) continue;
            for (const auto& [dimensionID, dimensionKey] : dimensionText)
                if (const auto route = routes.constFind({metricKey, dimensionKey});
                    route != routes.constEnd())
                    wanted.push_back({metricID, dimensionID, &*route});
        }
    }
    QSet<std::int64_t> baselineDayIDs;
    for (const auto& [id, date] : dayText)
        if (baselineRowDays.contains(date)) baselineDayIDs.insert(id);
    // The cells of each wanted metric and dimension, read day by day along the cells' key (report,
    // day, metric, dimension, category): only the cells the tables take are visited, where a pass
    // over the report would step through all of them (years of every metric by territory, most of
    // which no table takes).
    for (const bool baseline : {false, true}) {
        if (baseline && baselineDayIDs.isEmpty()) continue;
        SQLiteStatement select = m_database.prepare(
            QStringLiteral("SELECT c.day, c.category, c.value FROM %1 c WHERE c.report = ?")
                .arg(baseline ? QStringLiteral("baseline_cell") : QStringLiteral("cell")) +
            range.seekClause("c.day") + QStringLiteral(" AND c.metric = ? AND c.dimension = ?"));
        for (const Wanted& cells : wanted) {
            QList<SQLiteBinding> bindings{report};
            range.appendBindings(bindings);
            bindings += {cells.metric, cells.dimension};
            select.reset();
            select.bind(bindings);
            while (select.step()) {
                const std::int64_t day = select.id(0), category = select.id(1);
                const auto value = select.real(2);
                if (!value) continue;
                // The baseline fills only the days the analytics rows do not reach.
                if (baseline && !baselineDayIDs.contains(day)) continue;
                if (!nameOf.count(category)) continue;
                for (const auto& [t, slot] : *cells.routes) {
                    Target& target = targets[t];
                    const auto row = target.rowOfDay.find(day);
                    if (row == target.rowOfDay.end()) continue;
                    Column& column = target.columns[slot][category];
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

    // The columns in the order of their names; each day's value the metrics' in text order.
    for (Target& target : targets) {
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

std::vector<AnalyticsStore::BreakdownResult> AnalyticsStore::readBreakdowns(
    const QString& reportName, const std::optional<QString>& from, const std::optional<QString>& through,
    const std::vector<BreakdownSelection>& selections) {
    std::vector<BreakdownResult> results(selections.size());
    BreakdownResult result;
    const auto report = reportID(reportName);
    if (!report) return results;
    const DayRange range{from, through};

    auto bindings = [&](const QList<SQLiteBinding>& filterBindings) {
        QList<SQLiteBinding> values{*report};
        range.appendBindings(values);
        values += filterBindings;
        return values;
    };

    // Covered days and the vocabulary each can claim.
    std::map<QString, QSet<std::int64_t>> contributors;
    {
        SQLiteStatement select = m_database.prepare(
            QStringLiteral("SELECT DISTINCT d.date, t.scope FROM total t JOIN day d ON d.id = t.day\n"
                           "WHERE t.report = ?") +
            range.clause("t.day"));
        select.bind(bindings({}));
        while (select.step()) {
            const auto date = select.text(0);
            const auto scope = select.integer(1);
            if (date && scope) contributors[*date].insert(*scope);
        }
    }
    struct Covering {
        std::int64_t scope;
        std::optional<std::int64_t> vocabulary;
        bool stamped;
    };
    std::map<QString, QList<Covering>> covering;
    {
        SQLiteStatement select = m_database.prepare(
            QStringLiteral("SELECT d.date, c.scope, c.vocabulary, c.stamped FROM coverage c\n"
                           "JOIN day d ON d.id = c.day JOIN scope s ON s.id = c.scope\n"
                           "WHERE c.report = ?") +
            range.clause("c.day") + QStringLiteral(" ORDER BY d.date, s.sequence"));
        select.bind(bindings({}));
        while (select.step()) {
            const auto date = select.text(0);
            const auto scope = select.integer(1);
            if (!date || !scope) continue;
            covering[*date].append({*scope, select.integer(2), select.integer(3).value_or(0) != 0});
        }
    }
    std::map<std::int64_t, std::optional<BreakdownSchema>> vocabularies;
    auto vocabularyOf = [&](std::int64_t id) {
        auto it = vocabularies.find(id);
        if (it == vocabularies.end()) it = vocabularies.emplace(id, vocabulary(id)).first;
        return it->second;
    };
    for (const auto& [date, scopes] : covering) {
        const QSet<std::int64_t>& dayContributors = contributors[date];
        std::optional<BreakdownSchema> claimed;
        bool tookContributor = false;
        for (qsizetype i = 0; i < scopes.size(); ++i) {
            const Covering& scope = scopes[i];
            const bool contributes = dayContributors.contains(scope.scope);
            if (i > 0 && !contributes) continue;
            if (scope.stamped && scope.vocabulary) {
                if (auto schema = vocabularyOf(*scope.vocabulary)) {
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

    {
        SQLiteStatement select =
            m_database.prepare(QStringLiteral("SELECT d.date, m.key, t.value FROM total t\n"
                                              "JOIN day d ON d.id = t.day JOIN metric m ON m.id = t.metric\n"
                                              "WHERE t.report = ?") +
                               range.clause("t.day"));
        select.bind(bindings({}));
        readDayMetricValues(select, result.totals);
    }

    // The legacy baseline fills only days the report's coverage and totals do not reach.
    QSet<QString> baselineDays;
    QSet<QString> baselineRowDays;
    {
        SQLiteStatement select =
            m_database.prepare(QStringLiteral("SELECT d.date, b.vocabulary, b.stamped, b.has_rows\n"
                                              "FROM baseline_coverage b JOIN day d ON d.id = b.day\n"
                                              "WHERE b.report = ?") +
                               range.clause("b.day"));
        select.bind(bindings({}));
        while (select.step()) {
            const auto date = select.text(0);
            if (!date || result.totals.count(*date)) continue;
            baselineDays.insert(*date);
            result.totals[*date];
            if (select.integer(3).value_or(0) == 0) continue;
            baselineRowDays.insert(*date);
            result.rows[*date];
            std::optional<BreakdownSchema> schema;
            if (select.integer(2).value_or(0) != 0)
                if (auto id = select.integer(1)) schema = vocabularyOf(*id);
            if (schema)
                result.schemas[*date] = *schema;
            else
                result.unstamped.insert(*date);
        }
    }
    if (!baselineDays.isEmpty()) {
        SQLiteStatement select =
            m_database.prepare(QStringLiteral("SELECT d.date, m.key, b.value FROM baseline_total b\n"
                                              "JOIN day d ON d.id = b.day JOIN metric m ON m.id = b.metric\n"
                                              "WHERE b.report = ?") +
                               range.clause("b.day"));
        select.bind(bindings({}));
        readDayMetricValues(select, result.totals, &baselineDays);
    }
    result.dimensions = recordedDimensions(*report);

    // Summed: the cells come as ids and are added up per day and category, their texts looked up in
    // the (small) day and category tables read once; every day's sum sits under the first metric key.
    std::unordered_map<std::int64_t, QString> dayTexts;
    std::unordered_map<std::int64_t, QString> categoryTexts;
    auto readTexts = [&](std::unordered_map<std::int64_t, QString>& texts, const char* sql) {
        if (!texts.empty()) return;
        SQLiteStatement select = m_database.prepare(QString::fromLatin1(sql));
        while (select.step())
            if (const auto id = select.integer(0))
                if (auto name = select.text(1)) texts.emplace(*id, std::move(*name));
    };
    // The category texts in name order (the order of a day's map), and each id's and text's place.
    std::vector<QString> rankedNames;
    std::unordered_map<std::int64_t, std::size_t> rankOfCategory;
    QHash<QString, std::size_t> rankOfName;
    auto rankCategories = [&] {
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
    };
    // The tables' cells in one pass; their results stay empty.
    fillTables(selections, *report, from, through, result, baselineRowDays);
    // The days, totals and schemas are the same for every other selection; the cells are its own.
    for (std::size_t index = 0; index < selections.size(); ++index) {
        if (selections[index].table) continue;
        const std::optional<QSet<QString>>& metrics = selections[index].metrics;
        const std::optional<BreakdownDimension>& dimension = selections[index].dimension;
        bool summed = selections[index].summed;
        const bool last = std::none_of(selections.begin() + std::ptrdiff_t(index) + 1, selections.end(),
                                       [](const BreakdownSelection& other) { return !other.table; });
        results[index] = last ? std::move(result) : result;
        BreakdownResult& selected = results[index];
        QString filter;
        QString idFilter;
        QList<SQLiteBinding> filterBindings;
        QStringList keys;
        if (metrics) {
            keys = QStringList(metrics->begin(), metrics->end());
            keys.sort();
            filter += QStringLiteral(" AND m.key IN (") + placeholders(keys.size()) + QStringLiteral(")");
            idFilter += QStringLiteral(" AND c.metric IN (SELECT id FROM metric WHERE key IN (") +
                        placeholders(keys.size()) + QStringLiteral("))");
            for (const QString& key : keys) filterBindings.append(key);
        }
        if (dimension) {
            filter += QStringLiteral(" AND dim.key = ?");
            idFilter += QStringLiteral(" AND c.dimension IN (SELECT id FROM dimension WHERE key = ?)");
            filterBindings.append(dimension->rawValue());
        }
        summed = summed && dimension && !keys.isEmpty();
        const QString cellColumns = QStringLiteral(
            "SELECT d.date, m.key, dim.key, cat.name, c.value FROM %1 c\n"
            "JOIN day d ON d.id = c.day JOIN metric m ON m.id = c.metric\n"
            "JOIN dimension dim ON dim.id = c.dimension JOIN category cat ON cat.id = c.category\n"
            "WHERE c.report = ?");
        auto readSummedCells = [&](const QString& table, const QSet<QString>* onlyDays) {
            SQLiteStatement select = m_database.prepare(
                QStringLiteral("SELECT c.day, c.category, c.value FROM %1 c WHERE c.report = ?").arg(table) +
                range.clause("c.day") + idFilter);
            select.bind(bindings(filterBindings));
            readTexts(dayTexts, "SELECT id, date FROM day");
            readTexts(categoryTexts, "SELECT id, name FROM category");
            rankCategories();
            const QString& metric = keys.first();
            const QString dimensionKey = dimension->rawValue();
            // A day's sums are added up by category rank, each in the order its cells come, and
            // handed to the day's map in name order when the next day starts.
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
                    const auto date = dayTexts.find(*day);
                    if (date != dayTexts.end() && (!onlyDays || onlyDays->contains(date->second))) {
                        sums = &selected.rows[date->second][metric][dimensionKey];
                        // A day met again goes on from its sums so far.
                        for (const auto& [name, sum] : *sums) {
                            const std::size_t rank = rankOfName.value(name);
                            values[rank] = sum;
                            seen[rank] = 1;
                        }
                    }
                }
                const auto rank = rankOfCategory.find(*category);
                if (!sums || rank == rankOfCategory.end()) continue;
                values[rank->second] += *value;
                seen[rank->second] = 1;
            }
            handOver();
        };
        auto readCells = [&](const QString& table, const QSet<QString>* onlyDays) {
            if (summed) return readSummedCells(table, onlyDays);
            SQLiteStatement select =
                m_database.prepare(cellColumns.arg(table) + range.clause("c.day") + filter);
            select.bind(bindings(filterBindings));
            while (select.step()) {
                const auto date = select.text(0), metric = select.text(1), dim = select.text(2),
                           category = select.text(3);
                const auto value = select.real(4);
                if (!date || !metric || !dim || !category || !value) continue;
                if (onlyDays && !onlyDays->contains(*date)) continue;
                selected.rows[*date][*metric][*dim][*category] = *value;
            }
        };
        readCells(QStringLiteral("cell"), nullptr);
        if (!baselineDays.isEmpty()) readCells(QStringLiteral("baseline_cell"), &baselineRowDays);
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
    SQLiteStatement select = m_database.prepare(QStringLiteral(
        "SELECT min(date), max(date) FROM (\n"
        "  SELECT d.date AS date FROM coverage c JOIN day d ON d.id = c.day WHERE c.report = ?\n"
        "  UNION SELECT d.date FROM baseline_coverage b JOIN day d ON d.id = b.day\n"
        "    WHERE b.report = ? AND b.has_rows != 0)"));
    select.bind({*report, *report});
    if (!select.step()) return std::nullopt;
    const auto first = select.text(0), last = select.text(1);
    if (!first || !last) return std::nullopt;
    return Extent{*first, *last};
}

}  // namespace orv
