#pragma once
// Refreshes one app's customer reviews snapshot, "reviews/<appID>.json", from App Store Connect and
// tells which reviews are new. Once a snapshot exists a read may be incremental (only the newest
// pages, up to the first known review, merged with the stored older reviews); full reads come at
// the caller's period and also catch deleted reviews and changed responses. Every review is placed
// on the version it was written for, with requests that stop at reviews already placed; reviews no
// version claims are remembered in `unplacedReviewIDs` and not looked up again. There are no new
// reviews on an app's first read.
//
// The data comes through a Source; the agent's source is the App Store Connect client of the app's
// account (its review listing reads), tests use a fake. Blocking: call from a worker thread; the
// snapshot is written atomically, so overlapping reads of one app leave the last complete one.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <limits>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Listing/ListingVersion.h"
#include "Model/Reviews/CustomerReview.h"
#include "Model/Reviews/ReviewsSnapshot.h"

namespace orv {

class DataStore;
class ReviewsStore;

class ReviewsService {
public:
    ReviewsService() = delete;

    class Source {
    public:
        virtual ~Source() = default;
        // Newest first, with their responses, page after page, stopping after the first page that
        // holds one of `stopAt` (an empty set reads every page).
        virtual QList<CustomerReview> reviews(const QSet<QString>& stopAt) = 0;
        virtual QList<ListingVersion> versions() = 0;
        // The ids of one version's reviews, newest first, stopping like reviews().
        virtual QStringList reviewIDs(const QString& versionID, const QSet<QString>& stopAt) = 0;
    };

    struct Result {
        ReviewsSnapshot snapshot;
        QList<CustomerReview> newReviews;
    };

    static constexpr double never = std::numeric_limits<double>::infinity();

    // Throws ReviewsError (demoApp, noAccount) when the app's reviews cannot be read from App Store
    // Connect; before any source is built.
    static void requireReadable(const TrackedApp& app, const DataStore& store);

    // `fullReadEvery` in seconds (never: incremental whenever a snapshot exists). Throws the
    // source's errors (the stored snapshot stays) and the store's write error. A failure to place
    // reviews is logged and leaves them for the next read.
    static Result read(const TrackedApp& app, const QDateTime& at, double fullReadEvery, Source& source,
                       const ReviewsStore& store);
};

}  // namespace orv
