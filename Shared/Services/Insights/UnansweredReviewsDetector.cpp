/*
 * Judges whether reviews with a low rating still wait for an answer and words at most one card
 * about them. The path is a single line: evaluate checks the age of the last full read, has the
 * reviews filtered and sorted, applies a count-or-age threshold, and passes the list on for
 * wording. Its pair keeps two answers apart: true with an empty list means nothing needs telling,
 * while false means the snapshot could not be judged. The newest-first order of the waiting list
 * matters, because its two ends are read by position.
 */
#include "Services/Insights/UnansweredReviewsDetector.h"

#include <algorithm>

#include "platform/ValueFormatting.h"

namespace orv {

QList<CustomerReview> UnansweredReviewsDetector::unansweredLowStarReviews(const ReviewsSnapshot& snapshot,
                                                                          const QDateTime& now) {
    QList<CustomerReview> waiting;
    for (const CustomerReview& review : snapshot.reviews) {
        if (review.rating != 1 && review.rating != 2) continue;
        if (review.response) continue;
        const qint64 age = review.createdDate.secsTo(now);
        // QDateTime::secsTo gives 0 for an invalid date, which would pass both age tests, so
        // validity is tested as well. A creation date after `now` gives a negative age and is
        // dropped.
        if (!review.createdDate.isValid() || age < 0 || age > lookBackSeconds) continue;
        waiting.append(review);
    }
    // Stable, so reviews created at the same moment keep their snapshot order and the same
    // snapshot yields the same newest review.
    std::stable_sort(waiting.begin(), waiting.end(), [](const CustomerReview& a, const CustomerReview& b) {
        return a.createdDate > b.createdDate;
    });
    return waiting;
}

std::pair<bool, QList<Insight>> UnansweredReviewsDetector::evaluate(const InsightReviewInput& input) {
    if (!input.reviews || !input.reviews->fullReadAt) return {false, {}};
    const qint64 sinceRead = input.reviews->fullReadAt->secsTo(input.now);
    // A read exactly 86400 seconds old already counts as stale, and so does one stamped later than
    // `now`.
    if (sinceRead < 0 || sinceRead >= freshnessSeconds) return {false, {}};
    const QList<CustomerReview> waiting = unansweredLowStarReviews(*input.reviews, input.now);
    if (waiting.isEmpty()) return {true, {}};
    // Three waiting reviews make a card at any age. With two aged 1 and 2 days there is none; with
    // two aged 1 and 3 days the last one reaches 259200 seconds and there is. The empty case has
    // returned above, so first() and last() are valid here.
    if (waiting.size() > 2 || waiting.last().createdDate.secsTo(input.now) >= oldEnoughSeconds)
        return {true, {insight(waiting, waiting.first(), waiting.last(), input.now)}};
    return {true, {}};
}

Insight UnansweredReviewsDetector::insight(const QList<CustomerReview>& waiting, const CustomerReview& newest,
                                           const CustomerReview& oldest, const QDateTime& now) {
    const auto n = waiting.size();
    const auto ones =
        std::count_if(waiting.begin(), waiting.end(), [](const CustomerReview& r) { return r.rating == 1; });
    const QString stars = ones == n   ? QStringLiteral("1 star")
                          : ones == 0 ? QStringLiteral("2 stars")
                                      : QStringLiteral("1 or 2 stars");
    const bool one = n == 1;
    const QString oldestDay = shortDayLabel(InsightReviewInput::dayOf(oldest.createdDate));
    const QString days = QString::number(lookBackSeconds / 86400);
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::lowStarReviewsUnanswered).rawValue();
    card.severity = Insight::Severity::opportunity;
    // Day and subject follow the newest waiting review, so they change when a newer one arrives or
    // that one is answered.
    card.day = InsightReviewInput::dayOf(newest.createdDate);
    card.subject = newest.id;
    card.title = one ? QStringLiteral("A low-star review is waiting for a reply")
                     : QStringLiteral("%1 low-star reviews are waiting for a reply").arg(n);
    card.detail = (one ? QStringLiteral("A review with ") : QStringLiteral("%1 reviews with ").arg(n)) +
                  stars +
                  QStringLiteral(" from the last %1 days %2 no reply yet. ").arg(days, one ? "has" : "have") +
                  (one ? QStringLiteral("It arrived on ") : QStringLiteral("The oldest arrived on ")) +
                  oldestDay + QStringLiteral(".") +
                  QStringLiteral(
                      " Your reply shows under the review on the App Store, and a reviewer who hears back "
                      "may update their rating.");
    InsightPresentation presentation;
    presentation.summary =
        one ? QStringLiteral(
                  "A recent review with %1 has no reply yet. Answering it shows shoppers you\u2019re "
                  "listening.")
                  .arg(stars)
            : QStringLiteral(
                  "%1 recent reviews with %2 have no reply yet. Answering them shows shoppers you\u2019re "
                  "listening.")
                  .arg(QString::number(n), stars);
    card.presentation = std::move(presentation);
    card.createdAt = now;
    QStringList ids;
    for (const CustomerReview& review : waiting) ids.append(review.id);
    // Sorted by ID, so the stored list does not depend on the date order of `waiting`.
    std::sort(ids.begin(), ids.end());
    card.reviewIDs = ids;
    return card;
}

}  // namespace orv
