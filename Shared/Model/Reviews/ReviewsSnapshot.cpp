/*
 * Compares review snapshots and converts them to and from JSON through one codec, leaving the
 * comparison of the individual reviews to CustomerReview.
 */
#include "Model/Reviews/ReviewsSnapshot.h"

#include "platform/CanonicalText.h"
#include "platform/JsonRecord.h"

namespace orv {

namespace {
constexpr auto kDates = json::DateForm::iso8601;
}

bool ReviewsSnapshot::operator==(const ReviewsSnapshot& o) const {
    // The read times count too: two snapshots with identical reviews but different fetchedAt
    // values are unequal. The review lists must match position by position, so a mere reordering
    // also makes them differ.
    return canonicalText::equal(appID, o.appID) && fetchedAt == o.fetchedAt && reviews == o.reviews &&
           canonicalText::equal(unplacedReviewIDs, o.unplacedReviewIDs) && fullReadAt == o.fullReadAt;
}

namespace {

constexpr json::RecordCodec reviewsSnapshotCodec{
    json::field("appID", &ReviewsSnapshot::appID),
    json::dateField("fetchedAt", &ReviewsSnapshot::fetchedAt, kDates),
    json::field("reviews", &ReviewsSnapshot::reviews),
    json::field("unplacedReviewIDs", &ReviewsSnapshot::unplacedReviewIDs),
    json::dateField("fullReadAt", &ReviewsSnapshot::fullReadAt, kDates)};

}  // namespace

ReviewsSnapshot ReviewsSnapshot::fromJson(const json::Object& object) {
    return reviewsSnapshotCodec.decode(object);
}

QJsonObject ReviewsSnapshot::toJson() const {
    return reviewsSnapshotCodec.encode(*this);
}

}  // namespace orv
