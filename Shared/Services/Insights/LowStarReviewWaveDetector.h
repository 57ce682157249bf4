#pragma once
// "A wave of 1–2★ reviews": a week whose one- and two-star reviews stand far above the app's own pace
// of the 26 weeks before (smoothed), with a clearly higher low-star share and a count a Poisson model
// of that pace makes improbable. A burst that goes on is one wave; waves that began within the last 30
// days are told, naming a territory or version most of them share. Counts, versions and territories
// only, never review text. Stateless; any thread.
#include <QList>
#include <map>
#include <optional>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class LowStarReviewWaveDetector : public InsightDetector {
public:
    struct Wave {
        QString start;
        QString end;
        int count = 0;
        double usualPerWeek = 0;
        int baselineWeeks = 0;
        QList<CustomerReview> reviews;  // oldest first
        bool operator==(const Wave&) const = default;
    };

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::lowStarReviewWave}; }

    static QList<Wave> waves(const QList<CustomerReview>& reviews, const QString& through);
    static Insight insight(const Wave& wave, const QList<CustomerReview>& reviews, const QDateTime& now);
    static std::optional<std::pair<QString, int>> dominantValue(const QList<std::optional<QString>>& values,
                                                                int count);
    static std::optional<std::pair<QString, int>> mostCommon(const std::map<QString, int>& counts);
    static std::optional<QString> versionSentence(const std::pair<QString, int>& dominant, const Wave& wave);
    static std::optional<InsightChart> weeklyChart(const Wave& wave, const QList<CustomerReview>& reviews);
    // P(X ≥ n) for X Poisson with mean λ, summed upward from its first term in log space, in [0, 1].
    static double poissonUpperTail(int n, double mean);
    // The usual weekly pace: one decimal below 100 ("0.4", "12.0"), whole from there ("1,250").
    static QString paceText(double perWeek);
    // "MAC_OS 2.1" for a Mac review of 2.1, "2.1" on iOS; nothing without a version.
    static std::optional<QString> versionLabel(const CustomerReview& review);
};

}  // namespace orv
