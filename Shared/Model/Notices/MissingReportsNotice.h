#pragma once
// Whether a dashboard section should say that its reports' history is still being imported, or
// that Apple has not sent it yet, and which reports it names. Pure functions of the app's metrics
// file, its history depths per report and the time the history snapshot was requested; used by the
// application's dashboard (never for the demo app).
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/ReportHistoryDepth.h"
#include "Model/Notices/TimelineSection.h"

namespace orv {

struct MissingReportsNotice {
    TimelineSection section;
    // false: the history is being imported; true: Apple has not sent it yet.
    bool isWaiting = false;
    // Short names of the reports concerned, in the section's report order.
    QStringList reports;

    bool operator==(const MissingReportsNotice&) const = default;
};

// The report names of a section, in display order.
const QStringList& missingReportsSectionReports(TimelineSection section);

// The notice for one section, or nothing (`metrics` null: the app has no metrics file). `loadDaily`
// gives the app's full daily metrics (sales-report days included), a map that lives through the call
// (it is read where it is, never copied); it is called at most once and only for the waiting check.
std::optional<MissingReportsNotice> missingReportsNotice(
    TimelineSection section, const AppMetricsFile* metrics,
    const std::function<const DailyMetricsByDay&()>& loadDaily,
    const std::optional<QList<ReportHistoryDepth>>& historyDepths,
    const std::optional<QDateTime>& historyRequestedAt, const QDateTime& now);

// Whether any of the reports (by short name) feeds a key metric (downloads, sales, proceeds,
// refunds, subscriptions), which sets the notice's tone.
bool reportsFeedKeyMetrics(const QStringList& shortNames);

}  // namespace orv
