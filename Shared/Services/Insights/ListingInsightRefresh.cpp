/*
 * Rewrites a stored card's text to fit a reduced set of conflicts, measurements or wording
 * findings. The card's kind selects the detector whose builder is used, after the flat conflict
 * list has been regrouped into the shape that builder takes. The static functions do the work on a
 * copy of the card; the rebuilt() overrides forward to them or to ListingAICheck, and wording()
 * supplies one shared instance for callers that need the interface.
 */
#include "Services/Insights/ListingInsightRefresh.h"

#include "Services/Insights/DescriptionLengthDetector.h"
#include "Services/Insights/FieldLengthDetector.h"
#include "Services/Insights/KeywordSpacingDetector.h"
#include "Services/Insights/RepeatedListingKeywordsDetector.h"
#include "Services/Insights/SubtitleRepeatsTitleDetector.h"
#include "Services/Insights/UntranslatedTextDetector.h"
#include "Services/Insights/WastedKeywordsDetector.h"

namespace orv {

namespace {

using Kind = Insight::Kind;

// The distinct locales of the conflicts in order of first appearance (exact text).
QStringList conflictLocales(const QList<ListingCheck::Conflict>& conflicts) {
    // For conflicts in fr, de and fr again this gives fr, de. The first-seen order becomes the
    // order of the findings in the rebuilt text.
    QStringList locales;
    for (const auto& conflict : conflicts)
        if (!locales.contains(conflict.locale)) locales.append(conflict.locale);
    return locales;
}

// Keeps the order of the conflicts and does not remove repeated words. With "photo" in fr, "foto"
// in de and "image" in fr, the fr words are "photo", "image".
QStringList wordsOf(const QString& locale, const QList<ListingCheck::Conflict>& conflicts) {
    QStringList words;
    for (const auto& conflict : conflicts)
        if (conflict.locale == locale) words.append(conflict.word);
    return words;
}

}  // namespace

// The new measurements are stored whatever the kind is; the switch decides just whether the detail
// follows. A new kind that carries measurements needs a case here, or its text will go on
// describing the old list.
Insight ListingInsightRefresh::withListingMeasurements(const Insight& insight,
                                                       const QList<ListingCheck::Measurement>& measurements) {
    Insight card = insight;
    card.listingMeasurements = measurements;
    switch (insight.kind()) {
        case Kind::keywordFieldHasRoom:
        case Kind::keywordsMissing:
        case Kind::subtitleHasRoom:
        case Kind::subtitleMissing:
            // One builder words all four length kinds, so it has to be told which kind the card
            // is.
            card.detail = FieldLengthDetector::detail(insight.kind(), measurements);
            break;
        case Kind::keywordSpaces:
            card.detail = KeywordSpacingDetector::detail(measurements);
            break;
        case Kind::descriptionShort:
            card.detail = DescriptionLengthDetector::detail(measurements);
            break;
        default:
            break;
    }
    return card;
}

// Conflicts are stored flat, one word per entry, while most builders below take one finding per
// locale. The locales are therefore gathered first and the words collected again for each of them.
Insight ListingInsightRefresh::withListingConflicts(const Insight& insight,
                                                    const QList<ListingCheck::Conflict>& conflicts) {
    Insight card = insight;
    card.listingConflicts = conflicts;
    const QStringList locales = conflictLocales(conflicts);
    switch (insight.kind()) {
        case Kind::repeatedListingKeywords: {
            QList<RepeatedListingKeywordsDetector::LocaleFinding> findings;
            for (const QString& locale : locales)
                findings.append(RepeatedListingKeywordsDetector::repeatFinding(locale, conflicts));
            card.detail = RepeatedListingKeywordsDetector::detail(findings);
            break;
        }
        // This kind also derives its subject from the findings, so both must be rebuilt together
        // or the subject could name something the detail no longer mentions.
        case Kind::subtitleRepeatsTitle: {
            QList<SubtitleRepeatsTitleDetector::LocaleFinding> findings;
            for (const QString& locale : locales) findings.append({locale, wordsOf(locale, conflicts)});
            card.detail = SubtitleRepeatsTitleDetector::detail(findings);
            card.subject = SubtitleRepeatsTitleDetector::subject(findings);
            break;
        }
        case Kind::wastedKeywords: {
            QList<WastedKeywordsDetector::LocaleFinding> findings;
            for (const QString& locale : locales) findings.append({locale, wordsOf(locale, conflicts)});
            card.detail = WastedKeywordsDetector::detail(findings);
            break;
        }
        // These kinds are not grouped: each conflict is a finding of its own, with word as the
        // listing's text and source as the text it is compared with. A missing source is passed on
        // as an empty string.
        case Kind::titleUntranslated:
        case Kind::subtitleUntranslated: {
            QList<UntranslatedTextDetector::LocaleFinding> findings;
            for (const auto& conflict : conflicts)
                findings.append({conflict.locale, conflict.word, conflict.source.value_or(QString())});
            card.detail =
                UntranslatedTextDetector::detail(findings, insight.kind() == Kind::titleUntranslated
                                                               ? UntranslatedTextDetector::Field::title
                                                               : UntranslatedTextDetector::Field::subtitle);
            break;
        }
        default:
            break;
    }
    return card;
}

Insight ListingInsightRefresh::rebuilt(const Insight& insight,
                                       const QList<ListingCheck::Conflict>& conflicts) const {
    return withListingConflicts(insight, conflicts);
}

Insight ListingInsightRefresh::rebuilt(const Insight& insight,
                                       const QList<ListingCheck::Measurement>& measurements) const {
    return withListingMeasurements(insight, measurements);
}

// Wording findings have their own updater beside the AI check, so no switch over kinds is needed
// here.
Insight ListingInsightRefresh::rebuilt(const Insight& insight,
                                       const QList<ListingAICheck::Finding>& findings) const {
    return ListingAICheck::updating(insight, findings);
}

// The object has no data members of its own, so one instance can serve all callers. It is created
// on the first call, which C++ guarantees to happen once even with several threads, and the
// reference stays valid until the program exits.
const ListingInsightRefresh& ListingInsightRefresh::wording() {
    static const ListingInsightRefresh refresh;
    return refresh;
}

}  // namespace orv
