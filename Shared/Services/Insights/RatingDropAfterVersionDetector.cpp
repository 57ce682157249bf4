/*
 * Compares the star ratings of a platform's newest version with those of the versions before it.
 * releases groups reviews by platform and version in ascending version order, and samples relies
 * on that order to walk back from one release and collect a baseline. drops applies size limits
 * and then fisherPValue to the newest release only, and insight words each result as a card.
 * recoveredDrops runs the same grouping and samples over every release, so both answers rest on
 * the same numbers.
 */
#include "Services/Insights/RatingDropAfterVersionDetector.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Catalog/AppStorePlatform.h"
#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

// Logarithm of "a choose b". Working in logarithms avoids overflow, as 171! no longer fits a
// double. lgamma_r writes the sign to a local, where plain lgamma may use a shared global.
double logChoose(double a, double b) {
    int sign = 0;
    return lgamma_r(a + 1, &sign) - lgamma_r(b + 1, &sign) - lgamma_r(a - b + 1, &sign);
}

}  // namespace

// Compares part by part, as numbers where both parts are numbers, so 2.9 precedes 2.10. Other
// differing parts compare as text, and when all shared parts match the shorter version comes
// first: 2.1 precedes 2.1.0.
bool RatingDropAfterVersionDetector::versionPrecedes(const QString& a, const QString& b) {
    const QStringList left = a.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QStringList right = b.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
        if (left[i] == right[i]) continue;
        bool leftNumber = false;
        bool rightNumber = false;
        const qulonglong l = left[i].toULongLong(&leftNumber);
        const qulonglong r = right[i].toULongLong(&rightNumber);
        if (leftNumber && rightNumber && l != r) return l < r;
        return left[i] < right[i];
    }
    if (left.size() != right.size()) return left.size() < right.size();
    // Reached when the parts are equal but the strings differ, as with "2..1" and "2.1".
    return a < b;
}

// The card's subject and the recovered set are both built here from the version number, so they
// can be matched; a change must reach both.
QString RatingDropAfterVersionDetector::releaseKey(const QString& platform, const QString& version) {
    return platform == QLatin1String("IOS") ? version : platform + QLatin1Char(' ') + version;
}

RatingDropAfterVersionDetector::PlatformReleases RatingDropAfterVersionDetector::releases(
    const QList<CustomerReview>& reviews, const QString& today) {
    std::map<QString, QList<Release>> byPlatform;
    for (const CustomerReview& review : reviews) {
        // Reviews without a version or with a rating outside 1 to 5 can't be placed and are left
        // out.
        if (!review.versionString || review.versionString->isEmpty() || review.rating < 1 ||
            review.rating > 5)
            continue;
        const QString day = InsightReviewInput::dayOf(review.createdDate);
        if (day > today) continue;
        // A review that names no platform counts as iOS.
        const QString platform = review.platform.value_or(QStringLiteral("IOS"));
        const QString version = AppEvent::versionNumber(*review.versionString);
        QList<Release>& list = byPlatform[platform];
        // Strings that yield the same version number share one release, which keeps the first
        // string met.
        auto release =
            std::find_if(list.begin(), list.end(), [&](const Release& r) { return r.version == version; });
        if (release == list.end()) {
            list.append(Release{version, *review.versionString, day, {}});
            // Appending can invalidate iterators, so the new entry is looked up again.
            release = list.end() - 1;
        }
        // Reviews may come in any order, so the earliest day is tracked here.
        release->firstDay = std::min(release->firstDay, day);
        release->reviews.append({day, static_cast<int>(review.rating)});
    }
    PlatformReleases result;
    for (auto& [platform, list] : byPlatform) {
        // Oldest version first: samples takes lower indexes as earlier versions and drops takes
        // the last as the newest, by number and not by review date.
        std::stable_sort(list.begin(), list.end(), [](const Release& a, const Release& b) {
            return versionPrecedes(a.version, b.version);
        });
        result.append({platform, std::move(list)});
    }
    return result;
}

