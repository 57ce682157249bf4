#pragma once
// The unanswered-reviews check's list of waiting reviews: the 1- and 2-star reviews of the last 30
// days that have no developer response. The insight reviewer reads it before a full review, to
// decide whether the app's reviews must be read again first.
//
// Pure; any thread.
#include <QDateTime>
#include <QList>

#include "Model/Reviews/ReviewsSnapshot.h"

namespace orv {

class UnansweredReviewsDetector {
public:
    // A review waits from its creation for this many seconds (both ends included).
    static constexpr qint64 lookBackSeconds = 30 * 86400;

    // Rated 1 or 2, without a response in any state, created from 30 days before `now` through `now`;
    // newest first.
    static QList<CustomerReview> unansweredLowStarReviews(const ReviewsSnapshot& snapshot,
                                                          const QDateTime& now);
};

}  // namespace orv
