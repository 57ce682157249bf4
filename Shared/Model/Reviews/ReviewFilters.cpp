#include "Model/Reviews/ReviewFilters.h"

#include "Model/Insights/Insight.h"

namespace orv {

std::optional<qint64> reviewDateWindow(ReviewDateFilter filter) {
    switch (filter) {
        case ReviewDateFilter::all:
            return std::nullopt;
        case ReviewDateFilter::last7Days:
            return 7 * 86400;
        case ReviewDateFilter::last30Days:
            return 30 * 86400;
        case ReviewDateFilter::last90Days:
            return 90 * 86400;
    }
    return std::nullopt;
}

std::optional<ReviewFilterRequest> Insight::reviewFilter() const {
    switch (kind()) {
        case Kind::lowStarReviewsUnanswered:
            return ReviewFilterRequest{
                {1, 2}, ReviewResponseFilter::notResponded, ReviewDateFilter::last30Days, std::nullopt};
        case Kind::ratingsDroppedAfterVersion:
        case Kind::lowStarReviewWave:
            return ReviewFilterRequest{{1, 2}, ReviewResponseFilter::all, ReviewDateFilter::all, subject};
        default:
            return std::nullopt;
    }
}

}  // namespace orv