// Collects all reviews of one release and a baseline from those before it. Empty with fewer than 6
// recent reviews, no earlier version, or fewer than 10 baseline reviews. The index must be valid.
std::optional<RatingDropAfterVersionDetector::Samples> RatingDropAfterVersionDetector::samples(
    const QList<Release>& releases, qsizetype index) {
    const Release& release = releases[index];
    Samples samples;
    for (const auto& [day, rating] : release.reviews) {
        ++samples.recent.count;
        samples.recent.stars += rating;
        if (rating <= 2) ++samples.recent.low;
    }
    if (samples.recent.count < 6 || index == 0) return std::nullopt;
    const QString from = offsetDay(release.firstDay, -365);
    // Goes back one whole version at a time until 10 reviews are reached, so the baseline can
    // exceed 10: versions with 4, 3 and 20 eligible reviews give 27.
    for (qsizetype i = index - 1; i >= 0 && samples.baseline.count < 10; --i) {
        bool gave = false;
        for (const auto& [day, rating] : releases[i].reviews) {
            // Reviews of old versions written on or after the new version's first review day are
            // left out, as are those more than 365 days before it.
            if (day < from || day >= release.firstDay) continue;
            ++samples.baseline.count;
            samples.baseline.stars += rating;
            if (rating <= 2) ++samples.baseline.low;
            gave = true;
        }
        // Only versions that gave a review are listed, because the card names the version when
        // there is just one.
        if (gave) samples.baselineVersions.append(releases[i].version);
    }
    if (samples.baseline.count < 10) return std::nullopt;
    return samples;
}

// Chance of at least this many low ratings among the recent reviews if all low ratings were spread
// at random over both groups. 5 of 6 against 0 of 10 gives 11/8008, about 0.0014; 4 of 6 against 1
// of 10 gives 286/8008, about 0.036.
double RatingDropAfterVersionDetector::fisherPValue(const Sample& recent, const Sample& baseline) {
    const double N = recent.count + baseline.count;
    const double L = recent.low + baseline.low;
    const double n = recent.count;
    const double k = recent.low;
    // No low ratings at all, or counts that contradict each other, give 1, meaning no evidence.
    if (baseline.low < 0 || k > n || L < 1 || baseline.low > baseline.count) return 1;
    const double total = logChoose(N, n);
    double p = 0;
    for (double j = k; j <= std::min(n, L); ++j) {
        // Skips splits that would put more low ratings in the baseline than it has reviews;
        // logChoose has no valid value there.
        if (baseline.count < L - j) continue;
        p += std::exp(logChoose(L, j) + logChoose(N - L, n - j) - total);
    }
    return p;
}

QList<RatingDropAfterVersionDetector::Drop> RatingDropAfterVersionDetector::drops(
    const QList<CustomerReview>& reviews, const QString& today) {
    QList<Drop> found;
    const QString horizon = offsetDay(today, -90);
    for (const auto& [platform, list] : releases(reviews, today)) {
        if (list.isEmpty()) continue;
        const Release& newest = list.last();
        // Only the newest version can be told, and only while its first review is at most 90 days
        // old.
        if (newest.firstDay < horizon) continue;
        const auto s = samples(list, list.size() - 1);
        if (!s) continue;
        const Sample& r = s->recent;
        const Sample& b = s->baseline;
        // Besides the counts, this asks for at least 3 low ratings and an average at least half a
        // star lower, so significance alone isn't enough.
        if (r.count < 6 || r.low < 3 || b.count < 10 || !(b.average() - r.average() >= 0.5)) continue;
        if (!(static_cast<double>(r.low) / r.count > static_cast<double>(b.low) / b.count)) continue;
        const double p = fisherPValue(r, b);
        // Of the two examples at fisherPValue, 0.0014 passes and 0.036 does not.
        if (!(p < 1 && p <= 0.005)) continue;
        found.append(Drop{platform, newest.versionString, newest.version, newest.firstDay, r, b,
                          s->baselineVersions, p});
    }
    return found;
}

// Lists every release whose average is less than 0.25 stars below its baseline, whether or not a
// drop was ever told for it. A fall from 4.4 to 4.2 qualifies. Gaps from 0.25 up to 0.5 are
// neither a new drop nor a recovery, and releases without enough reviews are not listed.
std::set<QString> RatingDropAfterVersionDetector::recoveredDrops(const QList<CustomerReview>& reviews,
                                                                 const QString& today) {
    std::set<QString> recovered;
    for (const auto& [platform, list] : releases(reviews, today))
        for (qsizetype i = 0; i < list.size(); ++i)
            if (const auto s = samples(list, i); s && s->baseline.average() - s->recent.average() < 0.25)
                recovered.insert(releaseKey(platform, list[i].version));
    return recovered;
}

