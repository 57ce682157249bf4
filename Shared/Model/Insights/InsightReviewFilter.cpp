/*
 * Maps an insight's kind to the review list request that shows the reviews behind it, or to
 * nothing for other kinds.
 */
#include "Model/Insights/Insight.h"
#include "Model/Reviews/ReviewFilters.h"

namespace orv {

std::optional<ReviewFilterRequest> Insight::reviewFilter() const {
    switch (kind()) {
        case Kind::lowStarReviewsUnanswered:
            return ReviewFilterRequest{
                {1, 2}, ReviewResponseFilter::notResponded, ReviewDateFilter::last30Days, std::nullopt};
        case Kind::ratingsDroppedAfterVersion:
        case Kind::lowStarReviewWave:
            // Narrowed by the card's own subject rather than by date.
            return ReviewFilterRequest{{1, 2}, ReviewResponseFilter::all, ReviewDateFilter::all, subject};
        default:
            return std::nullopt;
    }
}

}  // namespace orv
