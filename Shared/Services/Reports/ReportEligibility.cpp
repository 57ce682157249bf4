/*
 * Judges one period in a chain of early returns, cheapest test first: already recorded, still
 * open, past the window, then a walk over the period's days in the daily metrics. The walk gathers
 * missing days and notes pending daily reports, and the last lines turn both into a verdict.
 * Nothing is stored between calls except the set of report names.
 */
#include "Services/Reports/ReportEligibility.h"

#include <QSet>

#include "Catalog/ReportSpec.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

// The reports that supply at least one daily column.
const QSet<QString>& dailyReportNames() {
    // Built on the first call and shared afterwards; a function-local static is initialised once
    // even when threads race.
    static const QSet<QString> names = [] {
        QSet<QString> kept;
        for (const ReportSpec& spec : ReportSpec::all())
            if (!spec.dailyMetricKeys.isEmpty()) kept.insert(spec.name);
        return kept;
    }();
    return names;
}

}  // namespace

int ReportEligibility::windowDays(ReportCadence cadence) {
    switch (ReportCadence::Value(cadence)) {
        case ReportCadence::weekly:
            return 7;
        case ReportCadence::monthly:
            return 14;
        case ReportCadence::annual:
            break;
    }
    return 31;
}

ReportEligibility ReportEligibility::of(const ReportPeriod& period, const QString& today,
                                        const DailyMetricsByDay& daily, bool alreadyRecorded) {
    if (alreadyRecorded) return notDue(QStringLiteral("already recorded"));
    // Whole days since the period's last day: the day right after it gives 1. A weekly report is
    // thus still due at 7 and refused at 8.
    const qint64 sinceEnd = DayMath::dayNumber(today) - DayMath::dayNumber(period.end);
    if (sinceEnd <= 0) return notDue(QStringLiteral("period still open"));
    const int window = windowDays(period.cadence);
    if (sinceEnd > window)
        return notDue(QStringLiteral("outside the ") + QString::number(window) +
                      QStringLiteral("-day window"));
    const QStringList days = DayMath::days(period.start, period.end);
    QStringList missing;
    bool pending = false;
    for (const QString& day : days) {
        const auto it = daily.find(day);
        if (it == daily.end()) {
            missing.append(day);
            continue;
        }
        if (!it->second.hasReportData) missing.append(day);
        // A day that has report data can still have reports outstanding; names that supply no
        // daily column don't hold the report back.
        if (it->second.pendingReports)
            for (const QString& name : *it->second.pendingReports)
                pending = pending || dailyReportNames().contains(name);
    }
    // An empty day list also ends here, since 0 equals 0.
    if (missing.size() == days.size()) return notDue(QStringLiteral("no data in the period"));
    if (missing.isEmpty() && !pending) return due({});
    // From the second day on this falls through, so a merely pending report yields a due result
    // with an empty missing list.
    if (sinceEnd == 1) return notDue(QStringLiteral("waiting for complete data through ") + period.end);
    return due(missing);
}

}  // namespace orv
