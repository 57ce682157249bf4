#pragma once
// "3 low-star reviews are waiting for a reply": the 1- and 2-star reviews of the last 30 days without
// a developer response, told as one card when more than two wait or the oldest has waited three days,
// and only when the app's reviews were read in full less than a day ago. The waiting list is also what
// the insight reviewer reads before a full review, to decide whether the reviews must be read again.
// Review IDs only, never review text. Stateless; any thread.
#include <QDateTime>
#include <QList>
#include <utility>

#include "Model/Reviews/ReviewsSnapshot.h"
#include "Services/Insights/InsightDetector.h"

namespace orv {

class UnansweredReviewsDetector : public InsightDetector {
public:
    // A review waits from its creation for this many seconds (both ends included).
    static constexpr qint64 lookBackSeconds = 30 * 86400;
    // A full read younger than this is trusted.
    static constexpr qint64 freshnessSeconds = 86400;
    // One or two waiting reviews make a card once the oldest has waited this long.
    static constexpr qint64 oldEnoughSeconds = 3 * 86400;

    QList<Insight> detect(const InsightReviewInput& input) const override { return evaluate(input).second; }
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::lowStarReviewsUnanswered}; }
    std::optional<bool> readsReviewsRecently(const InsightReviewInput& input) const override {
        return evaluate(input).first;
    }

    // Rated 1 or 2, without a response in any state, created from 30 days before `now` through `now`;
    // newest first.
    static QList<CustomerReview> unansweredLowStarReviews(const ReviewsSnapshot& snapshot,
                                                          const QDateTime& now);
    // Whether the snapshot was trusted, and the card (none or one).
    static std::pair<bool, QList<Insight>> evaluate(const InsightReviewInput& input);
    static Insight insight(const QList<CustomerReview>& waiting, const CustomerReview& newest,
                           const CustomerReview& oldest, const QDateTime& now);
};

}  // namespace orv
