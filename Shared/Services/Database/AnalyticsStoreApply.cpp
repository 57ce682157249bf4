// The one write path of report figures (apply) and the two writes of the legacy baseline.
#include <limits>
#include <vector>

#include "Services/Database/AnalyticsStore.h"

namespace orv {

namespace {

// An absent text is bound as SQL NULL, not as an empty string, so a winner nobody named stays
// distinguishable when admits reads it back.
SQLiteBinding optionalText(const std::optional<QString>& text) {
    return text ? SQLiteBinding(*text) : SQLiteBinding::null();
}

// Whether a contribution of processing date `proc` and winner `winner` may replace this scope's
// stored derivation of a day. An older instance never overwrites a newer one, and of two
// instances with one processing date the first one applied keeps the day.
bool admits(const std::optional<QString>& storedProc, const std::optional<QString>& storedWinner,
            const QString& proc, const std::optional<QString>& winner) {
    // Without a stored processing date there is nothing to compare against, so the contribution is
    // let in. apply stores an empty date as NULL, which means a day written without one gives way
    // to whatever comes next.
    if (!storedProc || storedProc->isEmpty()) return true;
    // The dates are compared as text, so this relies on a format whose text order is its time
    // order. With "2024-03-05" stored, "2024-03-04" is refused and "2024-03-06" admitted. An empty
    // `proc` sorts before any stored date and is refused here.
    if (proc != *storedProc) return *storedProc < proc;
    // With equal dates, the same winner may be applied again, which makes a replay possible. A
    // winner missing on either side counts as a match; only two different named winners are turned
    // away.
    return !storedWinner || !winner || *storedWinner == *winner;
}

// Writes the cells of one day and metric several rows per statement: a split by territory alone has
// well over a hundred categories, and running a statement costs more than the row it writes.
class CellBatch {
public:
    // A full statement binds 64 * 6 = 384 parameters. Raising this number raises that count too,
    // and SQLite limits the parameters of one statement.
    static constexpr int rowsPerStatement = 64;
    // Has to equal both the number of marks per row in sql() and the number of values add()
    // appends, because flush() steps through the buffer by it.
    static constexpr int columns = 6;

    // Both statements are prepared once here, so one CellBatch can serve all days and metrics of
    // an apply call.
    explicit CellBatch(SQLiteDatabase& database)
        : m_many(database.prepare(sql(rowsPerStatement))), m_one(database.prepare(sql(1))) {
        m_values.reserve(rowsPerStatement * columns);
    }

    void add(std::int64_t report, std::int64_t day, std::int64_t metric, std::int64_t dimension,
             std::int64_t category, double value) {
        // The values go in the column order of the INSERT text; swapping two ids here would still
        // run but file the figure under the wrong key.
        m_values.insert(m_values.end(), {report, day, metric, dimension, category, value});
        if (m_values.size() == size_t(rowsPerStatement * columns)) flush();
    }

    // Writes what is buffered and empties the buffer; with nothing buffered it does nothing. Fewer
    // than 64 waiting rows reach the database only through this call, so the caller makes it after
    // the last add().
    void flush() {
        // For 150 categories, add() triggers two full statements of 64 rows, and the closing flush
        // writes the remaining 22 with the single-row statement.
        if (m_values.size() == size_t(rowsPerStatement * columns)) {
            m_many.run(m_values.data(), qsizetype(m_values.size()));
        } else {
            for (size_t row = 0; row < m_values.size(); row += columns)
                m_one.run(m_values.data() + row, columns);
        }
        m_values.clear();
    }

private:
    static QString sql(int rows) {
        QString text =
            QStringLiteral("INSERT INTO cell (report, day, metric, dimension, category, value) VALUES ");
        for (int row = 0; row < rows; ++row)
            text += row == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?, ?)");
        // A cell that already exists under the same key gets the new value instead of failing the
        // whole statement.
        return text + QStringLiteral(
                          "\nON CONFLICT (report, day, metric, dimension, category) DO UPDATE SET value = "
                          "excluded.value");
    }

    SQLiteStatement m_many;
    SQLiteStatement m_one;
    std::vector<SQLiteBinding> m_values;
};

}  // namespace

