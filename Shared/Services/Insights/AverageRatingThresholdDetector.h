#pragma once
// "Your average rating reached 4.5 stars" / "fell below": the app's worldwide average rating settled
// on the other side of 3.5, 4.0 or 4.5 stars for a run of readings spanning a week (a month when the
// same mark was crossed within 60 days). A band just below each mark belongs to neither side, and the
// first side the average settles on is only learnt, never told. Crossings confirmed within the last
// 30 days are told, only the highest mark reached and the lowest fallen below. Stateless; any thread.
#include <QList>
#include <optional>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class AverageRatingThresholdDetector : public InsightDetector {
public:
    static constexpr double thresholds[] = {3.5, 4.0, 4.5};

    struct Reading {
        QString day;
        double average = 0;
        bool operator==(const Reading&) const = default;
    };
    enum class Direction { reached, fell };
    struct Crossing {
        double threshold = 0;
        Direction direction = Direction::reached;
        QString day;  // the first day of the run on the new side
        Reading confirmed;
        QList<Reading> readings;  // what the chart shows
        bool operator==(const Crossing&) const = default;
    };
    enum class Side { above, below, neither };

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override {
        return {Insight::Kind::averageRatingReached, Insight::Kind::averageRatingFell};
    }

    static QList<Crossing> crossings(const QMap<QString, double>& averages, const DailyMetricsByDay& daily,
                                     const QString& today);
    static QList<Crossing> crossings(const QList<Reading>& readings, double threshold);
    static Side side(double average, double threshold);
    static Insight insight(const Crossing& crossing, const QString& appName, const QDateTime& now);
    static std::optional<InsightChart> chart(const Crossing& crossing);
};

}  // namespace orv
