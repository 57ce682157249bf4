// Withdrawal fallbacks and the reads that replay, verification and the legacy import make of the
// stored state.
#include <QStringList>
#include <algorithm>
#include <array>
#include <limits>

#include "Model/ASC/ASCReportInstance.h"
#include "Services/Database/AnalyticsIDTexts.h"
#include "Services/Database/AnalyticsStore.h"
#include "utils/ListExtras.h"

namespace orv {

namespace {

// With the report bound as well, a batch of forEachDayBatch needs at most 501 parameters per
// statement, which keeps a long date list from exceeding SQLite's limit.
constexpr qsizetype maxDatesPerStatement = 500;

// The dates are appended after the given bindings, so the SQL has to place its IN list behind all
// its other parameters.
QList<SQLiteBinding> withDates(QList<SQLiteBinding> bindings, const QStringList& dates) {
    for (const QString& date : dates) bindings.append(date);
    return bindings;
}

}  // namespace

// A count of 3 gives "?, ?, ?". For 0 the result is NULL, because `IN (NULL)` is valid SQL that
// matches no row.
QString AnalyticsStore::placeholders(qsizetype count) {
    if (count == 0) return QStringLiteral("NULL");
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(QStringLiteral(", "));
}

// Works in two stages: first it decides which withdrawn days could get a better figure from a
// scope of lower precedence, then it lists those scopes for each such day. It judges by the totals
// as they stand now, so it belongs after the apply that returned the withdrawals.
AnalyticsStore::Fallbacks AnalyticsStore::withdrawalFallbacks(const Scope& scope,
                                                              const QList<Withdrawal>& withdrawals) {
    Fallbacks result;
    const auto report = reportID(scope.reportName);
    if (!report) return result;
    const auto scopeRow = scopeRowID(scope);
    if (!scopeRow) return result;
    const std::int64_t ownSequence = scopeSequence(*scopeRow).value_or(lowestPrecedence);

    // A set, since several metrics withdrawn on one day still call for only one look at that day.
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
        // Nobody holds the metric now, so the day needs a fallback whichever scope can supply it.
        if (!held) {
            needed.insert(withdrawal.date);
            continue;
        }
        bestBelow.reset();
        // The metric has a holder again, so the day matters only if a covering scope ranked below
        // this one outranks that holder. With own sequence 2 and holder 5, a covering scope at 3
        // makes the day needed; if the best is 5 itself, nothing would improve.
        bestBelow.bind({*report, withdrawal.date, ownSequence});
        // min() returns a row even if no coverage matches, but its value is then NULL, hence the
        // check on the integer as well as on the step.
        if (bestBelow.step())
            if (auto best = bestBelow.integer(0); best && *best < *held) needed.insert(withdrawal.date);
    }
    holder.finalize();
    bestBelow.finalize();
    if (needed.isEmpty()) return result;

    // Sorted, so that the fallbacks come out in date order and not in the arbitrary order of the
    // set.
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
        // The report and sequence fill the first two marks, and the dates fill the IN list behind
        // them.
        select.bind(withDates({*report, ownSequence}, dates));
        while (select.step()) {
            const auto request = select.text(0), access = select.text(1), reportKey = select.text(2);
            const auto sequence = select.integer(3);
            const auto date = select.text(4);
            if (!request || !access || !reportKey || !sequence || !date) continue;
            std::optional<QString> proc = select.text(5);
            // An empty processing date is treated like a missing one, so that the candidate is
            // looked up among the instances below.
            if (proc && proc->isEmpty()) proc.reset();
            candidates[*date].append(
                {{*request, *access, *reportKey, scope.reportName}, *sequence, proc, select.text(6)});
        }
    }

    // scope -> date -> (instance id, processing date), built on first need.
    std::optional<QList<std::pair<Scope, std::map<QString, std::pair<QString, QString>>>>> index;
    // Finds the instance that supplied a date for a scope. The index is built on the first call
    // and costs a read of all the report's instances, which is avoided if the leading candidate of
    // each day, and every one after it, has its own processing date.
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
                    // The latest processing date wins for a scope and date; on a tie the instance
                    // met first stays, because the comparison is strict.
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
        // Indexing the map gives an empty list for a day no lower scope covers; such a day gets
        // neither a fallback nor a reason.
        QList<Candidate> list = candidates[date];
        std::stable_sort(list.begin(), list.end(),
                         [](const Candidate& a, const Candidate& b) { return a.sequence < b.sequence; });
        if (list.isEmpty()) continue;
        // The best candidate decides for the whole day. If neither its coverage row nor an
        // instance gives a processing date, the day goes to `reasons` and the lower candidates are
        // not offered, since they would otherwise take the place of a scope that outranks them.
        if (!list.first().procDate && !indexed(list.first().scope, date)) {
            result.reasons[date] = QStringLiteral(
                "its fallback was collected before the cutover, so no instance row names the file that "
                "supplied it");
            continue;
        }
        // All usable candidates are returned, best precedence first, and not just the leading one.
        // A later candidate that cannot be traced is left out without a reason.
        for (const Candidate& candidate : list) {
            if (candidate.procDate) {
                result.fallbacks.append({candidate.scope, date, *candidate.procDate, candidate.winner});
            } else if (auto found = indexed(candidate.scope, date)) {
                // The pair holds the instance id first and the processing date second, so the
                // instance id becomes the winner here.
                result.fallbacks.append({candidate.scope, date, found->second, found->first});
            }
        }
    }
    return result;
}

