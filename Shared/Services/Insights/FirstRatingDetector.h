#pragma once
// "Your app got its first ratings!": the app's worldwide rating count rose from 0 for the first time,
// within a week of the zero reading, before the app had 1,000 first-time downloads, within the last 30
// days; only with a complete download history. Reads the days with the sales reports merged in.
// Stateless; any thread.
#include <optional>
#include <vector>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class FirstRatingDetector : public InsightDetector {
public:
    struct FirstRating {
        QString day;
        double count = 0;
        QString previousDay;
        bool operator==(const FirstRating&) const = default;
    };

    bool usesSalesReports() const override { return true; }
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::firstRating}; }

    // (day, count) of every day with a finite, non-negative count, by day.
    static std::vector<std::pair<QString, double>> countReadings(const DailyMetricsByDay& daily);
    static std::optional<FirstRating> firstRating(const DailyMetricsByDay& daily);
    // The settled first-time downloads of the reported days up to and including `through`.
    static double firstTimeDownloads(const QString& through, const DailyMetricsByDay& daily);
    static Insight insight(const FirstRating& first, const QString& appName, const QDateTime& now);
};

}  // namespace orv
