/*
 * Runs the listing detectors over a single version and gives their findings stable keys. A caller
 * can cut a snapshot down with reviewSnapshot(), pass the result to findings() for the cards and
 * to reviewItems() for the texts to judge, then use ignoreKey() to recognise a card again. The
 * functions share no state and work on copies, so the stored snapshot is left as it was.
 */
#include "Services/Insights/ListingFindings.h"

#include <QJsonDocument>
#include <QSet>
#include <algorithm>

#include "Services/Insights/InsightReview.h"
#include "Services/Insights/InsightReviewInput.h"
#include "platform/Digest.h"

namespace orv {

std::optional<ListingSnapshot> ListingFindings::reviewSnapshot(const ListingSnapshot& snapshot,
                                                               const QString& versionID) {
    const auto version = std::find_if(snapshot.versions.cbegin(), snapshot.versions.cend(),
                                      [&](const ListingVersion& v) { return v.id == versionID; });
    const auto texts = snapshot.texts.constFind(versionID);
    if (version == snapshot.versions.cend() || texts == snapshot.texts.cend()) return std::nullopt;
    ListingSnapshot review;
    review.appID = snapshot.appID;
    review.primaryLocale = snapshot.primaryLocale;
    review.fetchedAt = snapshot.fetchedAt;
    // An empty pending list counts as no pending info, so the current app info is used instead of
    // reviewing nothing.
    review.appInfo = snapshot.pendingAppInfo && !snapshot.pendingAppInfo->isEmpty() ? *snapshot.pendingAppInfo
                                                                                    : snapshot.appInfo;
    // The pending texts, if there were any, have already moved into appInfo. The field is set to
    // an empty list, not left unset.
    review.pendingAppInfo = QList<ListingLocalization>();
    ListingVersion live = *version;
    live.state = QStringLiteral("READY_FOR_DISTRIBUTION");
    review.versions = {live};
    review.texts.insert(versionID, *texts);
    return review;
}

QList<Insight> ListingFindings::findings(const ListingSnapshot& snapshot, const QString& appName,
                                         const QDateTime& now) {
    // The listing is the one data source filled in here. The two history flags are set to true
    // although no reports are supplied.
    InsightReviewInput input;
    input.appID = snapshot.appID;
    input.appName = appName;
    input.now = now;
    input.today = InsightReviewInput::dayOf(now);
    input.hasCompleteDownloadHistory = true;
    input.hasCompleteSalesHistory = true;
    input.listing = snapshot;
    QList<Insight> out;
    QSet<QString> ids;
    for (const InsightDetector* detector : InsightReview::listingDetectors())
        for (const Insight& insight : detector->detect(input)) {
            const QString id = insight.id();
            // The first card with an id wins, so the order of listingDetectors() decides which
            // duplicate stays.
            if (ids.contains(id)) continue;
            ids.insert(id);
            out.append(insight);
        }
    // Lower severity values come first within a day. The id settles the remaining ties, so the
    // same findings come out in the same order whatever order the detectors ran in.
    std::stable_sort(out.begin(), out.end(), [](const Insight& a, const Insight& b) {
        if (a.day != b.day) return a.day > b.day;
        if (int(a.severity) != int(b.severity)) return int(a.severity) < int(b.severity);
        return a.id() < b.id();
    });
    return out;
}

QString ListingFindings::ignoreKey(const Insight& insight) {
    const auto kind = Insight::Kind::fromRawValue(insight.rawKind);
    // A raw kind this build does not recognise becomes "unknown|", so unrecognised kinds differ by
    // the rest of the key alone.
    const QString prefix = (kind ? kind->rawValue() : QStringLiteral("unknown")) + u'|';
    // Judgments take precedence: when there are some, conflicts and measurements do not enter the
    // key. Sorting makes the key independent of the order they are stored in.
    if (insight.listingJudgments && !insight.listingJudgments->isEmpty()) {
        QStringList keys;
        for (const auto& judgment : *insight.listingJudgments) keys.append(judgment.key);
        keys.sort();
        return prefix + keys.join(u';');
    }
    QStringList parts;
    const auto encoded = [](const QJsonObject& object) {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    for (const auto& conflict : insight.listingConflicts.value_or(QList<ListingCheck::Conflict>()))
        parts.append(encoded(conflict.toJson()));
    for (const auto& measurement : insight.listingMeasurements.value_or(QList<ListingCheck::Measurement>()))
        parts.append(encoded(measurement.toJson()));
    parts.sort();
    // The wording enters the key just here, when there is no structured finding. A card with
    // conflicts or measurements therefore keeps its key when its detail is reworded, while this
    // fallback changes with the text.
    if (parts.isEmpty()) parts = {insight.subject.value_or(QString()), insight.detail};
    const QByteArray digest = Digest::of(parts.join(u'\n').toUtf8());
    return prefix + QString::fromLatin1(digest.left(8).toHex());
}

// Works in two passes: the first lists all items with nothing marked as judged, the second passes
// the keys of the copies as if already judged, which leaves them out. If the primary locale is
// en-US and the French title is the same text as the English one, the French title's key is added
// and only the English title remains.
QList<ListingAICheck::Item> ListingFindings::reviewItems(const ListingSnapshot& snapshot) {
    const QList<ListingAICheck::Item> all = ListingAICheck::unjudgedItems(snapshot, {});
    std::set<QString> copies;
    for (const auto& item : all) {
        // Primary-locale items are skipped so that they cannot match themselves and be dropped.
        // Locale case is ignored, but the texts must match exactly.
        if (item.locale.compare(snapshot.primaryLocale, Qt::CaseInsensitive) == 0) continue;
        for (const auto& primary : all)
            if (primary.locale.compare(snapshot.primaryLocale, Qt::CaseInsensitive) == 0 &&
                primary.field == item.field && primary.text == item.text)
                copies.insert(ListingAICheck::key(item.field, item.locale, item.text));
    }
    return ListingAICheck::unjudgedItems(snapshot, copies);
}

}  // namespace orv
