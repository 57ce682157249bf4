/*
 * Gives back an insight with one of its three finding lists swapped, chosen by the list type
 * passed in. Each overload works on its own copy, so the caller's insight stays as it was.
 */
#include "Model/Insights/ListingInsightTexts.h"

namespace orv {

Insight ListingInsightTexts::rebuilt(const Insight& insight,
                                     const QList<ListingCheck::Conflict>& conflicts) const {
    Insight copy = insight;
    copy.listingConflicts = conflicts;
    return copy;
}

Insight ListingInsightTexts::rebuilt(const Insight& insight,
                                     const QList<ListingCheck::Measurement>& measurements) const {
    Insight copy = insight;
    copy.listingMeasurements = measurements;
    return copy;
}

Insight ListingInsightTexts::rebuilt(const Insight& insight,
                                     const QList<ListingAICheck::Finding>& findings) const {
    Insight copy = insight;
    copy.listingJudgments = findings;
    return copy;
}

const ListingInsightTexts& ListingInsightTexts::standard() {
    // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
    // callers may hold the reference.
    static const ListingInsightTexts texts;
    return texts;
}

}  // namespace orv
