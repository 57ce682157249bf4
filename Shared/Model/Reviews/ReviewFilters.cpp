/*
 * Turns an age filter into seconds, for example 7 * 86400 = 604800 for seven days, with an empty
 * result meaning no age limit.
 */
#include "Model/Reviews/ReviewFilters.h"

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

}  // namespace orv