// Collects day ids from the three tables in one set, which removes duplicates, and turns them into
// text only at the end. An unknown report gives an empty list.
QStringList AnalyticsStore::claimedDates(const QString& reportName) {
    const auto report = reportID(reportName);
    if (!report) return {};
    // Each table's days in its key's order, joined here: a UNION in SQL builds a temporary b-tree.
    QSet<std::int64_t> days;
    // Table names cannot be bound as parameters, so they are put into the SQL text; they come from
    // this fixed list.
    for (const char* table : {"coverage", "total", "baseline_coverage"}) {
        SQLiteStatement select = m_database.prepare(
            QStringLiteral("SELECT DISTINCT day FROM %1 WHERE report = ?").arg(QLatin1String(table)));
        select.bind({*report});
        while (select.step())
            if (const auto day = select.integer(0)) days.insert(*day);
    }
    // Returning here spares reading the whole day table if the report claims nothing.
    if (days.isEmpty()) return {};
    const IDTexts dayText = idTexts(m_database, "SELECT id, date FROM day");
    QStringList dates;
    for (const std::int64_t day : days)
        if (const QString* date = textOf(dayText, day)) dates.append(*date);
    // The set has no useful order, so the texts are sorted after the lookup.
    dates.sort();
    return dates;
}

namespace {

// Dates in statements of at most maxDatesPerStatement, each batch as its days' ids: every table is
// then read by (report, day). Filtered on the day's date instead, SQLite reads every row of the report
// (years of cells) to join its day.
struct DayBatch {
    // Only dates found in the day table appear here; readers also use it to turn the day ids of
    // their rows back into dates.
    IDTexts dateOf;
    QList<SQLiteBinding> bindings;  // the report, then the days
    QString in;                     // "(?, ?, ...)" for the days
};

// Calls `read` once for each batch with at least one known day: 1200 dates are looked up as 500,
// 500 and 200. Each date falls into one batch, so readers can add to a shared result without
// counting a day twice.
template <typename Read>
void forEachDayBatch(SQLiteDatabase& database, std::int64_t report, const QSet<QString>& dates, Read read) {
    const QStringList sorted = qsw::sortedList(dates);
    for (qsizetype start = 0; start < sorted.size(); start += maxDatesPerStatement) {
        const QStringList batch = sorted.mid(start, maxDatesPerStatement);
        DayBatch days;
        SQLiteStatement select =
            database.prepare(QStringLiteral("SELECT id, date FROM day WHERE date IN (") +
                             AnalyticsStore::placeholders(batch.size()) + QStringLiteral(")"));
        select.bind(withDates({}, batch));
        while (select.step())
            if (const auto id = select.integer(0))
                if (auto date = select.text(1)) days.dateOf.emplace(*id, std::move(*date));
        select.finalize();
        // None of these dates has an id, so no row can refer to them; later batches are still
        // tried.
        if (days.dateOf.empty()) continue;
        // The report comes first because the readers' SQL tests `report = ?` before `day IN`.
        days.bindings.append(report);
        for (const auto& entry : days.dateOf) days.bindings.append(entry.first);
        // The marks are counted from the days found, not the dates asked for. If 480 of 500 dates
        // are known, there are 480 marks here and 481 bindings with the report.
        days.in = QStringLiteral("(") + AnalyticsStore::placeholders(qsizetype(days.dateOf.size())) +
                  QStringLiteral(")");
        read(days);
    }
}

}  // namespace

