#pragma once
// "Your best download day in eight months": a day whose total downloads (first-time plus
// redownloads) beat every day of the eight months before it. Record days in a row gather into one run
// that grows while the streak lasts (two reported days without a new high end it), so a streak is one
// card dated on its first day. The run scan takes any daily value; the revenue-record detector feeds
// it proceeds through proceedsRuns. Stateless; any thread.
#include <functional>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class BestDownloadDayDetector : public InsightDetector {
public:
    struct Run {
        QString start;
        QString lastRecordDay;
        double peak = 0;
        double previousRecord = 0;
        QString previousRecordDay;  // the latest day holding previousRecord
        int nonRecordDays = 0;      // 2 for a run the scan closed

        bool operator==(const Run&) const = default;
    };

    // A day's value from its metrics (null when the day has no entry); nothing for an unreported day.
    using DayValue = std::function<std::optional<double>(const DailyMetrics*)>;

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::bestDownloadDayInMonths}; }

    // The record runs of the days strictly before `before`, in start order.
    static QList<Run> runs(const DailyMetricsByDay& daily, const QString& before, const DayValue& value);
    static QList<Run> proceedsRuns(const DailyMetricsByDay& daily, const QString& before);
    // First-time downloads plus redownloads of a settled day with report data; nothing otherwise.
    static std::optional<double> totalDownloads(const DailyMetrics* day);
    static Insight insight(const Run& run, const DailyMetricsByDay& daily, const QDateTime& now);
};

}  // namespace orv
