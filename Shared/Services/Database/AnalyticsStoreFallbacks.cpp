// Withdrawal fallbacks and the reads that replay, verification and the legacy import make of the
// stored state.
#include <QStringList>
#include <algorithm>
#include <limits>

#include "Model/ASC/ASCReportInstance.h"
#include "Services/Database/AnalyticsStore.h"
#include "utils/ListExtras.h"

namespace orv {

namespace {

constexpr qsizetype maxDatesPerStatement = 500;

QList<SQLiteBinding> withDates(QList<SQLiteBinding> bindings, const QStringList& dates) {
    for (const QString& date : dates) bindings.append(date);
    return bindings;
}

}  // namespace

QString AnalyticsStore::placeholders(qsizetype count) {
    if (count == 0) return QStringLiteral("NULL");
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(QStringLiteral(", "));
}

AnalyticsStore::Fallbacks AnalyticsStore::withdrawalFallbacks(const Scope& scope,
                                                              const QList<Withdrawal>& withdrawals) {
    Fallbacks result;
    const auto report = reportID(scope.reportName);
    if (!report) return result;
    const auto scopeRow = scopeRowID(scope);
    if (!scopeRow) return result;
    const std::int64_t ownSequence = scopeSequence(*scopeRow).value_or(lowestPrecedence);

    QSet<QString> needed;
    SQLiteStatement holder =
        m_database.prepare(QStringLiteral("SELECT s.sequence FROM total t\n"
                                          "JOIN day d ON d.id = t.day JOIN metric m ON m.id = t.metric\n"
                                          "JOIN scope s ON s.id = t.scope\n"
                                          "WHERE t.report = ? AND d.date = ? AND m.key = ?"));
    SQLiteStatement bestBelow =
        m_database.prepare(QStringLiteral("SELECT min(s.sequence) FROM coverage c\n"
                                          "JOIN scope s ON s.id = c.scope JOIN day d ON d.id = c.day\n"
                                          "WHERE c.report = ? AND d.date = ? AND s.sequence > ?"));
    for (const Withdrawal& withdrawal : withdrawals) {
        holder.reset();
        holder.bind({*report, withdrawal.date, withdrawal.metric});
        std::optional<std::int64_t> held;
        if (holder.step()) held = holder.integer(0);
        if (!held) {
            needed.insert(withdrawal.date);
            continue;
        }
        bestBelow.reset();
        bestBelow.bind({*report, withdrawal.date, ownSequence});
        if (bestBelow.step())
            if (auto best = bestBelow.integer(0); best && *best < *held) needed.insert(withdrawal.date);
    }
    holder.finalize();
    bestBelow.finalize();
    if (needed.isEmpty()) return result;

    const QStringList dates = qsw::sortedList(needed);
    struct Candidate {
        Scope scope;
        std::int64_t sequence;
        std::optional<QString> procDate;
        std::optional<QString> winner;
    };
    std::map<QString, QList<Candidate>> candidates;
    {
        SQLiteStatement select = m_database.prepare(
            QStringLiteral("SELECT s.request_id, s.access_type, s.report_id, s.sequence, d.date,\n"
                           "       c.proc_date, c.winner\n"
                           "FROM coverage c JOIN scope s ON s.id = c.scope JOIN day d ON d.id = c.day\n"
                           "WHERE c.report = ? AND s.sequence > ? AND d.date IN (") +
            placeholders(dates.size()) + QStringLiteral(")\nORDER BY s.sequence"));
        select.bind(withDates({*report, ownSequence}, dates));
        while (select.step()) {
            const auto request = select.text(0), access = select.text(1), reportKey = select.text(2);
            const auto sequence = select.integer(3);
            const auto date = select.text(4);
            if (!request || !access || !reportKey || !sequence || !date) continue;
            std::optional<QString> proc = select.text(5);
            if (proc && proc->isEmpty()) proc.reset();
            candidates[*date].append(
                {{*request, *access, *reportKey, scope.reportName}, *sequence, proc, select.text(6)});
        }
    }

    // scope -> date -> (instance id, processing date), built on first need.
    std::optional<QList<std::pair<Scope, std::map<QString, std::pair<QString, QString>>>>> index;
    auto indexed = [&](const Scope& candidate,
                       const QString& date) -> std::optional<std::pair<QString, QString>> {
        if (!index) {
            index.emplace();
            for (const CoveringInstance& covering : coveringInstances(scope.reportName, needed)) {
                auto it = std::find_if(index->begin(), index->end(),
                                       [&](const auto& entry) { return entry.first == covering.scope; });
                if (it == index->end()) it = index->insert(index->end(), {covering.scope, {}});
                for (const QString& coveredDate : covering.dates) {
                    auto existing = it->second.find(coveredDate);
                    if (existing == it->second.end() || existing->second.second < covering.procDate)
                        it->second[coveredDate] = {covering.instanceID, covering.procDate};
                }
            }
        }
        for (const auto& [indexedScope, byDate] : *index) {
            if (!(indexedScope == candidate)) continue;
            if (auto found = byDate.find(date); found != byDate.end()) return found->second;
        }
        return std::nullopt;
    };

    for (const QString& date : dates) {
        QList<Candidate> list = candidates[date];
        std::stable_sort(list.begin(), list.end(),
                         [](const Candidate& a, const Candidate& b) { return a.sequence < b.sequence; });
        if (list.isEmpty()) continue;
        if (!list.first().procDate && !indexed(list.first().scope, date)) {
            result.reasons[date] = QStringLiteral(
                "its fallback was collected before the cutover, so no instance row names the file that "
                "supplied it");
            continue;
        }
        for (const Candidate& candidate : list) {
            if (candidate.procDate) {
                result.fallbacks.append({candidate.scope, date, *candidate.procDate, candidate.winner});
            } else if (auto found = indexed(candidate.scope, date)) {
                result.fallbacks.append({candidate.scope, date, found->second, found->first});
            }
        }
    }
    return result;
}

QStringList AnalyticsStore::claimedDates(const QString& reportName) {
    const auto report = reportID(reportName);
    if (!report) return {};
    QStringList dates;
    SQLiteStatement select = m_database.prepare(
        QStringLiteral("SELECT d.date FROM coverage c JOIN day d ON d.id = c.day WHERE c.report = ?\n"
                       "UNION SELECT d.date FROM total t JOIN day d ON d.id = t.day WHERE t.report = ?\n"
                       "UNION SELECT d.date FROM baseline_coverage b JOIN day d ON d.id = b.day\n"
                       "    WHERE b.report = ?"));
    select.bind({*report, *report, *report});
    while (select.step())
        if (auto date = select.text(0)) dates.append(*date);
    dates.sort();
    return dates;
}

AnalyticsStore::StoredState AnalyticsStore::storedState(const QString& reportName,
                                                        const QSet<QString>& dates) {
    StoredState state;
    if (dates.isEmpty()) return state;
    const auto report = reportID(reportName);
    if (!report) return state;
    const QStringList sorted = qsw::sortedList(dates);
    QSet<QString> baselineDates;
    for (qsizetype start = 0; start < sorted.size(); start += maxDatesPerStatement) {
        const QStringList batch = sorted.mid(start, maxDatesPerStatement);
        // The days are looked up first and each table read by (report, day): filtered on the day's
        // date instead, SQLite reads every row of the report (years of cells) to join its day.
        const QString in = QStringLiteral("(SELECT id FROM day WHERE date IN (") +
                           placeholders(batch.size()) + QStringLiteral("))");
        const QList<SQLiteBinding> bindings = withDates({*report}, batch);

        SQLiteStatement totals = m_database.prepare(
            QStringLiteral("SELECT d.date, m.key, t.value, t.winner, t.proc_date FROM total t\n"
                           "JOIN day d ON d.id = t.day JOIN metric m ON m.id = t.metric\n"
                           "WHERE t.report = ? AND t.day IN ") +
            in);
        totals.bind(bindings);
        while (totals.step()) {
            const auto date = totals.text(0), metric = totals.text(1);
            const auto value = totals.real(2);
            if (!date || !metric || !value) continue;
            state.totals[*date][*metric] = {*value, totals.text(3), totals.text(4).value_or(QString())};
        }
        totals.finalize();

        SQLiteStatement cells = m_database.prepare(
            QStringLiteral(
                "SELECT d.date, m.key, dim.key, cat.name, c.value FROM cell c\n"
                "JOIN day d ON d.id = c.day JOIN metric m ON m.id = c.metric\n"
                "JOIN dimension dim ON dim.id = c.dimension JOIN category cat ON cat.id = c.category\n"
                "WHERE c.report = ? AND c.day IN ") +
            in);
        cells.bind(bindings);
        while (cells.step()) {
            const auto date = cells.text(0), metric = cells.text(1), dimension = cells.text(2),
                       category = cells.text(3);
            const auto value = cells.real(4);
            if (date && metric && dimension && category && value)
                state.cells[*date][*metric][*dimension][*category] = *value;
        }
        cells.finalize();

        SQLiteStatement covered =
            m_database.prepare(QStringLiteral("SELECT d.date FROM coverage c JOIN day d ON d.id = c.day\n"
                                              "WHERE c.report = ? AND c.day IN ") +
                               in);
        covered.bind(bindings);
        while (covered.step())
            if (auto date = covered.text(0)) state.covered.insert(*date);
        covered.finalize();

        SQLiteStatement baseline = m_database.prepare(
            QStringLiteral("SELECT d.date FROM baseline_coverage b JOIN day d ON d.id = b.day\n"
                           "WHERE b.report = ? AND b.day IN ") +
            in);
        baseline.bind(bindings);
        while (baseline.step())
            if (auto date = baseline.text(0)) baselineDates.insert(*date);
    }
    for (const QString& date : baselineDates)
        if (!state.covered.contains(date) && !state.totals.count(date)) state.baselineOnly.insert(date);
    return state;
}

QList<AnalyticsStore::CoveringInstance> AnalyticsStore::coveringInstances(const QString& reportName,
                                                                          const QSet<QString>& dates) {
    QList<CoveringInstance> result;
    if (dates.isEmpty()) return result;
    const auto report = reportID(reportName);
    if (!report) return result;
    SQLiteStatement select = m_database.prepare(QStringLiteral(
        "SELECT s.request_id, s.access_type, s.report_id, i.instance_id, i.proc_date, i.dates\n"
        "FROM instance i JOIN scope s ON s.id = i.scope\n"
        "WHERE s.report = ? ORDER BY s.sequence, i.proc_date"));
    select.bind({*report});
    while (select.step()) {
        const auto request = select.text(0), access = select.text(1), reportKey = select.text(2),
                   instance = select.text(3), proc = select.text(4), listed = select.text(5);
        if (!request || !access || !reportKey || !instance || !proc || !listed) continue;
        const QSet<QString> met = decodeList(listed).intersect(dates);
        if (!met.isEmpty())
            result.append({{*request, *access, *reportKey, reportName}, *instance, *proc, met});
    }
    return result;
}

QSet<QString> AnalyticsStore::instanceKeys(const QString& reportName) {
    QSet<QString> keys;
    const auto report = reportID(reportName);
    if (!report) return keys;
    SQLiteStatement select =
        m_database.prepare(QStringLiteral("SELECT i.proc_date, i.instance_id FROM instance i\n"
                                          "JOIN scope s ON s.id = i.scope WHERE s.report = ?"));
    select.bind({*report});
    while (select.step()) {
        const auto proc = select.text(0), instance = select.text(1);
        if (proc && instance) keys.insert(ASCReportInstance::key(*proc, *instance));
    }
    return keys;
}

bool AnalyticsStore::hasRecords(const QString& reportName) {
    const auto report = reportID(reportName);
    if (!report) return false;
    for (auto table :
         {AnalyticsSchema::CoverageTable::coverage, AnalyticsSchema::CoverageTable::baselineCoverage}) {
        if (m_database.queryInt(QStringLiteral("SELECT 1 FROM %1 WHERE report = ? LIMIT 1")
                                    .arg(AnalyticsSchema::table(table)),
                                {*report}))
            return true;
    }
    return false;
}

}  // namespace orv
