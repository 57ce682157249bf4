#pragma once
// "Your app is live on the App Store!": a first version (1.0) went live on a platform. Recognised
// from the app's App Store Connect listing, the public App Store record and the version events; one
// card per platform from the launch day until 14 days after it, then the platform is settled (the
// review hands settled platforms to the insights file). Stateless; any thread.
#include "Services/Insights/InsightDetector.h"

namespace orv {

class AppStoreLaunchDetector : public InsightDetector {
public:
    struct Evaluation {
        QList<Insight> insights;       // by platform code
        QStringList settledPlatforms;  // ascending
    };

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::appStoreLaunch}; }
    std::optional<QStringList> settledLaunchPlatforms(const InsightReviewInput& input) const override;

    static Evaluation evaluate(const InsightReviewInput& input);
    // 1.0, 1.0.0, 01.0, v1.0, V1.00 (trimmed); not 1, 1.0.1, 1.0.0.0, 1.0b or 2.0.
    static bool isFirstVersion(const QString& version);
};

}  // namespace orv
