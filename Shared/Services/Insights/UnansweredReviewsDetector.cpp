#include "Services/Insights/UnansweredReviewsDetector.h"

#include <algorithm>

namespace orv {

QList<CustomerReview> UnansweredReviewsDetector::unansweredLowStarReviews(const ReviewsSnapshot& snapshot,
                                                                          const QDateTime& now) {
    QList<CustomerReview> waiting;
    for (const CustomerReview& review : snapshot.reviews) {
        if (review.rating != 1 && review.rating != 2) continue;
        if (review.response) continue;
        const qint64 age = review.createdDate.secsTo(now);
        if (!review.createdDate.isValid() || age < 0 || age > lookBackSeconds) continue;
        waiting.append(review);
    }
    std::stable_sort(waiting.begin(), waiting.end(), [](const CustomerReview& a, const CustomerReview& b) {
        return a.createdDate > b.createdDate;
    });
    return waiting;
}

}  // namespace orv
