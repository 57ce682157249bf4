#pragma once
// Whether the report of one finished period may be written now. A period's report is due from the
// day after it ends through its window (7 days for a week, 14 for a month, 31 for a year); the first
// day waits for late data when some day or daily analytics report is still missing, and from the
// second day on the report is written with what arrived, naming the missing days.
//
// Pure; any thread.
#include <QString>
#include <QStringList>

#include "Catalog/ReportPeriod.h"
#include "Model/Metrics/DailyMetrics.h"

namespace orv {

struct ReportEligibility {
    bool isDue = false;
    // Not due: why ("already recorded", "period still open", "outside the 7-day window", ...).
    QString reason;
    // Due: the period's days without report data, in day order.
    QStringList missingDays;

    bool operator==(const ReportEligibility&) const = default;

    static ReportEligibility due(QStringList missingDays) { return {true, {}, std::move(missingDays)}; }
    static ReportEligibility notDue(QString reason) { return {false, std::move(reason), {}}; }

    // `alreadyRecorded`: the app's insights hold this period's report insight.
    static ReportEligibility of(const ReportPeriod& period, const QString& today,
                                const DailyMetricsByDay& daily, bool alreadyRecorded);
    // 7, 14 or 31 days.
    static int windowDays(ReportCadence cadence);
};

}  // namespace orv
