// Replay of retained raw instances and the resolution of withdrawn values, inside the caller's
// write transaction and without the network.
#include <QHash>
#include <algorithm>
#include <map>

#include "Services/Sync/BreakdownBuilder.h"
#include "Services/Sync/InstanceCache.h"
#include "Services/Sync/SyncEngine.h"
#include "platform/AppLog.h"

namespace orv {

namespace {

// These three texts end up as the reason in ReplayOutcome::declined, one per report and day that
// could not be replayed.
const QString noInstance = QStringLiteral("no instance is recorded as having supplied it");
const QString noFile = QStringLiteral("its raw file is no longer in the cache");
const QString tie = QStringLiteral("an equal-processing-date tie with no recorded winner");

// Counts single withdrawals, not scopes: two scopes holding 2 and 3 withdrawals give 5.
int countOf(const SyncEngine::PendingWithdrawals& pending) {
    int total = 0;
    for (const auto& entry : pending) total += int(entry.second.size());
    return total;
}

}  // namespace

// Volumes add up, but withdrawalRounds takes the larger value because it measures depth: outcomes
// of 2 and 3 rounds combine to 3, not 5.
void SyncEngine::ReplayOutcome::add(const ReplayOutcome& other) {
    scopes += other.scopes;
    instances += other.instances;
    dates += other.dates;
    withdrawn += other.withdrawn;
    withdrawalsUnsettled += other.withdrawalsUnsettled;
    withdrawalRounds = std::max(withdrawalRounds, other.withdrawalRounds);
    unreachable.append(other.unreachable);
    // The first reason recorded for a report and day stays; a later one for the same key is
    // ignored.
    for (const auto& [key, reason] : other.declined) declined.try_emplace(key, reason);
}

// Runs in two stages that share one outcome: the first pass applies the targets and returns the
// withdrawals this caused, the second looks for replacements for them.
SyncEngine::ReplayOutcome SyncEngine::replay(const QList<ReplayTarget>& targets, const DataPath& cacheDir,
                                             AnalyticsStore& store) {
    ReplayOutcome outcome;
    const PendingWithdrawals pending = replayRetainedInstances(targets, cacheDir, store, outcome);
    resolveWithdrawals(cacheDir, store, pending, outcome);
    return outcome;
}

// Groups the targets by scope, finds the cached instance behind each one, rescans it, cuts it down
// to the requested days and applies one merged selection per scope. Withdrawals are handed back
// instead of being resolved here, because resolveWithdrawals calls this method again for each
// round and has to keep the bound on the number of rounds.
SyncEngine::PendingWithdrawals SyncEngine::replayRetainedInstances(const QList<ReplayTarget>& targets,
                                                                   const DataPath& cacheDir,
                                                                   AnalyticsStore& store,
                                                                   ReplayOutcome& outcome) {
    QList<std::pair<AnalyticsStore::Scope, QList<const ReplayTarget*>>> groups;
    for (const ReplayTarget& target : targets) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first == target.scope; });
        if (group == groups.end()) {
            groups.append({target.scope, {}});
            group = groups.end() - 1;
        }
        // The groups hold pointers into targets, so that list must stay unchanged until this
        // method returns.
        group->second.append(&target);
    }
    const QList<AnalyticsStore::Scope> ladder = store.ladder();
    // A scope that is not on the ladder gets the ladder's size, one past the last valid index.
    // With four ladder entries the known scopes get 0 to 3 and an unknown one gets 4, so it is
    // applied last.
    const auto position = [&](const AnalyticsStore::Scope& scope) {
        const qsizetype index = ladder.indexOf(scope);
        return index < 0 ? ladder.size() : index;
    };
    // Ladder order comes first, then the report id, so scopes are applied in an order that does
    // not depend on how the caller arranged the targets, except where both are equal.
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
        const qsizetype pa = position(a.first), pb = position(b.first);
        if (pa != pb) return pa < pb;
        return a.first.reportID < b.first.reportID;
    });

    PendingWithdrawals result;
    for (const auto& group : std::as_const(groups)) {
        const auto& scope = group.first;
        const auto& scopeTargets = group.second;
        // A report name without a spec cannot be scanned, so its targets are passed over without a
        // declined entry.
        const auto specFound = ReportSpec::byName().constFind(scope.reportName);
        if (specFound == ReportSpec::byName().constEnd()) continue;
        const ReportSpec& spec = **specFound;
        const auto decline = [&](const QString& day, const QString& reason) {
            outcome.declined.try_emplace({scope.reportName, day}, reason);
        };
        const DataPath folder = cacheDir.child(InstanceCache::folderName(spec.name));
        const QList<InstanceCache::CachedInstance> files = InstanceCache::cachedInstanceFiles(folder.path());

        // processing date \x01 instance id -> days
        std::map<QString, QSet<QString>> needed;
        // Several days can point to the same instance. Collecting them under one key means its
        // file is scanned once, however many of its days are wanted.
        for (const ReplayTarget* target : scopeTargets) {
            if (target->procDate.isEmpty()) {
                decline(target->date, noInstance);
                continue;
            }
            QString instanceID;
            // A recorded winner is taken as it is; whether its file still exists shows only at the
            // scan below. Without one, the processing date must match exactly one cached file:
            // with two files for 2024-05-02 the day is declined as a tie, since choosing either
            // could store the wrong values.
            if (target->winner) {
                instanceID = *target->winner;
            } else {
                QStringList matches;
                for (const auto& file : files)
                    if (file.procDate == target->procDate) matches.append(file.instanceID);
                if (matches.isEmpty()) {
                    decline(target->date, noFile);
                    continue;
                }
                if (matches.size() > 1) {
                    decline(target->date, tie);
                    continue;
                }
                instanceID = matches.first();
            }
            // The processing date leads the key, so the map's text order is also date order, which
            // the reverse walk below depends on.
            needed[target->procDate + QChar(0x1) + instanceID].insert(target->date);
        }
        if (needed.empty()) continue;

        const BreakdownSchema vocabulary = AnalyticsStore::vocabularyKey(spec);
        BreakdownBuilder::Selection selection;
        QList<AnalyticsStore::LedgerEntry> rows;
        // Walking backwards merges the newest processing date first, the same order in which
        // pullReport feeds BreakdownBuilder::merge.
        for (auto it = needed.rbegin(); it != needed.rend(); ++it) {
            const qsizetype split = it->first.indexOf(QChar(0x1));
            const QString procDate = it->first.left(split);
            const QString instanceID = it->first.mid(split + 1);
            const auto file = std::find_if(files.begin(), files.end(), [&](const auto& f) {
                return f.procDate == procDate && f.instanceID == instanceID;
            });
            // The scan stays empty both when the file is not listed and when scanCached yields
            // nothing; either way every day wanted from this instance is declined with the same
            // reason.
            std::optional<BreakdownBuilder::InstanceScan> scan;
            if (file != files.end()) scan = BreakdownBuilder::scanCached(file->url, spec);
            if (!scan) {
                for (const QString& day : it->second) decline(day, noFile);
                continue;
            }
            // A copy is needed because two versions are used: the restricted one goes into the
            // selection, while the ledger row further down is built from the full scan and so
            // describes the whole file.
            BreakdownBuilder::InstanceScan restricted = *scan;
            // Days nobody asked for must not reach the store through this replay. If an instance
            // covers 1 to 5 May and only 3 May is needed, only 3 May stays.
            std::erase_if(restricted.metrics,
                          [&](const auto& entry) { return !it->second.contains(entry.first); });
            std::erase_if(restricted.dimensional,
                          [&](const auto& entry) { return !it->second.contains(entry.first); });
            // An instance without metrics on the wanted days adds neither a selection part nor a
            // ledger row, even if dimensional rows are left.
            if (restricted.metrics.empty()) continue;
            BreakdownBuilder::merge(selection, std::move(restricted), procDate, instanceID);
            rows.append(BreakdownBuilder::ledgerEntry(*scan, instanceID, procDate, spec, vocabulary));
        }
        if (selection.metrics.empty()) continue;
        // All instances of the scope go to the store in one call, so the withdrawals returned
        // reflect the merged result and not an intermediate state.
        const QList<AnalyticsStore::Withdrawal> withdrawals =
            store.apply(selection, scope, BreakdownBuilder::facts(selection, spec, vocabulary));
        for (const auto& row : rows) store.recordLedgerEntry(row, scope);
        // Scopes without withdrawals are left out, so an empty result means there is nothing to
        // resolve.
        if (!withdrawals.isEmpty()) result.append({scope, withdrawals});
        outcome.scopes += 1;
        outcome.instances += int(rows.size());
        // Days are counted per scope: the same day replayed in two scopes counts twice.
        outcome.dates += int(selection.metrics.size());
    }
    return result;
}

