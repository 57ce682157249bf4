#include "Model/Reviews/ReviewsSnapshot.h"

#include "platform/CanonicalText.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {
constexpr auto kDates = json::DateForm::iso8601;
}

bool ReviewsSnapshot::operator==(const ReviewsSnapshot& o) const {
    return canonicalText::equal(appID, o.appID) && fetchedAt == o.fetchedAt && reviews == o.reviews &&
           canonicalText::equal(unplacedReviewIDs, o.unplacedReviewIDs) && fullReadAt == o.fullReadAt;
}

ReviewsSnapshot ReviewsSnapshot::fromJson(const json::Object& o) {
    ReviewsSnapshot s;
    s.appID = o.get<QString>(QStringLiteral("appID"));
    s.fetchedAt = o.getDate(QStringLiteral("fetchedAt"), kDates);
    s.reviews = o.get<QList<CustomerReview>>(QStringLiteral("reviews"));
    s.unplacedReviewIDs = o.get<std::set<QString>>(QStringLiteral("unplacedReviewIDs"));
    s.fullReadAt = o.getOptionalDate(QStringLiteral("fullReadAt"), kDates);
    return s;
}

QJsonObject ReviewsSnapshot::toJson() const {
    json::ObjectBuilder b;
    b.set(QStringLiteral("appID"), appID)
        .setDate(QStringLiteral("fetchedAt"), fetchedAt, kDates)
        .set(QStringLiteral("reviews"), reviews)
        .set(QStringLiteral("unplacedReviewIDs"), unplacedReviewIDs)
        .setDate(QStringLiteral("fullReadAt"), fullReadAt, kDates);
    return b;
}

}  // namespace orv
