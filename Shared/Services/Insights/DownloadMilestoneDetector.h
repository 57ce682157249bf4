#pragma once
// "You passed 10,000 downloads": the app's cumulative downloads (first-time plus redownloads over every
// settled day) passed a milestone of the ladder 100, 1,000, 5,000, 10,000, 25,000, 50,000, 100,000,
// 250,000, 500,000 and then every 500,000, within the last 30 days. Only told when the download
// history is complete; the highest crossing is also the high watermark the insights file keeps.
// Stateless; any thread.
#include "Services/Insights/InsightDetector.h"

namespace orv {

class DownloadMilestoneDetector : public InsightDetector {
public:
    struct Crossing {
        qint64 milestone = 0;
        QString day;
        double total = 0;  // the running total at the end of the day
        bool operator==(const Crossing&) const = default;
    };

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::downloadsMilestone}; }
    std::optional<qint64> downloadMilestoneHighWatermark(const InsightReviewInput& input) const override;

    // Every crossing of the history in day order, the milestones strictly increasing; a day that
    // jumps over several gives one crossing, for the highest.
    static QList<Crossing> crossings(const DailyMetricsByDay& daily);
    // The milestone of a running total: the largest ladder value not above it; 0 below 100.
    static qint64 milestone(double total);
    // "25,000", "1 million", "1.5 million".
    static QString milestoneLabel(qint64 milestone);
    // `firstDay`: the first day the count covers, which the detail names the month of.
    static Insight insight(const Crossing& crossing, const QString& firstDay, const QDateTime& now);
};

}  // namespace orv
