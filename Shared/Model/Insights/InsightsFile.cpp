/*
 * Builds, reads, writes and queries the record of one app's insights. Reading decodes the cards
 * first, then the stored fields, and folds what the cards prove into the report dates, launch
 * flag, launched platforms and reported conflict keys; writing encodes the fields as they stand.
 * Report and launch queries look at the recorded values before the cards or the listing, so an
 * answer can outlast the card it came from. The launch flag has to be set before platforms are
 * derived from cards, and report dates raised before old cards are taken out.
 */
#include "Model/Insights/InsightsFile.h"

#include <algorithm>

namespace orv {

namespace {

const QString kLaunchPrefix = QStringLiteral("platform:");

// The report kind of a cadence text, if it names one.
std::optional<Insight::Kind> reportKind(const QString& cadence) {
    if (cadence == QLatin1String("weekly")) return Insight::Kind::weeklyReport;
    if (cadence == QLatin1String("monthly")) return Insight::Kind::monthlyReport;
    if (cadence == QLatin1String("annual")) return Insight::Kind::annualReport;
    return std::nullopt;
}

// Version 1.0 or 1.0.0 (an optional leading "v"): the first release of an app, which App Store
// Connect may show as live before anyone can download it.
bool isFirstVersion(const QString& versionString) {
    QString text = versionString.trimmed();
    if (text.startsWith(u'v') || text.startsWith(u'V')) text.remove(0, 1);
    const QStringList parts = text.split(u'.');
    if (parts.size() != 2 && parts.size() != 3) return false;
    static const qint64 expected[] = {1, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty()) return false;
        // Digits are checked by hand because toLongLong would also accept a sign or surrounding
        // spaces, as in "+1.0".
        for (QChar c : part)
            if (c < u'0' || c > u'9') return false;
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        // Compared as numbers, so "1.00" passes like "1.0", while "1.0.1" fails on its third part.
        // A part too long for 64 bits clears ok and fails too.
        if (!ok || value != expected[i]) return false;
    }
    return true;
}

// A missing key gives an empty list. A null or undecodable element throws instead of being
// skipped, so a damaged file is not mistaken for one with fewer cards.
QList<Insight> decodeInsights(const json::Object& object, json::DateForm dates) {
    QList<Insight> insights;
    if (!object.contains("insights")) return insights;
    const QString path = object.pathOf("insights");
    const QJsonArray array = json::detail::arrayAt(object.raw().value("insights"), path);
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString itemPath = json::joinPath(path, i);
        if (array.at(i).isNull())
            throw json::DecodingError(json::DecodingError::valueNotFound, itemPath,
                                      QStringLiteral("Found null"));
        insights.append(Insight::fromJson(json::Object::from(array.at(i), itemPath), dates));
    }
    return insights;
}

// Keys are taken as they come, without checking that they name a known cadence; a null date throws
// with the key in its path.
QMap<QString, QDateTime> decodeDates(const json::Object& object, const QString& key, json::DateForm dates) {
    QMap<QString, QDateTime> map;
    if (!object.contains(key)) return map;
    const QString path = object.pathOf(key);
    const QJsonObject raw = json::detail::objectAt(object.raw().value(key), path);
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        const QString itemPath = json::joinPath(path, it.key());
        if (it.value().isNull())
            throw json::DecodingError(json::DecodingError::valueNotFound, itemPath,
                                      QStringLiteral("Found null"));
        map.insert(it.key(), json::decodeDate(it.value(), dates, itemPath));
    }
    return map;
}

}  // namespace

InsightsFile::InsightsFile(QList<Insight> insights, std::optional<qint64> downloadMilestoneHighWatermark,
                           bool appStoreLaunchReported)
    : insights(std::move(insights)), downloadMilestoneHighWatermark(downloadMilestoneHighWatermark) {
    // Goes through the member, because the parameter of the same name has already been moved from.
    // Either a launch card or the caller's argument is enough to set the flag.
    for (const Insight& insight : this->insights) {
        if (insight.listingConflicts)
            for (const auto& conflict : *insight.listingConflicts)
                reportedListingConflicts.insert(conflict.key());
        if (insight.kind() == Insight::Kind::appStoreLaunch) appStoreLaunchReported = true;
    }
    this->appStoreLaunchReported = appStoreLaunchReported;
    // Reads the flag assigned just above when no card names a platform, so the two lines cannot be
    // swapped.
    deriveLaunchReportedPlatforms();
}

