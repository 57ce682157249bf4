#pragma once
// Listing check: per live version whose texts were not examined before, the keyword words that the
// keyword field uses more than once, and those that the title or subtitle already holds. One problem
// card per version with findings, with one conflict per word and place. The review records the
// versions it examined (versionsToCheck) so each is examined once; the reviewer asks which listing
// reads a review needs (textFetchNeeds). The detail builder also rewrites a stored card whose
// conflicts narrowed. Stateless; any thread.
#include <utility>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class RepeatedListingKeywordsDetector : public InsightDetector {
public:
    struct LocaleFinding {
        QString locale;  // as the version's locale list spells it
        // Each list in the order the words first occur in the keyword field, each word once, as first
        // written there.
        QStringList repeatedKeywords;
        QStringList keywordsInTitle;
        QStringList keywordsInSubtitle;
        bool operator==(const LocaleFinding&) const = default;
    };

    // Version ids not examined yet.
    using Reviewed = QSet<QString>;

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::repeatedListingKeywords}; }

    // The newest live version of each platform not yet reviewed, newest first.
    static QList<ListingVersion> candidateVersions(const ListingSnapshot& listing, const Reviewed& reviewed);
    // The candidates whose texts were read.
    static QList<ListingVersion> versionsToCheck(const ListingSnapshot& listing, const Reviewed& reviewed);
    static QList<LocaleFinding> findings(const ListingSnapshot& listing, const ListingVersion& version);
    // Empty for no findings.
    static QString detail(const QList<LocaleFinding>& findings);
    // Whether the whole listing must be read again (none, or read 7 days ago or more), and the ids of
    // the candidate versions whose texts must be read.
    static std::pair<bool, QStringList> textFetchNeeds(const std::optional<ListingSnapshot>& listing,
                                                       const Reviewed& reviewed, const QDateTime& now);
    // The finding of one locale rebuilt from a card's conflicts (exactly that locale, letter case
    // included).
    static LocaleFinding repeatFinding(const QString& locale, const QList<ListingCheck::Conflict>& conflicts);
};

}  // namespace orv
