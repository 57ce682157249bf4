#pragma once
// "Ratings slowed down" / "Ratings sped up": ratings per first-time download in a recent window of up
// to four weeks against the eight weeks before, judged by an exact one-sided binomial test. New ratings
// are known only as the growth of the total count between two readings, so windows are made of the
// intervals between readings that lie wholly inside them. The best change of each direction whose
// window began within the last 90 days is told, named after a release when one is unambiguously near.
// Stateless; any thread (lgamma_r, never lgamma).
#include <QList>
#include <optional>
#include <vector>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class RatingVelocityDetector : public InsightDetector {
public:
    struct Interval {
        QString start;  // the earlier reading; covers the days after it
        QString end;    // the later reading
        double ratings = 0;
        double downloads = 0;
        int reportedDays = 0;
        bool operator==(const Interval&) const = default;
    };
    struct Window {
        double ratings = 0;
        double downloads = 0;
        int reportedDays = 0;
        int intervals = 0;
        double rate() const { return ratings / downloads; }
    };
    struct Evidence {
        QString day;  // the first day of the recent window
        double baselineRatings = 0;
        double baselineDownloads = 0;
        double recentRatings = 0;
        double recentDownloads = 0;
        QString recentEnd;
        double pValue = 1;
        bool operator==(const Evidence&) const = default;
    };

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override {
        return {Insight::Kind::ratingVelocityCollapsed, Insight::Kind::ratingVelocityRose};
    }

    static std::vector<std::pair<QString, double>> ratingCounts(const DailyMetricsByDay& daily,
                                                                const QString& through);
    static std::vector<Interval> intervals(const DailyMetricsByDay& daily,
                                           const std::vector<std::pair<QString, double>>& counts);
    static Window window(const std::vector<Interval>& intervals, const QString& from, const QString& through);
    static bool hasStableBaseline(const std::vector<Interval>& intervals, const QString& before);
    // The chance that a window with `downloads` gets at most `ratings` of both windows' ratings when
    // ratings follow downloads.
    static double pValue(double ratings, double downloads, double otherRatings, double otherDownloads);
    static double logBinomialProbability(double successes, double trials, double probability);
    static std::optional<Evidence> evidence(bool rose, const DailyMetricsByDay& daily, const QString& today);
    static std::optional<AppEvent> release(const QString& near, const QList<AppEvent>& events);
    static Insight insight(const Evidence& evidence, bool rose, const std::optional<AppEvent>& release,
                           const InsightReviewInput& input);
    static std::optional<InsightChart> weeklyChart(const DailyMetricsByDay& daily, const QString& day);
};

}  // namespace orv
