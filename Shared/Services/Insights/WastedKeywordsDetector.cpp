/*
 * Collects keywords that add nothing to search from the live versions of a listing and reports
 * them on one problem card. findings walks the versions and their localisations, gathers words per
 * locale, and filters them through isWasted; detect then turns the result into detail text and
 * conflicts. Comparison uses normalised words and lower-cased locales, while the output keeps the
 * spelling met first. The order of groups and words follows the walk, so the same listing gives
 * the same card.
 */
#include "Services/Insights/WastedKeywordsDetector.h"

#include <QSet>

namespace orv {

// The argument must already have gone through ListingCheck::normalizedWord, because the entries it
// is compared with have.
bool WastedKeywordsDetector::isWasted(const QString& normalizedWord) {
    // Built on the first call and shared afterwards; C++ makes this initialisation safe across
    // threads, and the set is only read from then on.
    static const QSet<QString> wasted = [] {
        QSet<QString> set;
        for (const char* word :
             {"app",  "iphone",   "ipad", "ipod", "ios",  "ipados", "mac",  "macos", "macbook", "watchos",
              "tvos", "visionos", "a",    "an",   "the",  "and",    "or",   "for",   "of",      "to",
              "in",   "on",       "at",   "by",   "with", "from",   "your", "you",   "my",      "our"})
            set.insert(ListingCheck::normalizedWord(QString::fromLatin1(word)));
        return set;
    }();
    return wasted.contains(normalizedWord);
}

QList<WastedKeywordsDetector::LocaleFinding> WastedKeywordsDetector::findings(
    const ListingSnapshot& listing) {
    struct Group {
        LocaleFinding finding;
        QSet<QString> recorded;  // normalised
    };
    // The list keeps locales in order of first appearance, which a QHash would not; the hash only
    // finds a group's position.
    QList<Group> groups;
    QHash<QString, qsizetype> groupIndex;  // lower-cased locale -> index
    for (const auto& [version, text] : ListingCheck::liveVersionTexts(listing)) {
        for (const ListingLocalization& localization :
             ListingCheck::orderedLocalizations(text.localizations, listing, version.id)) {
            // “de-DE” and “de-de” share one group, shown under whichever spelling came first.
            const QString groupKey = localization.locale.toLower();
            if (!groupIndex.contains(groupKey)) {
                groupIndex.insert(groupKey, groups.size());
                groups.append(Group{LocaleFinding{localization.locale, {}}, {}});
            }
            // Looked up only after the append above, since growing the list can move its elements
            // and leave an earlier reference dangling.
            Group& group = groups[groupIndex.value(groupKey)];
            for (const QString& word : ListingCheck::words(localization.keywords)) {
                const QString normalized = ListingCheck::normalizedWord(word);
                // `recorded` lives as long as the group, so a word used by two versions in the
                // same locale is reported once.
                if (!isWasted(normalized) || group.recorded.contains(normalized)) continue;
                group.recorded.insert(normalized);
                group.finding.words.append(word);
            }
        }
    }
    QList<LocaleFinding> found;
    // A group is made for every locale visited, so those without a wasted word are dropped here.
    for (const Group& group : groups)
        if (!group.finding.words.isEmpty()) found.append(group.finding);
    return found;
}

QList<Insight> WastedKeywordsDetector::detect(const InsightReviewInput& input) const {
    if (!input.listing) return {};
    const QList<LocaleFinding> found = findings(*input.listing);
    if (found.isEmpty()) return {};
    Insight card;
    card.rawKind = QStringLiteral("wastedKeywords");
    card.severity = Insight::Severity::problem;
    card.day = input.today;
    card.title = QStringLiteral("Your keywords include words that don’t help");
    card.detail = detail(found);
    card.createdAt = input.now;
    QList<ListingCheck::Conflict> conflicts;
    // One conflict per word: a locale with three words and another with one give four conflicts.
    // The last member stays empty because no other localisation is involved.
    for (const LocaleFinding& finding : found)
        for (const QString& word : finding.words)
            conflicts.append(ListingCheck::Conflict{
                finding.locale, word, ListingCheck::Conflict::Fields::wastedKeyword, std::nullopt});
    card.listingConflicts = conflicts;
    return {card};
}

QString WastedKeywordsDetector::detail(const QList<LocaleFinding>& findings) {
    if (findings.isEmpty()) return QString();
    if (findings.size() == 1) {
        const LocaleFinding& finding = findings.first();
        return QStringLiteral("The ") + ListingCheck::languageName(finding.locale) +
               QStringLiteral(" keyword field includes ") + ListingCheck::quotedList(finding.words, 4) +
               (finding.words.size() == 1
                    ? QStringLiteral(". It takes up room that a word describing the app could use.")
                    : QStringLiteral(". They take up room that words describing the app could use."));
    }
    QStringList lines;
    for (qsizetype i = 0; i < findings.size() && i < 5; ++i)
        lines.append(QStringLiteral("- ") + ListingCheck::languageName(findings[i].locale) +
                     QStringLiteral(": ") + ListingCheck::quotedList(findings[i].words, 4) + u'.');
    if (findings.size() > 5) {
        // Only five locales get a line, so eight findings end in “3 more languages.”
        const qsizetype more = findings.size() - 5;
        lines.append(QStringLiteral("- ") + QString::number(more) +
                     (more == 1 ? QStringLiteral(" more language.") : QStringLiteral(" more languages.")));
    }
    return lines.join(u'\n') +
           QStringLiteral("\n\nThese take up room that words describing the app could use.");
}

}  // namespace orv
