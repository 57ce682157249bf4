/*
 * Builds the next reviews snapshot in stages: choose a full or incremental read, fetch, join with
 * stored older reviews, carry placements over, look up versions for the rest, save. The order
 * matters, because each stage works on the list the one before it left. The store is written once,
 * after all requests, so an error while fetching reviews leaves the old snapshot untouched. An
 * error while placing them is caught, and the fetched reviews are still saved.
 */
#include "Services/ASC/ReviewsService.h"

#include <QHash>
#include <algorithm>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/ReviewsError.h"
#include "Services/Storage/ReviewsStore.h"
#include "platform/AppLog.h"

namespace orv {

// An app without an isDemo value counts as a real one.
void ReviewsService::requireReadable(const TrackedApp& app, const DataStore& store) {
    if (app.isDemo.value_or(false)) throw ReviewsError::demoApp();
    if (!store.account(app.accountID)) throw ReviewsError::noAccount();
}

ReviewsService::Result ReviewsService::read(const TrackedApp& app, const QDateTime& at, double fullReadEvery,
                                            Source& source, const ReviewsStore& store) {
    const std::optional<ReviewsSnapshot> previous = store.snapshot(app.id);

    bool full = true;
    if (previous) {
        if (fullReadEvery == never)
            full = false;
        else if (!previous->fullReadAt)
            full = true;
        else {
            const double since = double(previous->fullReadAt->msecsTo(at)) / 1000.0;
            // With a period of 86400 seconds, a full read 3600 seconds ago gives an incremental
            // read and one 90000 seconds ago a full read. A negative age, as after the clock was
            // set back, also gives a full read instead of putting it off.
            full = !(since >= 0 && since < fullReadEvery);
        }
    }

    QSet<QString> known;
    if (previous)
        for (const CustomerReview& review : previous->reviews) known.insert(review.id);

    // An empty stop set makes the source read every page. The list is sorted here because the
    // cutoff below relies on the oldest fetched review being last.
    QList<CustomerReview> fetched = source.reviews(full ? QSet<QString>() : known);
    std::stable_sort(fetched.begin(), fetched.end(), [](const CustomerReview& a, const CustomerReview& b) {
        return a.createdDate > b.createdDate;
    });

    QSet<QString> newIDs;
    if (previous)
        for (const CustomerReview& review : fetched)
            if (!known.contains(review.id)) newIDs.insert(review.id);

    // After a full read the fetched list stands alone, so deleted reviews drop out. After an
    // incremental one, stored reviews at or before the oldest fetched date are appended. If the
    // fetch covers 10 to 8 May, a stored review of 9 May missing from it is dropped, while one of
    // 7 May is kept. The equal date is included because reviews sharing it may lie on the next,
    // unread page.
    QList<CustomerReview> merged = fetched;
    if (!full && previous && !fetched.isEmpty()) {
        const QDateTime cutoff = fetched.last().createdDate;
        QSet<QString> fetchedIDs;
        for (const CustomerReview& review : fetched) fetchedIDs.insert(review.id);
        for (const CustomerReview& review : previous->reviews)
            if (!fetchedIDs.contains(review.id) && review.createdDate <= cutoff) merged << review;
    }

    // Placements carry over from the previous copy of each review.
    if (previous) {
        QHash<QString, CustomerReview> before;
        for (const CustomerReview& review : previous->reviews)
            if (!before.contains(review.id)) before.insert(review.id, review);
        for (CustomerReview& review : merged) {
            const auto it = before.constFind(review.id);
            if (it == before.constEnd() || !it->versionID) continue;
            review.versionID = it->versionID;
            review.versionString = it->versionString;
            review.platform = it->platform;
        }
    }

    // Ids of reviews that are gone leave the unplaced set, so it does not grow with deleted
    // reviews.
    QSet<QString> mergedIDs;
    for (const CustomerReview& review : merged) mergedIDs.insert(review.id);
    std::set<QString> stillUnplaced;
    if (previous)
        for (const QString& id : previous->unplacedReviewIDs)
            if (mergedIDs.contains(id)) stillUnplaced.insert(id);

    // Reviews with a version become the stop set for the lookups, those known to be unclaimed are
    // skipped, and the remainder needs a lookup.
    QStringList toPlace;
    QSet<QString> placed;
    for (const CustomerReview& review : merged) {
        if (review.versionID)
            placed.insert(review.id);
        else if (!stillUnplaced.count(review.id))
            toPlace << review.id;
    }

    // Newly unclaimed ids are added only after the lookups have succeeded. After an error they are
    // in neither group, so the next read tries them again.
    std::set<QString> unplaced = stillUnplaced;
    if (!toPlace.isEmpty()) {
        try {
            QList<ListingVersion> versions = source.versions();
            std::stable_sort(versions.begin(), versions.end(),
                             [](const ListingVersion& a, const ListingVersion& b) {
                                 // A version without a creation date counts as the distant past.
                                 if (!a.createdDate || !b.createdDate)
                                     return a.createdDate.has_value() && !b.createdDate.has_value();
                                 return *a.createdDate > *b.createdDate;
                             });
            QSet<QString> remaining(toPlace.cbegin(), toPlace.cend());
            QHash<QString, ListingVersion> assignment;
            for (const ListingVersion& version : versions) {
                if (remaining.isEmpty()) break;
                // The first version to claim a review gets it, and the loop ends once nothing
                // remains, which saves requests for older versions.
                for (const QString& id : source.reviewIDs(version.id, placed))
                    if (remaining.remove(id)) assignment.insert(id, version);
            }
            // Assignments are applied after the last request, so an error halfway leaves no review
            // placed from a partial lookup.
            for (CustomerReview& review : merged) {
                const auto it = assignment.constFind(review.id);
                if (it == assignment.constEnd()) continue;
                review.versionID = it->id;
                review.versionString = it->versionString;
                review.platform = it->platform;
            }
            for (const QString& id : toPlace)
                if (!assignment.contains(id)) unplaced.insert(id);
        } catch (const Error& error) {
            ORV_LOG(QStringLiteral("Reviews: couldn\u2019t place %1 review(s) for %2: %3")
                        .arg(toPlace.size())
                        .arg(AppLog::reference(QStringLiteral("app"), app.id), error.description()));
        }
    }

    ReviewsSnapshot snapshot;
    snapshot.appID = app.id;
    snapshot.fetchedAt = at;
    snapshot.reviews = merged;
    snapshot.unplacedReviewIDs = unplaced;
    // An incremental read carries the earlier time over; setting it to now would keep postponing
    // the next full read.
    snapshot.fullReadAt =
        full ? std::optional<QDateTime>(at) : (previous ? previous->fullReadAt : std::nullopt);
    store.save(snapshot, app.id);

    Result result{snapshot, {}};
    // Taken from the merged list, not the fetched one, so that new reviews come with their
    // placement.
    for (const CustomerReview& review : merged)
        if (newIDs.contains(review.id)) result.newReviews << review;
    return result;
}

}  // namespace orv