// Gathers totals, covered days and baseline days batch by batch, then derives the days known only
// from the baseline. No dates or an unknown report gives an empty state.
AnalyticsStore::StoredState AnalyticsStore::storedState(const QString& reportName,
                                                        const QSet<QString>& dates) {
    StoredState state;
    if (dates.isEmpty()) return state;
    const auto report = reportID(reportName);
    if (!report) return state;
    // Loaded once and shared by all batches, so the totals query needs no join for its metric
    // names.
    const IDTexts metricKey = idTexts(m_database, "SELECT id, key FROM metric");
    QSet<QString> baselineDates;
    forEachDayBatch(m_database, *report, dates, [&](const DayBatch& days) {
        SQLiteStatement totals = m_database.prepare(
            QStringLiteral(
                "SELECT day, metric, value, winner, proc_date FROM total WHERE report = ? AND day IN ") +
            days.in);
        totals.bind(days.bindings);
        while (totals.step()) {
            const QString* date = textOf(days.dateOf, totals.integer(0));
            const QString* metric = textOf(metricKey, totals.integer(1));
            const auto value = totals.real(2);
            if (!date || !metric || !value) continue;
            // The winner stays optional, whereas a missing processing date becomes an empty
            // string.
            state.totals[*date][*metric] = {*value, totals.text(3), totals.text(4).value_or(QString())};
        }
        totals.finalize();

        SQLiteStatement covered = m_database.prepare(
            QStringLiteral("SELECT day FROM coverage WHERE report = ? AND day IN ") + days.in);
        covered.bind(days.bindings);
        while (covered.step())
            if (const QString* date = textOf(days.dateOf, covered.integer(0))) state.covered.insert(*date);
        covered.finalize();

        SQLiteStatement baseline = m_database.prepare(
            QStringLiteral("SELECT day FROM baseline_coverage WHERE report = ? AND day IN ") + days.in);
        baseline.bind(days.bindings);
        while (baseline.step())
            if (const QString* date = textOf(days.dateOf, baseline.integer(0))) baselineDates.insert(*date);
    });
    // A day counts as baselineOnly if it has neither a coverage row nor a total in the state. Both
    // are complete at this point, as all batches have been read.
    for (const QString& date : baselineDates)
        if (!state.covered.contains(date) && !state.totals.count(date)) state.baselineOnly.insert(date);
    return state;
}

BreakdownFile::Rows AnalyticsStore::storedCells(const QString& reportName, const QSet<QString>& dates) {
    BreakdownFile::Rows rows;
    if (dates.isEmpty()) return rows;
    const auto report = reportID(reportName);
    if (!report) return rows;
    // Hundreds of thousands of cells for a sampled check: they come as ids, their texts from the
    // small lookup tables (AnalyticsIDTexts.h).
    const IDTexts metricKey = idTexts(m_database, "SELECT id, key FROM metric");
    const IDTexts dimensionKey = idTexts(m_database, "SELECT id, key FROM dimension");
    const IDTexts categoryName = idTexts(m_database, "SELECT id, name FROM category");
    forEachDayBatch(m_database, *report, dates, [&](const DayBatch& days) {
        SQLiteStatement cells = m_database.prepare(
            QStringLiteral(
                "SELECT day, metric, dimension, category, value FROM cell WHERE report = ? AND day IN ") +
            days.in);
        cells.bind(days.bindings);
        // The rows come in key order, (day, metric, dimension, category): one map of categories takes
        // a run of rows.
        std::array<std::int64_t, 3> runKey{-1, -1, -1};
        // Points into `rows` at the categories being filled. Between two changes of key, `rows` is
        // modified only through this pointer.
        BreakdownFile::Categories* run = nullptr;
        while (cells.step()) {
            const auto day = cells.integer(0), metric = cells.integer(1), dimension = cells.integer(2);
            const QString* category = textOf(categoryName, cells.integer(3));
            const auto value = cells.real(4);
            if (!day || !metric || !dimension || !category || !value) continue;
            const std::array<std::int64_t, 3> key{*day, *metric, *dimension};
            // A run of 100 categories under one day, metric and dimension resolves its three texts
            // once instead of 100 times. If rows came in another order the result would be the
            // same, only with more lookups. The test on `run` makes the first row resolve its
            // texts whatever its ids are.
            if (key != runKey || !run) {
                const QString* date = textOf(days.dateOf, day);
                const QString* metricText = textOf(metricKey, metric);
                const QString* dimensionText = textOf(dimensionKey, dimension);
                // `run` and `runKey` are left as they were, so further rows with this unresolved
                // key fail the comparison again and are skipped too, not added to the previous
                // run.
                if (!date || !metricText || !dimensionText) continue;
                run = &rows[*date][*metricText][*dimensionText];
                runKey = key;
            }
            run->insert_or_assign(*category, *value);
        }
    });
    return rows;
}

// An instance keeps its dates as one encoded list, so SQL can narrow only by report and the date
// filter happens here after decoding. Results are ordered by scope sequence, then by processing
// date from old to new.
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
        // Only the requested dates are passed on: an instance listing days 1, 2 and 3, asked for 3
        // and 4, is returned with 3 alone. With no date in common it is left out.
        const QSet<QString> met = decodeList(listed).intersect(dates);
        if (!met.isEmpty())
            result.append({{*request, *access, *reportKey, reportName}, *instance, *proc, met});
    }
    return result;
}

// Builds one key from each instance's processing date and id across all scopes of the report;
// equal keys collapse in the set.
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

// Looks for a single row in either coverage table and stops at the first hit. Totals need no check
// of their own, because apply and storeBaseline write a day's coverage before its totals.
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
