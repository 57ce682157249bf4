#pragma once
// "Deletions increased": for two weeks in a row people deleted the app much more often per
// installation (not counting updates) than in the four stable weeks before, with floors on the counts
// so small numbers never trigger it. The two weeks must end by five days before today, so late reports
// have arrived; the highest surge of a stretch is told, once a later window confirms it. Stateless;
// any thread.
#include <map>
#include <utility>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class DeletionSurgeDetector : public InsightDetector {
public:
    struct Reading {
        double installations = 0;
        double deletions = 0;
        bool operator==(const Reading&) const = default;
    };
    using Readings = std::map<QString, Reading>;

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::deletionsSurged}; }

    static Readings readings(const DailyMetricsByDay& daily);
    static Insight insight(const QString& start, const Reading& baseline, const Reading& recent,
                           const InsightReviewInput& input);
};

}  // namespace orv
