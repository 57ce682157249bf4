/*
 * Decides whether the launch check needs a fresh version list and a store lookup. make() first
 * tries to account for each platform in the listing, either through the launched platforms the
 * insights file knows or through a released update found in the version list. If that succeeds the
 * plan stays empty; otherwise the two flags are set independently of each other.
 */
#include "Services/Insights/LaunchCheckPlan.h"

#include <QSet>
#include <algorithm>

namespace orv {

namespace {

// Released after its first version: on sale (or replaced by a newer version) with a version number
// above 1.0.
bool isReleasedUpdate(const ListingVersion& version) {
    static const QSet<QString> states{QStringLiteral("READY_FOR_SALE"),
                                      QStringLiteral("READY_FOR_DISTRIBUTION"),
                                      QStringLiteral("REPLACED_WITH_NEW_VERSION")};
    if (!version.state || !states.contains(*version.state)) return false;
    if (!version.versionString || ListingVersion::isInitialVersionString(*version.versionString))
        return false;
    // A bare version holding just "1.0" serves as the other side of isNewer(), so the version
    // ordering stays in ListingVersion.
    ListingVersion first;
    first.versionString = QStringLiteral("1.0");
    return version.isNewer(first);
}

}  // namespace

LaunchCheckPlan LaunchCheckPlan::make(const std::optional<ListingSnapshot>& listing,
                                      const InsightsFile& insights, const QDateTime& now) {
    const std::optional<std::set<QString>> known = insights.launchedPlatforms(listing);
    if (listing) {
        QSet<QString> all;
        QSet<QString> released;
        for (const ListingVersion& version : listing->versions) {
            if (version.platform && !version.platform->isEmpty()) all.insert(*version.platform);
            if (version.platform && isReleasedUpdate(version)) released.insert(*version.platform);
        }
        const bool accountedFor = std::all_of(all.begin(), all.end(), [&](const QString& platform) {
            return (known && known->count(platform)) || released.contains(platform);
        });
        // The emptiness test is needed because all_of is true for an empty set: a listing that
        // names no platform would otherwise count as fully launched.
        if (!all.isEmpty() && accountedFor) return {};
    }
    LaunchCheckPlan plan;
    if (listing) {
        // Falls back to the time of the whole snapshot when the version list has no time of its
        // own. An age of 86399 seconds keeps the list, 86400 refreshes it.
        const QDateTime listed = listing->versionListFetchedAt.value_or(listing->fetchedAt);
        plan.refreshListing = listed.secsTo(now) >= refreshAfterSeconds;
    }
    // A known but empty set still asks for the lookup; what counts is that the set exists.
    plan.lookUpLaunch = known.has_value();
    return plan;
}

}  // namespace orv
