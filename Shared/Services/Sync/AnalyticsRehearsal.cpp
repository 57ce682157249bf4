/*
 * Compares stored figures with a fresh scan of the raw files the store itself names, and counts
 * cached files the ledger does not know. For each report, verify() picks dates, and verifyReport()
 * sorts out those that cannot be checked, scans each needed file once and compares what remains. A
 * date ends up as agreed, disagreed or unreachable with a reason, and the summaries turn these
 * results into one log line. Unreadable files become reasons, while errors from the store pass
 * through to the caller.
 */
#include "Services/Sync/AnalyticsRehearsal.h"

#include <algorithm>
#include <cmath>

#include "Catalog/ReportSpec.h"
#include "Model/ASC/ASCReportInstance.h"
#include "Services/Sync/BreakdownBuilder.h"
#include "Services/Sync/InstanceCache.h"
#include "utils/ListExtras.h"

namespace orv {

namespace {

using Key = AnalyticsRehearsal::Key;
using Reason = AnalyticsRehearsal::Unreachable;
// (processing date, instance id)
using InstanceKey = std::pair<QString, QString>;

// Expects the dates in ascending order, since the last 14 positions stand for the most recent
// ones. With 200 dates there are (200 + 89) / 90 = 3 windows; on a day where k is 0, positions 0
// to 89 and 186 to 199 are chosen, 104 dates in all. Successive days move through the windows, so
// older dates get their turn as well.
QList<QString> sample(const QStringList& claimed, bool full, const QDateTime& now, qint64& cycleLength) {
    // Returns without touching the cycle length, which then stays 1 and makes the summary report a
    // single pass.
    if (full) return claimed;
    const qint64 n = claimed.size();
    const qint64 windows = std::max<qint64>(1, (n + 89) / 90);
    // Whole days since the epoch, so each run within one UTC day picks the same window.
    const qint64 day = now.toSecsSinceEpoch() / 86400;
    const qint64 k = std::llabs(day) % windows;
    QSet<QString> chosen;
    for (qint64 i = std::max<qint64>(0, n - 14); i < n; ++i) chosen.insert(claimed[i]);
    for (qint64 i = 90 * k; i < std::min(n, 90 * k + 90); ++i) chosen.insert(claimed[i]);
    // The report with the most dates sets the cycle: reports with 200 and 80 dates need 3 windows
    // and 1, which gives 3.
    cycleLength = std::max(cycleLength, windows);
    return qsw::sortedList(chosen);
}

// Works in three stages: classify dates that have no usable source, scan the files for the rest,
// then compare. A date that has been classified is not compared, so a missing file never counts as
// a disagreement.
void verifyReport(AnalyticsStore& store, const DataPath& cacheDir, const ReportSpec& spec,
                  const QStringList& dates, AnalyticsRehearsal::Verification& result) {
    const QSet<QString> dateSet(dates.begin(), dates.end());
    // The cells come later, for the dates that remain to be compared: a date whose winner's raw file
    // is gone is never compared, and reading its cells is most of the check's cost.
    AnalyticsStore::StoredState state = store.storedState(spec.name, dateSet);
    // Filled with emplace throughout, so the first reason found for a date stands and later ones
    // are ignored.
    std::map<QString, Reason> classified;
    for (const QString& date : state.baselineOnly) classified.emplace(date, Reason::baselineCarried);

    std::map<InstanceKey, QSet<QString>> toRead;  // instance -> dates it answers for
    std::map<QString, QList<InstanceKey>> coveringByDate;
    for (const auto& [date, metrics] : state.totals) {
        if (classified.count(date) || !dateSet.contains(date)) continue;
        // Every metric of the date must name its instance. One unnamed winner makes the whole date
        // uncheckable, because a partial comparison could pass for full agreement.
        const bool named = std::all_of(metrics.begin(), metrics.end(),
                                       [](const auto& m) { return m.second.instanceID.has_value(); });
        if (!named) {
            classified.emplace(date, Reason::noRecordedWinner);
            continue;
        }
        // Different metrics of one date may have been won by different instances, so a date can
        // wait on several files, and one file can answer for many dates.
        for (const auto& [metric, winner] : metrics)
            toRead[{winner.procDate, *winner.instanceID}].insert(date);
    }
    // Dates the store records as covered but holds no totals for. They have no winner to look up,
    // so the instances that covered them are fetched instead, to confirm that they really report
    // nothing.
    QSet<QString> coveredEmpty;
    for (const QString& date : state.covered)
        if (dateSet.contains(date) && !state.totals.count(date) && !classified.count(date))
            coveredEmpty.insert(date);
    if (!coveredEmpty.isEmpty()) {
        for (const auto& instance : store.coveringInstances(spec.name, coveredEmpty))
            for (const QString& date : instance.dates)
                if (coveredEmpty.contains(date)) {
                    toRead[{instance.procDate, instance.instanceID}].insert(date);
                    coveringByDate[date].append({instance.procDate, instance.instanceID});
                }
        for (const QString& date : coveredEmpty)
            if (!coveringByDate.count(date)) classified.emplace(date, Reason::noRecordedInstance);
    }

    const DataPath folder = cacheDir.child(InstanceCache::folderName(spec.name));
    std::map<InstanceKey, BreakdownBuilder::InstanceScan> scans;
    // Grouping by instance means each file is scanned once, however many dates depend on it.
    for (const auto& [instance, instanceDates] : toRead) {
        const QString base =
            ASCReportInstance::key(instance.first, instance.second) + InstanceCache::gzipEnding;
        const std::optional<QString> file =
            InstanceCache::existingInstanceFile(folder.path() + QLatin1Char('/') + base);
        std::optional<Reason> problem;
        if (!file) {
            problem = Reason::rawFileMissing;
        } else {
            try {
                scans.emplace(instance, BreakdownBuilder::scan(*file, spec));
            } catch (const std::exception&) {
                problem = Reason::rawFileUnreadable;
            }
        }
        // One missing or unreadable file rules out every date that depends on it, even where the
        // date's other files were scanned without trouble.
        if (problem)
            for (const QString& date : instanceDates) classified.emplace(date, *problem);
    }
    // The store's list of baseline dates is not filtered when it is classified above, so dates
    // outside the sample are dropped here.
    for (const auto& [date, reason] : classified)
        if (dateSet.contains(date)) result.unreachable.emplace(Key{spec.name, date}, reason);
    QSet<QString> compared;
    for (const auto& entry : state.totals)
        if (dateSet.contains(entry.first) && !classified.count(entry.first)) compared.insert(entry.first);
    state.cells = store.storedCells(spec.name, compared);

    // Shared empty maps that the lookups below can return by reference when a scan, day or metric
    // is absent; a temporary would leave the reference dangling.
    static const std::map<QString, double> noMetrics;
    static const std::map<QString, std::map<QString, double>> noSplit;
    const auto scannedMetrics = [&](const InstanceKey& instance,
                                    const QString& date) -> const std::map<QString, double>& {
        const auto scan = scans.find(instance);
        if (scan == scans.end()) return noMetrics;
        const auto day = scan->second.metrics.find(date);
        return day == scan->second.metrics.end() ? noMetrics : day->second;
    };
    for (const QString& date : dates) {
        if (classified.count(date)) continue;
        const Key key{spec.name, date};
        bool agrees = true;
        // May be called several times for one date. The set counts the date once, while the list
        // takes each message until it is full; dates past that limit are still recorded as
        // disagreed.
        const auto disagree = [&](const QString& message) {
            agrees = false;
            result.disagreed.insert(key);
            if (result.disagreements.size() < AnalyticsRehearsal::maxDisagreements)
                result.disagreements.append({spec.name, date + QStringLiteral(": ") + message});
        };
        const auto totals = state.totals.find(date);
        if (totals != state.totals.end()) {
            std::set<InstanceKey> winners;
            for (const auto& entry : totals->second) {
                const QString& metric = entry.first;
                const auto& winner = entry.second;
                const InstanceKey instance{winner.procDate, *winner.instanceID};
                winners.insert(instance);
                const auto& scanned = scannedMetrics(instance, date);
                const auto value = scanned.find(metric);
                // Exact comparison without tolerance: a value that differs only by floating point
                // rounding counts as a disagreement, and so does a metric the file does not report
                // for this date.
                if (value == scanned.end() || value->second != winner.value)
                    disagree(QStringLiteral("the stored and retained-instance totals differ for ") + metric);
                // The explicit reference return type matters: without it the lambda would return a
                // copy of the nested map for each metric.
                const auto& stored = [&]() -> const std::map<QString, std::map<QString, double>>& {
                    const auto day = state.cells.find(date);
                    if (day == state.cells.end()) return noSplit;
                    const auto m = day->second.find(metric);
                    return m == day->second.end() ? noSplit : m->second;
                }();
                const auto& fromFile = [&]() -> const std::map<QString, std::map<QString, double>>& {
                    const auto scan = scans.find(instance);
                    if (scan == scans.end()) return noSplit;
                    const auto day = scan->second.dimensional.find(date);
                    if (day == scan->second.dimensional.end()) return noSplit;
                    const auto m = day->second.find(metric);
                    return m == day->second.end() ? noSplit : m->second;
                }();
                // Compares the complete nested maps, so an extra category, a missing one or a
                // different value each count. Two absent splits are equal.
                if (stored != fromFile)
                    disagree(QStringLiteral("the stored and retained-instance category splits differ for ") +
                             metric);
            }
            // The loop above starts from the stored metrics and cannot see what the store lacks.
            // This one goes the other way: if a winner's file reports a and b but the store holds
            // a total for a only, b is reported.
            for (const InstanceKey& instance : winners)
                for (const auto& [metric, value] : scannedMetrics(instance, date))
                    if (!totals->second.count(metric))
                        disagree(QStringLiteral("a retained instance reports ") + metric +
                                 QStringLiteral(", but the store holds no total for it"));
        } else {
            // For a date stored as covered but empty, any metric in a covering file contradicts
            // the store; the message gives the number of metrics, not their names.
            for (const InstanceKey& instance : coveringByDate[date]) {
                const qsizetype count = qsizetype(scannedMetrics(instance, date).size());
                if (count > 0)
                    disagree(
                        QStringLiteral("the store records the date as covered with nothing qualifying, but a "
                                       "retained instance reports %1 metric(s)")
                            .arg(count));
            }
        }
        if (agrees) result.agreed.insert(key);
    }
}

}  // namespace

// These words appear in the logged summary. The switch has no default, so a compiler that checks
// enum coverage can point out a newly added reason; the empty string is for values outside the
// enum.
QString AnalyticsRehearsal::rawValue(Unreachable reason) {
    switch (reason) {
        case Unreachable::baselineCarried:
            return QStringLiteral("baselineCarried");
        case Unreachable::noRecordedWinner:
            return QStringLiteral("noRecordedWinner");
        case Unreachable::noRecordedInstance:
            return QStringLiteral("noRecordedInstance");
        case Unreachable::rawFileMissing:
            return QStringLiteral("rawFileMissing");
        case Unreachable::rawFileUnreadable:
            return QStringLiteral("rawFileUnreadable");
        case Unreachable::notAccounted:
            return QStringLiteral("notAccounted");
    }
    return {};
}

// A report without claimed dates adds no candidates. The result gathers all reports, so its keys
// pair the report with the date.
AnalyticsRehearsal::Verification AnalyticsRehearsal::verify(AnalyticsStore& store, const DataPath& cacheDir,
                                                            bool full, const QDateTime& now) {
    Verification result;
    for (const ReportSpec& spec : ReportSpec::all()) {
        const QStringList claimed = store.claimedDates(spec.name);
        if (claimed.isEmpty()) continue;
        const QStringList dates = sample(claimed, full, now, result.cycleLength);
        for (const QString& date : dates) result.candidates.insert({spec.name, date});
        verifyReport(store, cacheDir, spec, dates, result);
    }
    // Backstop for the accounting: a candidate that landed in none of the three sets is listed as
    // unreachable instead of silently vanishing from the counts.
    for (const Key& key : result.candidates)
        if (!result.agreed.count(key) && !result.disagreed.count(key) && !result.unreachable.count(key))
            result.unreachable.emplace(key, Unreachable::notAccounted);
    return result;
}

QString AnalyticsRehearsal::Verification::summary() const {
    QStringList parts;
    QStringList checked;
    // Counts pairs of report and date, so the same day checked for two reports adds 2. The dates
    // are collected across reports and sorted just to find the first and last.
    for (const Key& key : agreed) checked.append(key.date);
    for (const Key& key : disagreed) checked.append(key.date);
    std::sort(checked.begin(), checked.end());
    if (!checked.isEmpty())
        parts.append(QStringLiteral("checked %1 date(s) against the raw cache, %2 to %3")
                         .arg(agreed.size() + disagreed.size())
                         .arg(checked.first(), checked.last()));
    else
        parts.append(QStringLiteral("checked no dates"));
    // The list is capped, so the number comes from the set of dates; the list still tells
    // correctly whether there was any disagreement at all.
    parts.append(disagreements.isEmpty()
                     ? QStringLiteral("all agreed with the files the store names")
                     : QStringLiteral("%1 disagreed with the files the store names").arg(disagreed.size()));
    parts.append(QStringLiteral("which file should have won is not checked here"));
    if (!unreachable.empty()) {
        std::map<QString, int> byReason;
        for (const auto& entry : unreachable) ++byReason[rawValue(entry.second)];
        QStringList reasons;
        for (const auto& [reason, count] : byReason)
            reasons.append(QString::number(count) + QLatin1Char(' ') + reason);
        reasons.sort();
        parts.append(QStringLiteral("could not check %1 (%2)")
                         .arg(unreachable.size())
                         .arg(reasons.join(QStringLiteral(", "))));
    }
    // The length is also 1 for a sampled run in which no report has more than 90 dates, since the
    // single window then covers them all.
    parts.append(cycleLength == 1 ? QStringLiteral("every claimed date, in one pass")
                                  : QStringLiteral("one pass of a %1-pass cycle").arg(cycleLength));
    return parts.join(QStringLiteral("; "));
}

// Looks at files on disk and asks whether the ledger knows them, the reverse of verify(), which
// starts from the store. Files in the ledger add to the examined count and the date range only.
AnalyticsRehearsal::CacheSurvey AnalyticsRehearsal::survey(AnalyticsStore& store, const DataPath& cacheDir,
                                                           const QString& cutoff) {
    CacheSurvey result;
    result.cutoff = cutoff;
    for (const ReportSpec& spec : ReportSpec::all()) {
        const auto files =
            InstanceCache::cachedInstanceFiles(cacheDir.child(InstanceCache::folderName(spec.name)).path());
        if (files.isEmpty()) continue;
        const QSet<QString> ledger = store.instanceKeys(spec.name);
        for (const auto& file : files) {
            ++result.examined;
            // Dates are compared as strings, which gives calendar order for the year-month-day
            // form.
            if (!result.oldest || file.procDate < *result.oldest) result.oldest = file.procDate;
            if (!result.newest || file.procDate > *result.newest) result.newest = file.procDate;
            if (ledger.contains(ASCReportInstance::key(file.procDate, file.instanceID))) continue;
            // The cutoff day itself is still inside the window. With a cutoff of 2024-05-10, an
            // unknown file from 2024-05-09 is unreachable and one from 2024-05-10 is merely
            // unread.
            if (file.procDate < cutoff)
                ++result.unreachable;
            else
                ++result.unread;
        }
    }
    return result;
}

QString AnalyticsRehearsal::CacheSurvey::summary() const {
    QStringList parts;
    parts.append(
        oldest && newest
            ? QStringLiteral("examined %1 cached file(s), %2 to %3").arg(examined).arg(*oldest, *newest)
            : QStringLiteral("examined no cached files"));
    parts.append(QStringLiteral("%1 unreachable by any scope (nothing before %2 will be listed again)")
                     .arg(unreachable)
                     .arg(cutoff));
    // Unread files are mentioned only when there are some, whereas the unreachable count is
    // printed even at 0.
    if (unread > 0)
        parts.append(
            QStringLiteral(
                "%1 not in the ledger yet but still inside the window, which is unread rather than stranded")
                .arg(unread));
    return parts.join(QStringLiteral("; "));
}

}  // namespace orv
