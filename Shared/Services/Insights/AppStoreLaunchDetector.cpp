/*
 * Decides on which platforms a first version went live and on which day, then turns each recent
 * launch into a card and each older one into a settled platform. evaluate does all the work, and
 * detect and settledLaunchPlatforms each return one half of its result, so the two agree for the
 * same input. The App Store Connect listing is consulted first, and the public record supplies
 * dates and stands in when the listing has no live version for its platform.
 */
#include "Services/Insights/AppStoreLaunchDetector.h"

#include <algorithm>
#include <map>

#include "Catalog/AppStorePlatform.h"
#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

// The pointer returned points into input and is valid only as long as input is. Null means that
// the record is absent, has no platform, is released later than now or isn't a first version.
const AppStoreListing* publicLaunch(const InsightReviewInput& input) {
    const auto& record = input.appStoreListing;
    if (!record || !record->platform || record->platform->isEmpty()) return nullptr;
    if (record->releaseDate > input.now || !AppStoreLaunchDetector::isFirstVersion(record->version))
        return nullptr;
    return &*record;
}

// An event without a platform counts for whichever platform is asked about, so one such event can
// date launches on several platforms.
std::optional<QString> firstVersionEventDay(const QString& platform, const QList<AppEvent>& events) {
    std::optional<QString> earliest;
    for (const AppEvent& event : events) {
        if (event.type != EventType::version || (event.platform && *event.platform != platform)) continue;
        if (!AppStoreLaunchDetector::isFirstVersion(AppEvent::versionNumber(event.label))) continue;
        if (!earliest || event.date < *earliest) earliest = event.date;
    }
    return earliest;
}

}  // namespace

bool AppStoreLaunchDetector::isFirstVersion(const QString& version) {
    QString text = version.trimmed();
    if (!text.isEmpty() && text[0].toLower() == u'v') text.remove(0, 1);
    const QStringList pieces = text.split(u'.');
    if (pieces.size() < 2 || pieces.size() > 3) return false;
    static const qint64 expected[] = {1, 0, 0};
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        // The digit check comes before the conversion because toLongLong would accept a sign, as
        // in "+1.0". It also turns away the empty piece in "1.". Leading zeros pass: "v01.0" gives
        // 1 and 0.
        if (piece.isEmpty() || !std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.isDigit(); }))
            return false;
        bool ok = false;
        const qint64 value = piece.toLongLong(&ok);
        if (!ok || value != expected[i]) return false;
    }
    return true;
}

AppStoreLaunchDetector::Evaluation AppStoreLaunchDetector::evaluate(const InsightReviewInput& input) {
    static const qint64 celebratedDays = 14;
    Evaluation evaluation;
    const AppStoreListing* launch = publicLaunch(input);
    std::map<QString, QString> launchDays;
    QSet<QString> live;
    if (input.listing) {
        const ListingSnapshot& listing = *input.listing;
        // A listing of another app, or one fetched later than now, stops the whole evaluation, so
        // not even the public record yields a card or a settled platform.
        if (listing.appID != input.appID) return evaluation;
        if (listing.versionListFetchedAt.value_or(listing.fetchedAt) > input.now) return evaluation;
        live = ListingVersion::newestByPlatform(listing.versions);
        QList<const ListingVersion*> firsts;
        for (const ListingVersion& version : listing.versions)
            if (live.contains(version.id) && version.platform && !version.platform->isEmpty() &&
                version.versionString && isFirstVersion(*version.versionString))
                firsts.append(&version);
        std::stable_sort(firsts.begin(), firsts.end(), [](const ListingVersion* a, const ListingVersion* b) {
            return *a->platform < *b->platform;
        });
        for (const ListingVersion* version : firsts) {
            const QString& platform = *version->platform;
            const bool recordHasPlatform =
                input.appStoreListing && input.appStoreListing->platform == platform;
            // The public record covers this platform but doesn't qualify, for example because it
            // already shows 1.2, so the listing's first version isn't announced.
            if (recordHasPlatform && !launch) continue;
            // Only an explicit false rules the version out; an unknown value counts as
            // downloadable.
            if (!version->downloadable.value_or(true)) continue;
            std::optional<QString> day;
            if (launch && launch->platform == platform)
                day = InsightReviewInput::dayOf(launch->releaseDate);
            else
                day = firstVersionEventDay(platform, input.events);
            // Without a public release date or a matching version event there is no day to go by,
            // and the platform gets neither a card nor a settled entry.
            if (day) launchDays[platform] = *day;
        }
    }
    // Falls back on the public record alone, but only when the listing has no live version on that
    // platform. If it has one that was passed over above, the listing's word stands.
    if (launch && !launchDays.contains(*launch->platform)) {
        const bool hasLive =
            input.listing && std::any_of(input.listing->versions.begin(), input.listing->versions.end(),
                                         [&](const ListingVersion& v) {
                                             return v.platform == launch->platform && live.contains(v.id);
                                         });
        if (!hasLive) launchDays[*launch->platform] = InsightReviewInput::dayOf(launch->releaseDate);
    }
    for (const auto& [platform, day] : launchDays) {
        const qint64 age = DayMath::dayNumber(input.today) - DayMath::dayNumber(day);
        // The launch day has age 0 and the card lasts through age 14: a launch on 1 March is shown
        // until 15 March and settled from 16 March. A day after today has a negative age and is
        // left for a later evaluation.
        if (age > celebratedDays) {
            evaluation.settledPlatforms.append(platform);
            continue;
        }
        if (age < 0) continue;
        Insight card;
        card.rawKind = Insight::Kind(Insight::Kind::appStoreLaunch).rawValue();
        card.severity = Insight::Severity::celebration;
        card.day = day;
        card.subject = QStringLiteral("platform:") + platform;
        card.title = QStringLiteral("Your app is live on the App Store!");
        const QString platformName = AppStorePlatform::presentation(platform).displayName.replace(
            QLatin1String(" & "), QLatin1String(" and "));
        card.detail =
            QStringLiteral(
                "%1 1.0 is available on the App Store for %2. Congratulations on shipping your app!")
                .arg(input.appName, platformName);
        card.createdAt = input.now;
        evaluation.insights.append(std::move(card));
    }
    return evaluation;
}

QList<Insight> AppStoreLaunchDetector::detect(const InsightReviewInput& input) const {
    return evaluate(input).insights;
}

std::optional<QStringList> AppStoreLaunchDetector::settledLaunchPlatforms(
    const InsightReviewInput& input) const {
    return evaluate(input).settledPlatforms;
}

}  // namespace orv