QList<Insight> InsightsFile::removeStale(const QString& cutoffDay) {
    // Has to run while the report cards are still in the list; otherwise hasReport would forget a
    // cadence once its card is removed.
    raiseReportDates();
    QList<Insight> removed;
    QList<Insight> kept;
    // Each card is moved into one of the two lists, both in file order, and the emptied originals
    // are then replaced by the kept list.
    for (Insight& insight : insights)
        (insight.isFresh(cutoffDay) ? kept : removed).append(std::move(insight));
    insights = std::move(kept);
    return removed;
}

void InsightsFile::raiseReportDates() {
    for (const Insight& insight : insights) {
        const std::optional<ReportCadence> reportCadence = insight.kind().reportCadence();
        if (!reportCadence) continue;
        const QString cadence = reportCadence->rawValue();
        const auto it = reportGeneratedAt.constFind(cadence);
        // Dates only move forward: with 1 March stored and cards from 8 and 5 March, the result is
        // 8 March. Dismissed cards count as well.
        if (it == reportGeneratedAt.cend() || *it < insight.createdAt)
            reportGeneratedAt.insert(cadence, insight.createdAt);
    }
}

// Replaces the field rather than adding to it. The set removes duplicates and sorts the names, so
// the same cards give the same list in whatever order they stand.
void InsightsFile::deriveLaunchReportedPlatforms() {
    std::set<QString> platforms;
    for (const Insight& insight : insights)
        if (const auto platform = insight.launchPlatform()) platforms.insert(*platform);
    if (platforms.empty()) {
        // With no platform named, the flag decides: launch reported gives an absent list, meaning
        // the platforms are unknown; not reported gives an empty list, meaning none so far.
        if (appStoreLaunchReported)
            appStoreLaunchReportedPlatforms.reset();
        else
            appStoreLaunchReportedPlatforms = QStringList();
        return;
    }
    appStoreLaunchReportedPlatforms = QStringList(platforms.begin(), platforms.end());
}

std::optional<std::set<QString>> InsightsFile::launchedPlatforms(
    const std::optional<ListingSnapshot>& listing) const {
    // A recorded list settles the question even when it is empty; the listing is consulted only
    // when the list is absent.
    if (appStoreLaunchReportedPlatforms)
        return std::set<QString>(appStoreLaunchReportedPlatforms->begin(),
                                 appStoreLaunchReportedPlatforms->end());
    if (!listing || listing->versions.isEmpty()) return std::nullopt;
    const QList<ListingVersion>& versions = listing->versions;
    // One version without a platform leaves the whole answer undecided, since a partial set would
    // read as "not launched" for the platform left out. The dereference of the platform further
    // down relies on this check.
    for (const ListingVersion& version : versions)
        if (!version.platform || version.platform->isEmpty()) return std::nullopt;
    // A live first version that has not said whether it can be downloaded may not be out yet.
    for (const ListingVersion& version : versions)
        if (version.isLive() && version.versionString && isFirstVersion(*version.versionString) &&
            !version.downloadable)
            return std::nullopt;
    std::set<QString> platforms;
    for (const ListingVersion& version : versions) {
        if (!version.state) continue;
        // A live "2.1" counts whatever its downloadable value, as a later version implies an
        // earlier release. A live "1.0" counts only when downloadable is true. A replaced version
        // counts too, because something has followed it.
        const bool launched =
            (version.isLive() && (version.downloadable == true ||
                                  (version.versionString && !isFirstVersion(*version.versionString)))) ||
            *version.state == QLatin1String("REPLACED_WITH_NEW_VERSION");
        if (launched) platforms.insert(*version.platform);
    }
    return platforms;
}

// The recorded date is asked first because it stays after the card is gone. The search through the
// cards covers a record whose dates have not been raised yet, such as one just built by the
// constructor.
bool InsightsFile::hasReport(const QString& cadence) const {
    if (reportGeneratedAt.contains(cadence)) return true;
    const auto kind = reportKind(cadence);
    if (!kind) return false;
    return std::any_of(insights.begin(), insights.end(), [&](const Insight& i) { return i.kind() == *kind; });
}

bool InsightsFile::isCurrent(const Insight& insight) const {
    if (insight.dismissedAt) return false;
    const Insight::Kind kind = insight.kind();
    if (kind == Insight::Kind::unknown) return false;
    if (kind != Insight::Kind::reportOffer) return true;
    // An offer that names no cadence cannot be matched against a list, so it stands only while no
    // list is recorded.
    if (!insight.subject) return !eligibleReportOfferCadences.has_value();
    if (reportKind(*insight.subject) && hasReport(*insight.subject)) return false;
    // With the list "weekly", "monthly", an "annual" offer is dropped and a "weekly" one stands
    // until a weekly report exists. An empty list drops every offer.
    return !eligibleReportOfferCadences || eligibleReportOfferCadences->contains(*insight.subject);
}

