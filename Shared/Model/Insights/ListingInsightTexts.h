#pragma once
// Rewrites a listing insight for a narrower set of findings. When the insights file keeps only part
// of what a listing insight reported (some conflicts were already told, some measurements no longer
// show the problem, some texts were judged before), the card must describe only what remains, in
// the words the listing checks used when they raised it.
//
// Each rebuild returns a copy of the insight with the given list in place of its own and its texts
// rewritten for it; every other field is kept. This base keeps the texts as they are: the listing
// checks own the wording and supply it through a subclass (standard()). Implementations are pure
// and safe on any thread.
#include <QList>

#include "Model/Insights/Insight.h"

namespace orv {

class ListingInsightTexts {
public:
    virtual ~ListingInsightTexts() = default;

    // listingConflicts replaced; title, detail (and a subtitle-repeats-title subject) for them.
    virtual Insight rebuilt(const Insight& insight, const QList<ListingCheck::Conflict>& conflicts) const;
    // listingMeasurements replaced; detail for them.
    virtual Insight rebuilt(const Insight& insight,
                            const QList<ListingCheck::Measurement>& measurements) const;
    // listingJudgments replaced; title and detail for them.
    virtual Insight rebuilt(const Insight& insight, const QList<ListingAICheck::Finding>& findings) const;

    // The wording the programs use.
    static const ListingInsightTexts& standard();
};

}  // namespace orv
