#pragma once
// Listing check: localisations whose subtitle repeats a meaningful word of the title (three or more
// letters, not a common English word). One problem card lists them, with one conflict per repeated
// word. A localisation is looked at only when its title or subtitle words changed since the last
// review: the review records a fingerprint of each localisation's words (reviewedTexts), which comes
// back as the input's reviewedAppInfoTexts. The detail and subject builders also rewrite a stored
// card whose conflicts narrowed. Stateless; any thread.
#include "Services/Insights/InsightDetector.h"

namespace orv {

class SubtitleRepeatsTitleDetector : public InsightDetector {
public:
    struct LocaleFinding {
        QString locale;     // as stored
        QStringList words;  // as the title writes them, in title order, each once
        bool operator==(const LocaleFinding&) const = default;
    };

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::subtitleRepeatsTitle}; }

    // The localisations of the app information with repeated words, in their order, leaving out
    // those whose fingerprint equals the one recorded under their lower-cased locale.
    static QList<LocaleFinding> findings(const ListingSnapshot& listing,
                                         const QMap<QString, QString>& reviewed);
    // Lower-cased locale -> fingerprint, for every localisation of the app information.
    static QMap<QString, QString> reviewedTexts(const ListingSnapshot& listing);
    // The normalised words of the title joined by spaces, "|", the same for the subtitle.
    static QString textFingerprint(const ListingLocalization& localization);
    static Insight insight(const QList<LocaleFinding>& findings, const InsightReviewInput& input);
    static QString detail(const QList<LocaleFinding>& findings);
    // The normalised words of every finding, each once, sorted, joined by ",".
    static QString subject(const QList<LocaleFinding>& findings);
    // Common English words that never count as repeated.
    static bool isStopWord(const QString& foldedWord);
};

}  // namespace orv
