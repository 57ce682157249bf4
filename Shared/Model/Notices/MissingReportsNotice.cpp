/*
 * Decides whether a dashboard section shows a history notice and which reports it names.
 * Candidates are the section's reports that have data but no sign of delivered history. Shortly
 * after the history request they are all named as importing; later a stricter check against the
 * app's full daily metrics keeps only those whose history is plainly lacking. Days are compared as
 * text throughout, which relies on the day texts sorting in date order.
 */
#include "Model/Notices/MissingReportsNotice.h"

#include <QHash>

#include "Catalog/ReportSpec.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

// Within this long after the request the history counts as still importing; later, as late.
constexpr qint64 kImportWindowSeconds = 5 * 24 * 3600;
// How far a report's ongoing data may start from its history before the two count as apart.
constexpr qint64 kSlackDays = 7;

// Goes through the day number, so month and year ends come out right: 2024-03-03 shifted by -7 is
// 2024-02-25.
QString shiftedDay(const QString& day, qint64 days) {
    return DayMath::dayString(DayMath::dayNumber(day) + days);
}

// A stored zero counts as no data, just like a missing value, while a negative value counts as
// data.
bool hasData(const ReportSpec& report, const DailyMetrics& day) {
    for (const QString& key : report.dailyMetricKeys) {
        const auto value = day.optionalValue(key);
        if (value && *value != 0) return true;  // NaN != 0 holds
    }
    return false;
}

// The first match is the earliest day because the map is walked in key order; nothing is returned
// when the report's keys are zero or absent on every day.
std::optional<QString> firstDataDay(const ReportSpec& report, const DailyMetricsByDay& daily) {
    for (const auto& [day, metrics] : daily)  // ascending day order
        if (hasData(report, metrics)) return day;
    return std::nullopt;
}

}  // namespace

const QStringList& missingReportsSectionReports(TimelineSection section) {
    using R = AnalyticsReport;
    const auto names = [](std::initializer_list<AnalyticsReport> reports) {
        QStringList list;
        for (AnalyticsReport report : reports) list.append(report.rawValue());
        return list;
    };
    static const QStringList appStore = names({R::discoveryAndEngagementStandard, R::downloadsStandard});
    static const QStringList sales = names({R::purchasesStandard, R::subscriptionStateStandard});
    static const QStringList usage =
        names({R::sessionsStandard, R::installationAndDeletionStandard, R::crashes, R::optIn});
    switch (section) {
        case TimelineSection::appStore:
            return appStore;
        case TimelineSection::sales:
            return sales;
        case TimelineSection::usage:
            return usage;
    }
    // Reached only with a value outside the enumerators; it gives the function a result on every
    // path.
    return appStore;
}

std::optional<MissingReportsNotice> missingReportsNotice(
    TimelineSection section, const AppMetricsFile* metrics,
    const std::function<const DailyMetricsByDay&()>& loadDaily,
    const std::optional<QList<ReportHistoryDepth>>& historyDepths,
    const std::optional<QDateTime>& historyRequestedAt, const QDateTime& now) {
    if (!metrics || metrics->daily.empty() || !historyDepths || !metrics->status.snapshot.present)
        return std::nullopt;

    // Points into the caller's list, which outlives this call. When a report name occurs twice,
    // the first entry wins.
    QHash<QString, const ReportHistoryDepth*> depthByName;
    for (const ReportHistoryDepth& depth : *historyDepths)
        if (!depthByName.contains(depth.reportName)) depthByName.insert(depth.reportName, &depth);

    QList<const ReportSpec*> candidates;
    for (const QString& name : missingReportsSectionReports(section)) {
        const ReportSpec* report = ReportSpec::byName().value(name);
        if (!report) continue;
        const ReportHistoryDepth* depth = depthByName.value(name);
        // A depth with a snapshot part means the history has arrived, so there is nothing to
        // announce.
        if (depth && depth->snapshot) continue;
        if (depth && depth->baseline) {
            if (!depth->ongoing) continue;
            // A baseline reaching back more than seven days before the ongoing data already serves
            // as history. With ongoing data from 2024-03-20 the limit is 2024-03-13: a baseline
            // from 2024-03-12 drops the report, one from 2024-03-13 keeps it.
            if (depth->baseline->first < shiftedDay(depth->ongoing->first, -kSlackDays)) continue;
        }
        // A report without any data may simply not apply to the app, so it is not named.
        if (!firstDataDay(*report, metrics->daily)) continue;
        candidates.append(report);
    }
    if (candidates.isEmpty()) return std::nullopt;

    // The limit is inclusive: 432000 seconds after the request still counts as importing, one
    // second more does not. A request time later than now gives a negative span and counts as
    // importing as well; without a request time the waiting check follows.
    if (historyRequestedAt && historyRequestedAt->secsTo(now) <= kImportWindowSeconds) {
        MissingReportsNotice notice{section, false, {}};
        for (const ReportSpec* report : candidates) notice.reports.append(report->shortName);
        return notice;
    }

    if (!loadDaily) return std::nullopt;
    std::optional<QString> appFirstActive;
    // Looks for the app's first active day and stops there, as later days cannot change the
    // answer.
    for (const auto& [day, dayMetrics] : loadDaily()) {
        if (dayMetrics.hasAnyActivity()) {
            appFirstActive = day;
            break;
        }
    }
    if (!appFirstActive) return std::nullopt;

    MissingReportsNotice notice{section, true, {}};
    for (const ReportSpec* report : candidates) {
        const ReportHistoryDepth* depth = depthByName.value(report->name);
        // A candidate with no known ongoing start has nothing to be measured against, so it can be
        // named as importing but not as waiting.
        if (!depth || !depth->ongoing) continue;
        const QString& ongoingStart = depth->ongoing->first;
        const auto reportFirst = firstDataDay(*report, metrics->daily);
        if (!reportFirst) continue;
        // The app must have been active more than seven days before the ongoing data began;
        // otherwise no earlier history is to be expected.
        if (!(*appFirstActive < shiftedDay(ongoingStart, -kSlackDays))) continue;
        // If the report's own data starts more than seven days after its ongoing start, the
        // feature itself probably began later, and the gap is no sign of missing history.
        if (*reportFirst > shiftedDay(ongoingStart, kSlackDays)) continue;
        notice.reports.append(report->shortName);
    }
    if (notice.reports.isEmpty()) return std::nullopt;
    return notice;
}

// Maps the key metrics to their report names once, then matches those with the given short names
// through the catalogue. A metric key without a report is skipped, so it cannot add an empty name.
bool reportsFeedKeyMetrics(const QStringList& shortNames) {
    static const QSet<QString> keyReportNames = [] {
        QSet<QString> names;
        for (const char* key : {"firstTimeDownloads", "units", "refunds", "refundedSales", "sales",
                                "proceeds", "activeSubscriptions", "paidSubscriptions", "freeTrials"}) {
            const QString name = ReportSpec::reportNameByMetricKey().value(QString::fromLatin1(key));
            if (!name.isEmpty()) names.insert(name);
        }
        return names;
    }();
    for (const ReportSpec& report : ReportSpec::all())
        if (keyReportNames.contains(report.name) && shortNames.contains(report.shortName)) return true;
    return false;
}

}  // namespace orv