// Works in rounds. Each round asks the store for fallbacks for the open withdrawals and replays
// them; withdrawals caused by that replay form the next round. It ends when a round opens nothing
// new or the limit is reached.
void SyncEngine::resolveWithdrawals(const DataPath& cacheDir, AnalyticsStore& store,
                                    const PendingWithdrawals& pending, ReplayOutcome& outcome) {
    PendingWithdrawals open;
    for (const auto& entry : pending)
        if (!entry.second.isEmpty()) open.append(entry);
    if (open.isEmpty()) return;
    // One round per ladder entry is the most allowed, so a ladder of four permits four rounds. The
    // lower bound of 1 gives an empty ladder a round too.
    const int limit = std::max<int>(1, int(store.ladder().size()));
    int round = 0;
    do {
        outcome.withdrawn += countOf(open);
        ++round;
        PendingWithdrawals next;
        for (const auto& [scope, withdrawals] : std::as_const(open)) {
            const AnalyticsStore::Fallbacks fallbacks = store.withdrawalFallbacks(scope, withdrawals);
            // These days have no fallback, so they are reported as unreachable and not tried
            // again.
            for (const auto& [day, reason] : fallbacks.reasons) {
                outcome.unreachable.append({scope.reportName, day, reason});
                ORV_LOG(QStringLiteral("SyncEngine: ") + scope.reportName + QStringLiteral(" ") + day +
                        QStringLiteral(" lost a value and cannot get it back — ") + reason);
            }
            if (fallbacks.fallbacks.isEmpty()) continue;
            // A separate outcome keeps the numbers in the log line below to this scope's replay;
            // they join the caller's totals afterwards.
            ReplayOutcome sub;
            const PendingWithdrawals further =
                replayRetainedInstances(fallbacks.fallbacks, cacheDir, store, sub);
            ORV_LOG(QStringLiteral("SyncEngine: %1 withdrew a metric; re-derived %2 date(s) from %3 retained "
                                   "instance(s) ranked below it")
                        .arg(scope.reportName)
                        .arg(sub.dates)
                        .arg(sub.instances));
            outcome.add(sub);
            for (const auto& entry : further)
                if (!entry.second.isEmpty()) next.append(entry);
        }
        // Replaced only after the loop, since the round is still iterating over open.
        open = next;
    } while (!open.isEmpty() && round < limit);
    outcome.withdrawalRounds = std::max(outcome.withdrawalRounds, round);
    // What is open here was produced by the last permitted round and is not yet in withdrawn,
    // which is raised only when a round starts. With a limit of 2, three withdrawals opened by
    // round 2 count as three unsettled.
    if (!open.isEmpty()) {
        const int stillOpen = countOf(open);
        outcome.withdrawalsUnsettled += stillOpen;
        ORV_LOG(QStringLiteral(
                    "SyncEngine: stopped resolving withdrawals after %1 round(s) with %2 still open. Each "
                    "round is supposed to start strictly lower on the ladder than the last, so this means "
                    "that stopped holding")
                    .arg(limit)
                    .arg(stillOpen));
    }
}

}  // namespace orv
