#pragma once
// "You passed 2,500 ratings": the app's worldwide rating count passed a step of the ladder (10, 50,
// 100, 250 ... 100,000, then every 100,000) and held on the next reading, within the last 30 days; the
// highest such step is told. Steps passed before the history begins, or straight from a zero count,
// are not. Stateless; any thread.
#include <QList>
#include <optional>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class RatingsMilestoneDetector : public InsightDetector {
public:
    struct Crossing {
        qint64 milestone = 0;
        QString day;
        double count = 0;
        bool operator==(const Crossing&) const = default;
    };

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::ratingsMilestone}; }

    static QList<Crossing> crossings(const DailyMetricsByDay& daily);
    // The highest step not above the count; nothing below 10.
    static std::optional<qint64> milestone(double count);
    // "2,500", "1 million", "1.5 million".
    static QString label(qint64 milestone);
    static Insight insight(const Crossing& crossing, const QString& appName, const QDateTime& now);
};

}  // namespace orv
