#pragma once
// The wording of a stored listing card once the insights file keeps only part of what it reported:
// rebuilt by the same detail (and subject) builders the listing checks wrote it with, so the card
// describes only the listings, words or texts that remain. The agent's writers of insights hand it
// to the insights-file merge (InsightsFile::MergeInputs::listingTexts).
//
// Stateless; any thread.
#include "Model/Insights/ListingInsightTexts.h"

namespace orv {

class ListingInsightRefresh : public ListingInsightTexts {
public:
    // The card with these measurements and its detail for them; a kind without measurements of its
    // own keeps its detail.
    static Insight withListingMeasurements(const Insight& insight,
                                           const QList<ListingCheck::Measurement>& measurements);
    // The card with these conflicts and its detail (and, for a subtitle-repeats-title card, its
    // subject) for them; a kind without conflicts of its own keeps its texts.
    static Insight withListingConflicts(const Insight& insight,
                                        const QList<ListingCheck::Conflict>& conflicts);

    Insight rebuilt(const Insight& insight, const QList<ListingCheck::Conflict>& conflicts) const override;
    Insight rebuilt(const Insight& insight,
                    const QList<ListingCheck::Measurement>& measurements) const override;
    Insight rebuilt(const Insight& insight, const QList<ListingAICheck::Finding>& findings) const override;

    static const ListingInsightRefresh& wording();
};

}  // namespace orv