// Takes each day through the same steps: check admission, write this scope's coverage, write the
// totals and cells it has the precedence for, then remove what it held but no longer reports. The
// removed day and metric pairs are returned, in the form withdrawalFallbacks expects.
QList<AnalyticsStore::Withdrawal> AnalyticsStore::apply(const AnalyticsSelection& selection,
                                                        const Scope& scope, const InstanceFacts& instance) {
    const std::int64_t scopeRow = scopeID(scope);
    // Smaller sequences take precedence in the comparisons below. A scope without a sequence is
    // compared as lowestPrecedence.
    const std::int64_t ownSequence = scopeSequence(scopeRow).value_or(lowestPrecedence);
    const std::int64_t report = intern(scope.reportName, Lookup::report);

    SQLiteStatement addDimension = m_database.prepare(
        QStringLiteral("INSERT OR IGNORE INTO report_dimension (report, dimension) VALUES (?, ?)"));
    SQLiteStatement readDerivation = m_database.prepare(
        QStringLiteral("SELECT proc_date, winner FROM coverage WHERE report = ? AND day = ? AND scope = ?"));
    SQLiteStatement writeCoverage = m_database.prepare(
        QStringLiteral("INSERT INTO coverage (report, day, scope, vocabulary, stamped,\n"
                       "                      proc_date, winner, calculation_version, scanner_version)\n"
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
                       "ON CONFLICT (report, day, scope) DO UPDATE SET\n"
                       "    vocabulary = excluded.vocabulary, stamped = excluded.stamped,\n"
                       "    proc_date = excluded.proc_date, winner = excluded.winner,\n"
                       "    calculation_version = excluded.calculation_version,\n"
                       "    scanner_version = excluded.scanner_version"));
    SQLiteStatement ownTotals = m_database.prepare(
        QStringLiteral("SELECT t.metric, m.key, t.proc_date FROM total t JOIN metric m ON m.id = t.metric\n"
                       "WHERE t.report = ? AND t.day = ? AND t.scope = ?"));
    SQLiteStatement currentWinner = m_database.prepare(
        QStringLiteral("SELECT t.scope, t.proc_date, s.sequence FROM total t JOIN scope s ON s.id = t.scope\n"
                       "WHERE t.report = ? AND t.day = ? AND t.metric = ?"));
    SQLiteStatement writeTotal = m_database.prepare(
        QStringLiteral("INSERT INTO total (report, day, metric, value, scope, proc_date, winner)\n"
                       "VALUES (?, ?, ?, ?, ?, ?, ?)\n"
                       "ON CONFLICT (report, day, metric) DO UPDATE SET\n"
                       "    value = excluded.value, scope = excluded.scope,\n"
                       "    proc_date = excluded.proc_date, winner = excluded.winner"));
    SQLiteStatement deleteCells =
        m_database.prepare(QStringLiteral("DELETE FROM cell WHERE report = ? AND day = ? AND metric = ?"));
    CellBatch writeCells(m_database);
    SQLiteStatement deleteOwnTotal = m_database.prepare(
        QStringLiteral("DELETE FROM total WHERE report = ? AND day = ? AND metric = ? AND scope = ?"));

    // Dimensions are recorded for the report as a whole, before any day is examined, so they are
    // kept even if every day is then refused.
    for (BreakdownDimension dimension : selection.dimensions)
        addDimension.run({report, intern(dimension.rawValue(), Lookup::dimension)});

    QList<Withdrawal> withdrawals;
    // The days come from selection.metrics alone; a date found only in the owner, winner or
    // breakdown maps is not visited.
    for (const auto& [date, metrics] : selection.metrics) {
        const std::int64_t day = intern(date, Lookup::day);
        const auto ownerIt = selection.owner.find(date);
        // A day without an owner gets an empty processing date, which sorts before any real one
        // and therefore loses to dated figures of the same scope.
        const QString proc = ownerIt == selection.owner.end() ? QString() : ownerIt->second;
        const auto winnerIt = selection.winner.find(date);
        const std::optional<QString> winner =
            winnerIt == selection.winner.end() ? std::nullopt : std::optional<QString>(winnerIt->second);

        // A statement that has been stepped must be reset before SQLite accepts new bindings; the
        // other reads in these loops follow the same pattern.
        readDerivation.reset();
        readDerivation.bind({report, day, scopeRow});
        // A refused day is skipped entirely: its coverage, totals and cells stay as they are and
        // it yields no withdrawal. If this scope has no coverage row for the day yet, there is
        // nothing to refuse.
        if (readDerivation.step() && !admits(readDerivation.text(0), readDerivation.text(1), proc, winner))
            continue;

        // The vocabulary stays NULL if the day has no schema or is listed as unstamped. `stamped`
        // is derived from this binding, so the two columns cannot disagree.
        SQLiteBinding vocabularyBinding = SQLiteBinding::null();
        if (auto schema = instance.vocabularies.find(date);
            schema != instance.vocabularies.end() && !instance.unstamped.contains(date))
            vocabularyBinding = vocabularyID(schema->second.metrics, schema->second.dimensions);
        const bool stamped = vocabularyBinding.kind() != SQLiteBinding::Kind::null;
        // Coverage is written even if another scope ends up keeping every total of the day.
        // withdrawalFallbacks finds its candidates in this table, so without the row this scope
        // could not step in later.
        writeCoverage.run(
            {report, day, scopeRow, vocabularyBinding, stamped ? 1 : 0,
             proc.isEmpty() ? SQLiteBinding::null() : SQLiteBinding(proc), optionalText(winner),
             instance.versions ? SQLiteBinding(instance.versions->first) : SQLiteBinding::null(),
             instance.versions ? SQLiteBinding(instance.versions->second) : SQLiteBinding::null()});

        // metric id -> (key, stored processing date)
        std::map<std::int64_t, std::pair<QString, QString>> held;
        // Read before the metric loop, whose writes can make this scope the holder of further
        // totals. Whatever remains in `held` after that loop is a metric this scope stored earlier
        // and does not report now.
        ownTotals.reset();
        ownTotals.bind({report, day, scopeRow});
        while (ownTotals.step())
            if (auto id = ownTotals.integer(0))
                held[*id] = {ownTotals.text(1).value_or(QString()), ownTotals.text(2).value_or(QString())};

        for (const auto& [metricKey, value] : metrics) {
            const std::int64_t metric = intern(metricKey, Lookup::metric);
            // Erased before the precedence check: a metric that is reported but not written is
            // still no withdrawal.
            held.erase(metric);

            currentWinner.reset();
            currentWinner.bind({report, day, metric});
            bool write = true;
            if (currentWinner.step()) {
                const std::int64_t storedScope = currentWinner.integer(0).value_or(0);
                const QString storedProc = currentWinner.text(1).value_or(QString());
                const std::int64_t storedSequence = currentWinner.integer(2).value_or(lowestPrecedence);
                // A scope with sequence 1 replaces a total held by sequence 3 whatever the
                // processing dates, and the reverse is refused. With equal sequences only the
                // holding scope itself may write, and not with an older date; a different scope
                // leaves the total alone.
                if (ownSequence > storedSequence)
                    write = false;
                else if (ownSequence == storedSequence)
                    write = storedScope == scopeRow && !(proc < storedProc);
            }
            // Skipping here leaves the cells untouched as well, so a metric's total and its cells
            // come from the same contribution.
            if (!write) continue;

            // The total's write marks the day for the breakdown summaries, for its cells as well:
            // the cells have no triggers of their own.
            writeTotal.run({report, day, metric, value, scopeRow, proc, optionalText(winner)});
            // The upsert alone would leave behind categories the new contribution no longer lists.
            // The delete also runs if there is no breakdown for this metric, which then has a
            // total and no cells.
            deleteCells.run({report, day, metric});
            const auto dayRows = selection.breakdown.find(date);
            if (dayRows == selection.breakdown.end()) continue;
            const auto metricRows = dayRows->second.find(metricKey);
            if (metricRows == dayRows->second.end()) continue;
            for (const auto& [dimensionKey, categories] : metricRows->second) {
                const std::int64_t dimension = intern(dimensionKey, Lookup::dimension);
                for (const auto& [category, cellValue] : categories)
                    writeCells.add(report, day, metric, dimension, intern(category, Lookup::category),
                                   cellValue);
            }
            // Flushing per metric leaves the buffer empty before the next metric's delete and
            // ensures the last partial batch is written.
            writeCells.flush();
        }

        for (const auto& [metric, keyAndProc] : held) {
            // A total from a later processing date than this contribution is kept. With
            // "2024-05-02" stored, a contribution of "2024-05-01" that lacks the metric does not
            // withdraw it.
            if (proc < keyAndProc.second) continue;
            deleteOwnTotal.run({report, day, metric, scopeRow});  // marks the day, as above
            // Cells carry no scope, so this delete cannot filter by one. It is limited to metrics
            // from `held`, whose totals belonged to this scope.
            deleteCells.run({report, day, metric});
            withdrawals.append({date, keyAndProc.first});
        }
    }
    return withdrawals;
}

