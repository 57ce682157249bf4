#pragma once
// The Reviews tab's sort orders and response and age filters, and the filter request an insight card
// makes when it opens the tab (Insight::reviewFilter). Plain values; any thread.
#include <QString>
#include <optional>
#include <set>

namespace orv {

enum class ReviewSort { mostRecent, mostFavorable, mostCritical };
enum class ReviewResponseFilter { all, responded, notResponded };
enum class ReviewDateFilter { all, last7Days, last30Days, last90Days };

// Seconds back from the clock that a date filter keeps; none for `all`.
std::optional<qint64> reviewDateWindow(ReviewDateFilter filter);

struct ReviewFilterRequest {
    std::set<int> ratings;
    ReviewResponseFilter response = ReviewResponseFilter::all;
    ReviewDateFilter date = ReviewDateFilter::all;
    // A release key: the version number for "IOS" (or no platform), else "<platform> <number>".
    std::optional<QString> version;
    bool operator==(const ReviewFilterRequest&) const = default;
};

}  // namespace orv
