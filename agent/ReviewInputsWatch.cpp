/*
 * Answers whether an app's stored listing or reviews changed with a cheap look at the files'
 * identities first and a SHA-1 over their content second. note() keeps both under the app's ID in
 * m_seen. changedSinceNoted() compares against that entry without updating it, so a file rewritten
 * with the same content is decoded again at each question until note() runs.
 */
#include "agent/ReviewInputsWatch.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTimeZone>

#include "Services/Storage/DataPathError.h"
#include "Services/Storage/ListingStore.h"
#include "Services/Storage/ReviewsStore.h"

namespace orv {

ReviewInputsWatch::Files ReviewInputsWatch::files(const QString& appID) const {
    const auto identity = [&](const QString& folder) -> std::optional<CompactCopy::Identity> {
        try {
            return CompactCopy::Identity::ofFile(
                m_paths.appFile(folder, appID, QStringLiteral(".json")).path());
        } catch (const DataPathError&) {
            return std::nullopt;
        }
    };
    return {identity(QStringLiteral("listing")), identity(QStringLiteral("reviews"))};
}

QByteArray ReviewInputsWatch::digest(const QString& appID) const {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto add = [&](const std::optional<QJsonObject>& object) {
        // Compact JSON of an object starts with a brace, so the dash for an absent file matches no
        // content. The zero byte ends each part: with both files absent the hash covers dash,
        // zero, dash, zero.
        hash.addData(object ? QJsonDocument(*object).toJson(QJsonDocument::Compact) : QByteArray("-"));
        hash.addData(QByteArray(1, '\0'));
    };
    // An unreadable file reads as absent: a review would find it so too. Times of reading become one
    // fixed instant (the files' encoders want a date).
    const QDateTime never = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    std::optional<ListingSnapshot> listing = ListingStore(m_paths).snapshot(appID);
    if (listing) {
        listing->fetchedAt = never;
        listing->versionListFetchedAt.reset();
        for (ListingVersionText& text : listing->texts) text.fetchedAt = never;
    }
    add(listing ? std::optional<QJsonObject>(listing->toJson()) : std::nullopt);
    std::optional<ReviewsSnapshot> reviews = ReviewsStore(m_paths).snapshot(appID);
    if (reviews) {
        reviews->fetchedAt = never;
        reviews->fullReadAt.reset();
    }
    add(reviews ? std::optional<QJsonObject>(reviews->toJson()) : std::nullopt);
    return hash.result();
}

bool ReviewInputsWatch::changedSinceNoted(const QString& appID) const {
    const auto seen = m_seen.constFind(appID);
    if (seen == m_seen.constEnd()) return false;
    if (files(appID) == seen->files) return false;
    return digest(appID) != seen->digest;
}

void ReviewInputsWatch::note(const QString& appID) {
    // Identities are taken before the content is read. A file written in between leaves the old
    // identity beside the new digest, so the next question still compares content; the other order
    // could hide that write.
    Files now = files(appID);
    // Files not written since the last note hold what it read: nothing to decode again.
    const auto seen = m_seen.find(appID);
    if (seen != m_seen.end() && seen->files == now) return;
    m_seen.insert(appID, Seen{std::move(now), digest(appID)});
}

}  // namespace orv
