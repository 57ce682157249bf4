#pragma once
// "Version 2.1 is getting lower-rated reviews": the written reviews of the newest version on a
// platform give clearly fewer stars than those of the versions before it over the year before, judged
// by a one-sided Fisher exact test on the share of 1- and 2-star reviews; told while that version's
// first review is at most 90 days old. The same samples tell the review which releases have caught up
// (recoveredRatingDrops). No review text enters a card. Stateless; any thread (lgamma_r).
#include <QList>
#include <optional>
#include <set>
#include <vector>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class RatingDropAfterVersionDetector : public InsightDetector {
public:
    struct Release {
        QString version;
        QString versionString;
        QString firstDay;
        QList<std::pair<QString, int>> reviews;  // (day, rating) in the order met
    };
    struct Sample {
        int count = 0;
        int stars = 0;
        int low = 0;
        double average() const { return count > 0 ? static_cast<double>(stars) / count : 0; }
        bool operator==(const Sample&) const = default;
    };
    struct Samples {
        Sample recent;
        Sample baseline;
        QStringList baselineVersions;  // newest first
    };
    struct Drop {
        QString platform;
        QString versionString;
        QString version;
        QString firstReviewDay;
        Sample recent;
        Sample baseline;
        QStringList baselineVersions;
        double pValue = 1;
        bool operator==(const Drop&) const = default;
    };
    using PlatformReleases = QList<std::pair<QString, QList<Release>>>;

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::ratingsDroppedAfterVersion}; }
    std::optional<std::set<QString>> recoveredRatingDrops(const InsightReviewInput& input) const override;

    static PlatformReleases releases(const QList<CustomerReview>& reviews, const QString& today);
    static bool versionPrecedes(const QString& a, const QString& b);
    static std::optional<Samples> samples(const QList<Release>& releases, qsizetype index);
    static QList<Drop> drops(const QList<CustomerReview>& reviews, const QString& today);
    static std::set<QString> recoveredDrops(const QList<CustomerReview>& reviews, const QString& today);
    // The one-sided Fisher tail of `low` or more low reviews among the recent ones.
    static double fisherPValue(const Sample& recent, const Sample& baseline);
    // The version alone on iOS, else "MAC_OS 2.4".
    static QString releaseKey(const QString& platform, const QString& version);
    static Insight insight(const Drop& drop, const QDateTime& now);
};

}  // namespace orv
