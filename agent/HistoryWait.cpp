/*
 * Decides per area whether past report data is still missing, and puts the result into one line of
 * text. evaluate() first collects an area's candidates: reports with data in the current file, no
 * snapshot, and no baseline that reaches well before their ongoing data. A recent backfill request
 * makes the area waiting with all its candidates; otherwise it is overdue with those candidates
 * whose app was active well before the ongoing data began. An area absent from the returned map is
 * clear, and summary() reads it that way. Nothing is kept between calls.
 */
#include "agent/HistoryWait.h"

#include "Catalog/ReportSpec.h"
#include "Model/Notices/MissingReportsNotice.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

// Also fixes the order of the areas in summary().
constexpr HistoryWait::Area kAreas[] = {HistoryWait::Area::appStore, HistoryWait::Area::sales,
                                        HistoryWait::Area::usage};

// A day on which all of the report's metrics are zero counts as a day without data.
bool reportHasData(const ReportSpec& spec, const DailyMetrics& day) {
    for (const QString& key : spec.dailyMetricKeys)
        if (day.value(key) != 0) return true;
    return false;
}

std::optional<QString> earliestReportDay(const ReportSpec& spec, const DailyMetricsByDay& daily) {
    for (const auto& [day, metrics] : daily)  // ordered by day
        if (reportHasData(spec, metrics)) return day;
    return std::nullopt;
}

QString shiftedDay(const QString& day, qint64 days) {
    return DayMath::dayString(DayMath::dayNumber(day) + days);
}

const ReportHistoryDepth* depthNamed(const QList<ReportHistoryDepth>& depths, const QString& name) {
    for (const ReportHistoryDepth& depth : depths)
        if (depth.reportName == name) return &depth;
    return nullptr;
}

}  // namespace

QString HistoryWait::areaName(Area area) {
    switch (area) {
        case Area::appStore:
            return QStringLiteral("appStore");
        case Area::sales:
            return QStringLiteral("sales");
        case Area::usage:
            return QStringLiteral("usage");
    }
    return {};
}

QString HistoryWait::stateName(State state) {
    return state == State::waiting ? QStringLiteral("waiting") : QStringLiteral("overdue");
}

QStringList HistoryWait::reportNames(Area area) {
    switch (area) {
        case Area::appStore:
            return missingReportsSectionReports(TimelineSection::appStore);
        case Area::sales:
            return missingReportsSectionReports(TimelineSection::sales);
        case Area::usage:
            return missingReportsSectionReports(TimelineSection::usage);
    }
    return {};
}

QMap<HistoryWait::Area, HistoryWait> HistoryWait::evaluate(
    const AppMetricsFile& current, const QList<ReportHistoryDepth>& depths,
    const std::optional<QDateTime>& backfillRequestedAt, const DailyMetricsByDay& mergedDaily,
    const QDateTime& now) {
    QMap<Area, HistoryWait> waits;
    if (current.daily.empty() || !current.status.snapshot.present) return waits;

    // 432000 seconds are 5 days, the limit included. A request time later than now gives a
    // negative span and so counts as recent too.
    const bool recentlyRequested =
        backfillRequestedAt && double(backfillRequestedAt->secsTo(now)) <= waitingSeconds;
    // Looked up once for all areas, and only when an area gets that far.
    std::optional<std::optional<QString>> earliestActiveDay;
    auto appEarliestActiveDay = [&]() -> std::optional<QString> {
        // The outer optional tells whether the search has run, the inner one whether it found a
        // day, so a search without a result is not repeated for the next area.
        if (!earliestActiveDay) {
            earliestActiveDay.emplace();
            for (const auto& [day, metrics] : mergedDaily)
                if (metrics.hasAnyActivity()) {
                    *earliestActiveDay = day;
                    break;
                }
        }
        return *earliestActiveDay;
    };

    for (Area area : kAreas) {
        QList<const ReportSpec*> candidates;
        for (const QString& name : reportNames(area)) {
            const ReportSpec* spec = ReportSpec::byName().value(name);
            if (!spec) continue;
            const ReportHistoryDepth* depth = depthNamed(depths, name);
            if (depth && depth->snapshot) continue;
            if (depth && depth->baseline) {
                if (!depth->ongoing) continue;
                // Days are compared as strings. With ongoing data from 2024-03-10 the limit is
                // 2024-03-03: a baseline from 03-02 drops the report, one from 03-03 keeps it as a
                // candidate.
                if (depth->baseline->first < shiftedDay(depth->ongoing->first, -ongoingMarginDays)) continue;
            }
            if (earliestReportDay(*spec, current.daily)) candidates.append(spec);
        }
        if (candidates.isEmpty()) continue;

        if (recentlyRequested) {
            HistoryWait wait{area, State::waiting, {}};
            for (const ReportSpec* spec : candidates) wait.reports.append(spec->shortName);
            waits.insert(area, wait);
            continue;
        }
        const std::optional<QString> appFirst = appEarliestActiveDay();
        if (!appFirst) continue;
        HistoryWait wait{area, State::overdue, {}};
        for (const ReportSpec* spec : candidates) {
            const ReportHistoryDepth* depth = depthNamed(depths, spec->name);
            const std::optional<QString> reportFirst = earliestReportDay(*spec, current.daily);
            if (!depth || !depth->ongoing || !reportFirst) continue;
            const QString ongoingFirst = depth->ongoing->first;
            // With ongoing data from 2024-03-10, the app must have been active before 03-03 and
            // the report's own data must start no later than 03-17.
            if (*appFirst < shiftedDay(ongoingFirst, -ongoingMarginDays) &&
                !(*reportFirst > shiftedDay(ongoingFirst, ongoingMarginDays)))
                wait.reports.append(spec->shortName);
        }
        // Candidates alone do not make an area overdue: if none passed the test above, the area
        // stays clear.
        if (!wait.reports.isEmpty()) waits.insert(area, wait);
    }
    return waits;
}

QString HistoryWait::summary(const QMap<Area, HistoryWait>& waits) {
    QStringList parts;
    for (Area area : kAreas) {
        const auto it = waits.constFind(area);
        if (it == waits.constEnd())
            parts.append(areaName(area) + QStringLiteral(" clear"));
        else
            parts.append(areaName(area) + u' ' + stateName(it->state) + QStringLiteral(" (") +
                         it->reports.join(QStringLiteral(", ")) + u')');
    }
    return parts.join(QStringLiteral("; "));
}

}  // namespace orv
