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
    // The days, totals and schemas are the same for every selection; the cells are its own.
    for (std::size_t index = 0; index < selections.size(); ++index) {
        const std::optional<QSet<QString>>& metrics = selections[index].metrics;
        const std::optional<BreakdownDimension>& dimension = selections[index].dimension;
        bool summed = selections[index].summed;
        results[index] = index + 1 < selections.size() ? result : std::move(result);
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
