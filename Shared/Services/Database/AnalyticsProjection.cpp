/*
 * Folds the store's totals and coverage into one DailyMetrics per day. It first gathers each
 * report's daily values, covered days and latest day into maps keyed by day or report, then widens
 * the coverage with days that were requested but brought no totals, and last builds the result day
 * by day. Only baseline days and days with totals get an entry; coverage alone adds none.
 */
#include "Services/Database/AnalyticsProjection.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <vector>

#include "Catalog/ReportSpec.h"
#include "Services/Database/AnalyticsStore.h"
#include "utils/ListExtras.h"

namespace orv {

DailyMetricsByDay AnalyticsProjection::daily(AnalyticsStore& store) {
    // The reports whose days count for the coverage lists: those the sales reports can stand in for.
    const QSet<QString>& coverageReports = ReportSpec::salesCoverableReportNames();
    std::map<QString, std::map<QString, double>> days;
    // Indexing creates an empty entry, so a baseline day appears in the result even when no report
    // has a total for it.
    for (const QString& day : store.baselineDays()) days[day];
    std::map<QString, QSet<QString>> gated;
    std::map<QString, QSet<QString>> reportDays;
    std::map<QString, QString> latest;
    QSet<QString> metricReports;
    QStringList metricReportNames;
    std::vector<const ReportSpec*> metricSpecs;
    for (const ReportSpec& spec : ReportSpec::all())
        if (!spec.dailyMetricKeys.isEmpty()) {
            metricReports.insert(spec.name);
            metricReportNames.append(spec.name);
            metricSpecs.push_back(&spec);
        }
    const std::map<QString, AnalyticsStore::DailyTotals> allTotals = store.dailyTotals(metricReportNames);
    // Gives the reference below something lasting to bind to when a report has no totals, without
    // copying the others.
    static const AnalyticsStore::DailyTotals noTotals;
    for (const ReportSpec* specAt : metricSpecs) {
        const ReportSpec& spec = *specAt;
        const auto found = allTotals.find(spec.name);
        const AnalyticsStore::DailyTotals& totals = found == allTotals.end() ? noTotals : found->second;
        for (const auto& [day, values] : totals.days) {
            auto& target = days[day];
            // Values are set, not added: if two reports supply the same key for a day, the later
            // one in catalogue order wins.
            for (const auto& [key, value] : values) target[key] = value;
            if (spec.gatesBackfill) gated[day].insert(spec.name);
        }
        if (coverageReports.contains(spec.name)) {
            QSet<QString>& covered = reportDays[spec.name];
            for (const auto& entry : totals.days) covered.insert(entry.first);
        }
        // A report without a latest day never enters this map, so it is never listed as pending.
        if (totals.latestDay) latest[spec.name] = *totals.latestDay;
    }

    const std::map<QString, QSet<QString>> covered =
        store.coveredDatesByRequest(coverageReports, metricReports);
    std::map<QString, QSet<QString>> coverage;
    for (const auto& [report, reportDaySet] : reportDays) {
        // Guards the next line, as max_element of an empty set gives an end iterator that must not
        // be read.
        if (reportDaySet.isEmpty()) continue;
        const QString last = *std::max_element(reportDaySet.begin(), reportDaySet.end());
        QSet<QString> all = reportDaySet;
        const auto more = covered.find(report);
        if (more != covered.end()) all.unite(more->second);
        // Covered days count only up to the report's last day with totals. With totals on 1 and 3
        // May and coverage on 2 and 4 May, 2 May counts as covered and 4 May does not.
        for (const QString& day : all)
            if (day <= last) coverage[day].insert(report);
    }

    // The opt-in report comes with the downloads report and is never pending after it.
    static const std::pair<QString, QString> companion{
        AnalyticsReport(AnalyticsReport::optIn).rawValue(),
        AnalyticsReport(AnalyticsReport::downloadsStandard).rawValue()};
    const auto a = latest.find(companion.first);
    const auto b = latest.find(companion.second);
    // With opt-in at 1 May and downloads at 3 May, opt-in is raised to 3 May and is no longer
    // pending on the 2nd or 3rd. It is never lowered, and an absent opt-in stays absent.
    if (a != latest.end() && b != latest.end() && a->second < b->second) a->second = b->second;

    DailyMetricsByDay result;
    for (const auto& [day, values] : days) {
        DailyMetrics metrics;
        metrics.hasReportData = true;
        for (const auto& [key, value] : values) metrics.setValue(value, key);
        QSet<QString> pending;
        for (const auto& [report, last] : latest)
            if (last < day) pending.insert(report);
        if (!pending.isEmpty()) metrics.pendingReports = qsw::sortedList(pending);
        const auto core = gated.find(day);
        if (core != gated.end() && !core->second.isEmpty())
            metrics.coreReportCoverage = qsw::sortedList(core->second);
        const auto reports = coverage.find(day);
        metrics.reportCoverage = reports == coverage.end() ? QStringList() : qsw::sortedList(reports->second);
        result[day] = metrics;
    }
    return result;
}

}  // namespace orv
