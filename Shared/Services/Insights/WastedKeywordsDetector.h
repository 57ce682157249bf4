#pragma once
// Listing check: keyword words that do not help search (platform and device names, "app",
// articles, conjunctions, prepositions, possessives), per locale of the live versions whose texts
// were read. One problem card for the app, with one conflict per locale and word; every review looks
// at every live version (the insights file decides what is new). The detail builder also rewrites a
// stored card whose conflicts narrowed. Stateless; any thread.
#include "Services/Insights/InsightDetector.h"

namespace orv {

class WastedKeywordsDetector : public InsightDetector {
public:
    struct LocaleFinding {
        QString locale;     // as first written by a version localisation that has it
        QStringList words;  // each once, in order of first occurrence, as first written
        bool operator==(const LocaleFinding&) const = default;
    };

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::wastedKeywords}; }

    // Locales compared without regard to case, across versions in platform order.
    static QList<LocaleFinding> findings(const ListingSnapshot& listing);
    // Empty for no findings.
    static QString detail(const QList<LocaleFinding>& findings);
    // Whether a normalised word is one that does not help search.
    static bool isWasted(const QString& normalizedWord);
};

}  // namespace orv