// Days already recorded are ignored, so the same set can be stored repeatedly.
void AnalyticsStore::storeBaselineDays(const QSet<QString>& days) {
    SQLiteStatement insert =
        m_database.prepare(QStringLiteral("INSERT OR IGNORE INTO baseline_day (day) VALUES (?)"));
    for (const QString& date : days) insert.run({intern(date, Lookup::day)});
}

// Unlike apply, this compares neither precedence nor processing dates: a repeated import
// overwrites the values under the same keys. Nothing is deleted, so stored rows that the new
// baseline does not mention remain.
void AnalyticsStore::storeBaseline(const Baseline& baseline, const QString& reportName) {
    const std::int64_t report = intern(reportName, Lookup::report);
    SQLiteStatement addDimension = m_database.prepare(
        QStringLiteral("INSERT OR IGNORE INTO baseline_dimension (report, dimension) VALUES (?, ?)"));
    SQLiteStatement writeCoverage = m_database.prepare(
        QStringLiteral("INSERT INTO baseline_coverage (report, day, vocabulary, stamped, has_rows)\n"
                       "VALUES (?, ?, ?, ?, ?)\n"
                       "ON CONFLICT (report, day) DO UPDATE SET\n"
                       "    vocabulary = excluded.vocabulary, stamped = excluded.stamped,\n"
                       "    has_rows = excluded.has_rows"));
    SQLiteStatement writeTotal = m_database.prepare(
        QStringLiteral("INSERT INTO baseline_total (report, day, metric, value) VALUES (?, ?, ?, ?)\n"
                       "ON CONFLICT (report, day, metric) DO UPDATE SET value = excluded.value"));
    SQLiteStatement writeCell = m_database.prepare(QStringLiteral(
        "INSERT INTO baseline_cell (report, day, metric, dimension, category, value)\n"
        "VALUES (?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT (report, day, metric, dimension, category) DO UPDATE SET value = excluded.value"));

    for (BreakdownDimension dimension : baseline.dimensions)
        addDimension.run({report, intern(dimension.rawValue(), Lookup::dimension)});

    for (const auto& [date, metrics] : baseline.metrics) {
        const std::int64_t day = intern(date, Lookup::day);
        const auto rows = baseline.rows.find(date);
        const auto schema = baseline.schemas.find(date);
        SQLiteBinding vocabularyBinding = SQLiteBinding::null();
        if (schema != baseline.schemas.end())
            vocabularyBinding = vocabularyID(schema->second.metrics, schema->second.dimensions);
        // has_rows tells whether the baseline has a breakdown entry for the day, even an empty
        // one. A day without one still gets its coverage and totals before the loop moves on.
        writeCoverage.run({report, day, vocabularyBinding, schema != baseline.schemas.end() ? 1 : 0,
                           rows != baseline.rows.end() ? 1 : 0});
        for (const auto& [metricKey, value] : metrics)
            writeTotal.run({report, day, intern(metricKey, Lookup::metric), value});
        if (rows == baseline.rows.end()) continue;
        for (const auto& [metricKey, dimensions] : rows->second) {
            const std::int64_t metric = intern(metricKey, Lookup::metric);
            for (const auto& [dimensionKey, categories] : dimensions) {
                const std::int64_t dimension = intern(dimensionKey, Lookup::dimension);
                for (const auto& [category, value] : categories)
                    writeCell.run(
                        {report, day, metric, dimension, intern(category, Lookup::category), value});
            }
        }
    }
}

}  // namespace orv