InsightsFile InsightsFile::fromJson(const json::Object& object, json::DateForm dates) {
    InsightsFile file;
    file.insights = decodeInsights(object, dates);
    file.reportGeneratedAt = decodeDates(object, "reportGeneratedAt", dates);
    file.eligibleReportOfferCadences = object.getOptional<QStringList>("eligibleReportOfferCadences");
    file.reportedListingConflicts = object.get<std::set<QString>>("reportedListingConflicts", {});
    // Keys of cards in the file count as told, dismissed cards included, so the merge does not
    // report the same conflict again.
    for (const Insight& insight : file.insights)
        if (insight.listingConflicts)
            for (const auto& conflict : *insight.listingConflicts)
                file.reportedListingConflicts.insert(conflict.key());
    // Runs after both the cards and the stored dates are decoded, since it compares the two and
    // keeps the later.
    file.raiseReportDates();
    file.downloadMilestoneHighWatermark = object.getOptional<qint64>("downloadMilestoneHighWatermark");
    // Older files did not set the flag once a launch card existed.
    file.appStoreLaunchReported =
        object.get<bool>("appStoreLaunchReported", false) ||
        std::any_of(file.insights.begin(), file.insights.end(),
                    [](const Insight& i) { return i.kind() == Insight::Kind::appStoreLaunch; });
    file.appStoreLaunchReportedPlatforms = object.getOptional<QStringList>("appStoreLaunchReportedPlatforms");
    // A stored list is kept as it is, even when empty. Deriving needs the cards and the launch
    // flag, both settled above.
    if (!file.appStoreLaunchReportedPlatforms) file.deriveLaunchReportedPlatforms();
    file.reviewedListingVersionIDs = object.get<QStringList>("reviewedListingVersionIDs", {});
    file.reviewedAppInfoTexts = object.get<QMap<QString, QString>>("reviewedAppInfoTexts", {});
    file.listingMeasurementsSeen = object.get<QMap<QString, qint64>>("listingMeasurementsSeen", {});
    file.listingTextsJudged = object.get<std::set<QString>>("listingTextsJudged", {});
    file.unansweredReviewsReadAt = object.getOptionalDate("unansweredReviewsReadAt", dates);
    file.listingConflictsReadAt = object.getOptionalDate("listingConflictsReadAt", dates);
    // Comes last because it needs the cards and the reviewed texts together, and it adds to the
    // keys gathered earlier.
    for (const QString& key : ListingCheck::legacyTitleSubtitleKeys(file.insights, file.reviewedAppInfoTexts))
        file.reportedListingConflicts.insert(key);
    return file;
}

QJsonObject InsightsFile::toJson(json::DateForm dates) const {
    QJsonArray insightArray;
    for (qsizetype i = 0; i < insights.size(); ++i) {
        try {
            insightArray.append(insights[i].toJson(dates));
        } catch (const json::EncodingError& e) {
            // An insight knows only the path inside itself, so the error is thrown again with the
            // list name and index in front, to show which card failed.
            throw json::EncodingError(
                json::joinPath(QStringLiteral("insights"), i) + QLatin1Char('.') + e.codingPath(),
                e.description());
        }
    }
    QJsonObject reportDates;
    for (auto it = reportGeneratedAt.begin(); it != reportGeneratedAt.end(); ++it) {
        try {
            // Encoding gets no path here, so a failure is reported under the cadence whose date
            // caused it.
            reportDates.insert(it.key(), json::encodeDate(it.value(), dates));
        } catch (const json::EncodingError& e) {
            throw json::EncodingError(json::joinPath(QStringLiteral("reportGeneratedAt"), it.key()),
                                      e.description());
        }
    }
    return json::ObjectBuilder()
        .setRaw("insights", insightArray)
        .set("downloadMilestoneHighWatermark", downloadMilestoneHighWatermark)
        .setRaw("reportGeneratedAt", reportDates)
        .set("appStoreLaunchReported", appStoreLaunchReported)
        .set("eligibleReportOfferCadences", eligibleReportOfferCadences)
        .set("reviewedListingVersionIDs", reviewedListingVersionIDs)
        .set("reviewedAppInfoTexts", reviewedAppInfoTexts)
        .set("appStoreLaunchReportedPlatforms", appStoreLaunchReportedPlatforms)
        .set("reportedListingConflicts", reportedListingConflicts)
        .set("listingMeasurementsSeen", listingMeasurementsSeen)
        .set("listingTextsJudged", listingTextsJudged)
        .setDate("unansweredReviewsReadAt", unansweredReviewsReadAt, dates)
        .setDate("listingConflictsReadAt", listingConflictsReadAt, dates);
}

}  // namespace orv