QList<Insight> RatingDropAfterVersionDetector::detect(const InsightReviewInput& input) const {
    if (!input.reviews) return {};
    QList<Insight> found;
    for (const Drop& drop : drops(input.reviews->reviews, input.today))
        found.append(insight(drop, input.now));
    return found;
}

std::optional<std::set<QString>> RatingDropAfterVersionDetector::recoveredRatingDrops(
    const InsightReviewInput& input) const {
    // Empty optional means reviews are unavailable; an empty set means they were read and nothing
    // has recovered.
    if (!input.reviews) return std::nullopt;
    return recoveredDrops(input.reviews->reviews, input.today);
}

Insight RatingDropAfterVersionDetector::insight(const Drop& drop, const QDateTime& now) {
    const QString& v = drop.version;
    const QString on =
        drop.platform == QLatin1String("IOS")
            ? QString()
            : QStringLiteral(" on ") + AppStorePlatform::presentation(drop.platform).displayName;
    const auto average = [](const Sample& s) { return formatNumber(std::round(s.average() * 10) / 10, 1); };
    const auto reviewsText = [](int count) {
        return count == 1 ? QStringLiteral("1 review") : formatNumber(count, 0) + QStringLiteral(" reviews");
    };
    // Divides by the count, which drops guarantees to be at least 6 recent and 10 baseline
    // reviews.
    const auto share = [](const Sample& s) {
        return QString::number(static_cast<qint64>(std::round(static_cast<double>(s.low) / s.count * 100))) +
               QStringLiteral("%");
    };
    const bool single = drop.baselineVersions.size() == 1;
    const QString before = single ? QStringLiteral("version ") + drop.baselineVersions[0]
                                  : QStringLiteral("the versions before it");
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::ratingsDroppedAfterVersion).rawValue();
    card.severity = Insight::Severity::problem;
    card.day = drop.firstReviewDay;
    card.subject = releaseKey(drop.platform, v);
    card.title = QStringLiteral("Version %1%2 is getting lower-rated reviews").arg(v, on);
    card.detail =
        QStringLiteral(
            "Written reviews of version %1%2 average %3 stars across %4, down from %5 across %6 of %7. ")
            .arg(v, on, average(drop.recent), reviewsText(drop.recent.count), average(drop.baseline),
                 reviewsText(drop.baseline.count), before) +
        QStringLiteral("%1 of %2 gave 1 or 2 stars (%3), compared with %4 of %5 (%6) before. ")
            .arg(QString::number(drop.recent.low), QString::number(drop.recent.count), share(drop.recent),
                 QString::number(drop.baseline.low), QString::number(drop.baseline.count),
                 share(drop.baseline)) +
        QStringLiteral("Read the low-star reviews of v%1 on the Reviews tab for problems people mention.")
            .arg(v);
    InsightPresentation presentation;
    presentation.summary =
        QStringLiteral(
            "Reviews of this release gave fewer stars than %1. Read its low-star reviews to see what people "
            "mention.")
            .arg(before);
    InsightChart chart;
    chart.style = InsightChart::Style::comparison;
    chart.title = QStringLiteral("Average stars in written reviews");
    chart.unit = InsightChart::Unit::decimal;
    // The bars use the exact averages, while the detail text rounds them to one decimal.
    chart.points = {
        {single ? QStringLiteral("Version ") + drop.baselineVersions[0] : QStringLiteral("Earlier versions"),
         drop.baseline.average(), std::nullopt},
        {QStringLiteral("Version ") + v, drop.recent.average(), std::nullopt}};
    chart.caption = QStringLiteral("1\u20132\u2605 reviews: %1 before, %2 for v%3.")
                        .arg(share(drop.baseline), share(drop.recent), v);
    presentation.chart = std::move(chart);
    card.presentation = std::move(presentation);
    card.createdAt = now;
    return card;
}

}  // namespace orv
