// Which covered days must be derived again because the rules that read them changed.
#include "Catalog/ReportSpec.h"
#include "Services/Database/AnalyticsStore.h"

namespace orv {

namespace {}  // namespace

// Walks the coverage rows in scope and date order and writes nothing. Without `reports`, a day
// becomes a target when its stored vocabulary or versions don't match the catalogue entry; with
// `reports`, the covered days of the named reports are taken without that comparison. Reports the
// catalogue doesn't know are passed over either way.
AnalyticsStore::ReplayTargets AnalyticsStore::replayTargets(const std::optional<QSet<QString>>& reports) {
    ReplayTargets result;
    QHash<std::int64_t, std::optional<BreakdownSchema>> vocabularies;
    // report name -> the vocabulary its catalogue entry reads today
    QHash<QString, BreakdownSchema> currentVocabularies;
    SQLiteStatement select =
        m_database.prepare(QStringLiteral("SELECT s.request_id, s.access_type, s.report_id, r.name, d.date,\n"
                                          "       c.vocabulary, c.proc_date, c.winner,\n"
                                          "       c.calculation_version, c.scanner_version\n"
                                          "FROM coverage c\n"
                                          "JOIN scope s ON s.id = c.scope\n"
                                          "JOIN report r ON r.id = c.report\n"
                                          "JOIN day d ON d.id = c.day\n"
                                          "ORDER BY s.sequence, d.date"));
    while (select.step()) {
        const auto requestID = select.text(0), accessType = select.text(1), reportID = select.text(2),
                   name = select.text(3), date = select.text(4);
        if (!requestID || !accessType || !reportID || !name || !date) continue;
        const auto spec = ReportSpec::byName().constFind(*name);
        if (spec == ReportSpec::byName().constEnd()) continue;
        // An empty set is not the same as no set: it selects nothing, while no set turns on the
        // staleness test below.
        if (reports) {
            if (!reports->contains(*name)) continue;
        } else {
            const auto vocabularyID = select.integer(5);
            const auto calculation = select.integer(8);
            const auto scanner = select.integer(9);
            // A null in one of the three is enough. prepareAttributionUpdate() sets both versions
            // to null, so a day whose source was just filled in comes out stale here on the next
            // call.
            bool stale = !vocabularyID || !calculation || !scanner;
            if (!stale) {
                if (!vocabularies.contains(*vocabularyID))
                    vocabularies.insert(*vocabularyID, vocabulary(*vocabularyID));
                const std::optional<BreakdownSchema>& stored = vocabularies.value(*vocabularyID);
                auto current = currentVocabularies.constFind(*name);
                if (current == currentVocabularies.constEnd())
                    current = currentVocabularies.insert(*name, vocabularyKey(**spec));
                stale = !stored || *stored != *current || *calculation != (*spec)->calculationVersion ||
                        *scanner != currentScannerVersion;
            }
            if (!stale) continue;
        }
        const auto procDate = select.text(6);
        if (!procDate || procDate->isEmpty()) {
            ++result.withoutSource;
            continue;
        }
        // The last value may be null: recoverAttribution() stores a processing date without a
        // winner.
        result.targets.append(
            {{*requestID, *accessType, *reportID, *name}, *date, *procDate, select.text(7)});
    }
    return result;
}

// Gives coverage rows without a processing date their source in two passes. The first takes the
// latest instance of the same scope that lists the day; days no instance lists go to
// recoverAttribution(), which looks in the cached files. Without a cache those days stay as they
// are and enter none of the counts.
AnalyticsStore::Attribution AnalyticsStore::attributeCoverage(const std::optional<RawCache>& cache) {
    Attribution result;
    using Row = UnattributedDay;
    QList<Row> rows;
    {
        // Rows are copied out and the select ends with this block, so the updates below don't
        // change `coverage` while it is being read.
        SQLiteStatement select = m_database.prepare(
            QStringLiteral("SELECT c.report, c.day, c.scope, d.date, r.name FROM coverage c\n"
                           "JOIN day d ON d.id = c.day\n"
                           "JOIN report r ON r.id = c.report\n"
                           "WHERE c.proc_date IS NULL"));
        while (select.step()) {
            const auto report = select.integer(0), day = select.integer(1), scope = select.integer(2);
            const auto date = select.text(3), name = select.text(4);
            if (report && day && scope && date && name) rows.append({*report, *day, *scope, *date, *name});
        }
    }
    if (rows.isEmpty()) return result;

    struct Candidate {
        QString instanceID;
        QString procDate;
        bool tied = false;
    };
    // (scope, day) -> the latest instance covering it
    std::map<std::pair<std::int64_t, QString>, Candidate> candidates;
    {
        SQLiteStatement select =
            m_database.prepare(QStringLiteral("SELECT scope, instance_id, proc_date, dates\nFROM instance"));
        while (select.step()) {
            const auto scope = select.integer(0);
            const auto instance = select.text(1), proc = select.text(2);
            if (!scope || !instance || !proc) continue;
            for (const QString& day : decodeList(select.text(3))) {
                // With instances A and B both at 2024-05-01 the day is tied; C at 2024-05-03 then
                // replaces them and clears the tie, and one at 2024-05-02 read later changes
                // nothing. Dates are compared as text, so they must be written in a form that
                // sorts by time.
                auto [it, inserted] =
                    candidates.try_emplace({*scope, day}, Candidate{*instance, *proc, false});
                if (inserted) continue;
                Candidate& current = it->second;
                if (current.procDate < *proc)
                    current = {*instance, *proc, false};
                else if (current.procDate == *proc && current.instanceID != *instance)
                    current.tied = true;
            }
        }
    }
    SQLiteStatement update = prepareAttributionUpdate();
    QList<Row> left;
    for (const Row& row : rows) {
        const auto found = candidates.find({row.scope, row.date});
        if (found == candidates.end()) {
            left.append(row);
            continue;
        }
        // Two instances share the latest date, so neither can be named the winner. The day is left
        // alone and not handed to the cache pass.
        if (found->second.tied) {
            ++result.ambiguous;
            continue;
        }
        update.run({found->second.procDate, found->second.instanceID, row.report, row.day, row.scope});
        ++result.filled;
    }
    if (!left.isEmpty() && cache) recoverAttribution(left, *cache, result);
    return result;
}

// The null tests in the WHERE keep an attribution already made from being overwritten. Both
// callers must bind in the same order: processing date, winner, report, day, scope.
SQLiteStatement AnalyticsStore::prepareAttributionUpdate() {
    return m_database.prepare(QStringLiteral(
        "UPDATE coverage SET proc_date = ?, winner = ?,\n    calculation_version = NULL, scanner_version = "
        "NULL\n"
        "WHERE report = ? AND day = ? AND scope = ?\n  AND proc_date IS NULL AND winner IS NULL"));
}

// Recovers a day only if everything agrees: its totals name one processing date, one cached file
// has that date, the file's instance fits the totals' winner, no other scope claims it, and the
// file contains the day. Each day adds one to either `recovered` or `unresolved`.
void AnalyticsStore::recoverAttribution(const QList<UnattributedDay>& days, const RawCache& cache,
                                        Attribution& counts) {
    SQLiteStatement update = prepareAttributionUpdate();
    SQLiteStatement totals =
        m_database.prepare(QStringLiteral("SELECT min(proc_date), count(DISTINCT proc_date),\n       "
                                          "min(winner), count(DISTINCT winner) FROM total\n"
                                          "WHERE report = ? AND day = ? AND scope = ?"));
    SQLiteStatement claimsOf = m_database.prepare(
        QStringLiteral("SELECT i.proc_date, i.instance_id, i.scope FROM instance i\nJOIN scope s ON s.id = "
                       "i.scope WHERE s.report = ?\n"
                       "UNION\nSELECT proc_date, winner, scope FROM coverage WHERE report = ?\n"
                       "UNION\nSELECT proc_date, winner, scope FROM total WHERE report = ?"));
    // Each folder is listed, each report's claims read and each file scanned once per call.
    QHash<QString, QList<CachedFile>> listings;
    // Report, then processing date and instance joined by U+0001, then the scopes claiming that
    // pair. The separator keeps "a" + "bc" apart from "ab" + "c".
    QHash<std::int64_t, QHash<QString, QSet<std::int64_t>>> claims;
    QHash<QString, std::optional<QSet<QString>>> scanned;

    for (const UnattributedDay& row : days) {
        if (!ReportSpec::byName().contains(row.reportName)) {
            ++counts.unresolved;
            continue;
        }
        totals.reset();
        totals.bind({row.report, row.day, row.scope});
        // An aggregate without GROUP BY returns a row even when no total matches, so the count of
        // 0 is what catches that case. With a count of 1, min() is that single date.
        if (!totals.step() || totals.integer(1).value_or(0) != 1 || !totals.text(0)) {
            ++counts.unresolved;
            continue;
        }
        const QString proc = *totals.text(0);
        const std::int64_t winners = totals.integer(3).value_or(0);
        const std::optional<QString> winner = totals.text(2);

        if (!listings.contains(row.reportName)) listings.insert(row.reportName, cache.files(row.reportName));
        const CachedFile* match = nullptr;
        int matches = 0;
        for (const CachedFile& file : listings[row.reportName]) {
            if (file.procDate != proc) continue;
            ++matches;
            match = &file;
        }
        // Testing `matches` first keeps `match` from being read while null. Totals without a
        // winner (count 0) put no condition on the instance.
        if (matches != 1 || winners > 1 || (winners == 1 && winner != match->instanceID)) {
            ++counts.unresolved;
            continue;
        }

        // One read per report is enough: the updates in this loop store a null winner, and claims
        // without an instance are dropped, so they add no claim that later days would have to see.
        if (!claims.contains(row.report)) {
            QHash<QString, QSet<std::int64_t>>& byKey = claims[row.report];
            claimsOf.reset();
            claimsOf.bind({row.report, row.report, row.report});
            while (claimsOf.step()) {
                const auto claimProc = claimsOf.text(0), claimInstance = claimsOf.text(1);
                const auto claimScope = claimsOf.integer(2);
                if (claimProc && claimInstance && claimScope)
                    byKey[*claimProc + QChar(0x0001) + *claimInstance].insert(*claimScope);
            }
        }
        const QSet<std::int64_t> claimedBy =
            claims[row.report].value(proc + QChar(0x0001) + match->instanceID);
        // The row's own scope may hold the claim: {3} for scope 3 leaves nothing and passes, {3,
        // 5} leaves 5 and stops.
        if (!(claimedBy - QSet<std::int64_t>{row.scope}).isEmpty()) {
            ++counts.unresolved;
            continue;
        }

        if (!scanned.contains(match->path))
            scanned.insert(match->path, cache.days(match->path, row.reportName));
        const std::optional<QSet<QString>>& covered = scanned[match->path];
        if (!covered || !covered->contains(row.date)) {
            ++counts.unresolved;
            continue;
        }
        update.run({proc, SQLiteBinding::null(), row.report, row.day, row.scope});
        ++counts.recovered;
    }
}

}  // namespace orv
