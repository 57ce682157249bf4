/*
 * Compares the words of each locale's keyword field with one another and with the same locale's
 * title and subtitle, and builds cards from the matches. In detect, versionsToCheck picks the
 * versions, findings compares their texts, and detail writes the message from the result. The same
 * findings are also stored on the card as conflicts, from which repeatFinding can rebuild a
 * finding for detail to word again. versionsToCheck and textFetchNeeds split the result of
 * candidateVersions between them: versions whose texts are present can be checked, the others are
 * reported as still to be read.
 */
#include "Services/Insights/RepeatedListingKeywordsDetector.h"

#include <QHash>

#include "Catalog/AppStorePlatform.h"

namespace orv {

namespace {

using KeywordConflict = ListingCheck::Conflict;

// Where a group of repeated words sits, for the detail text.
enum class KeywordPlace { keywordField, title, subtitle, titleAndSubtitle };

// Words that share one place, so that one phrase can cover them all. keywordPlaceGroups never
// makes a group without words.
struct KeywordPlaceGroup {
    QStringList words;
    KeywordPlace place;
};

// Sorts a finding's words into groups: first those repeated in the keyword field, then those in
// both title and subtitle, in the title alone, in the subtitle alone. With photo repeated, photo
// and edit in the title, and edit and fast in the subtitle, the groups are photo, edit, photo,
// fast: the last three exclude one another, but a repeated word can return in one of them.
QList<KeywordPlaceGroup> keywordPlaceGroups(const RepeatedListingKeywordsDetector::LocaleFinding& finding) {
    QList<KeywordPlaceGroup> groups;
    if (!finding.repeatedKeywords.isEmpty())
        groups.append({finding.repeatedKeywords, KeywordPlace::keywordField});
    QStringList both;
    QStringList titleOnly;
    // An exact string comparison is enough here, because findings puts the same written form of a
    // word into both lists.
    for (const QString& word : finding.keywordsInTitle)
        (finding.keywordsInSubtitle.contains(word) ? both : titleOnly).append(word);
    QStringList subtitleOnly;
    for (const QString& word : finding.keywordsInSubtitle)
        if (!finding.keywordsInTitle.contains(word)) subtitleOnly.append(word);
    if (!both.isEmpty()) groups.append({both, KeywordPlace::titleAndSubtitle});
    if (!titleOnly.isEmpty()) groups.append({titleOnly, KeywordPlace::title});
    if (!subtitleOnly.isEmpty()) groups.append({subtitleOnly, KeywordPlace::subtitle});
    return groups;
}

QString describePlaceGroup(const KeywordPlaceGroup& group) {
    QString place;
    switch (group.place) {
        case KeywordPlace::keywordField:
            place = QStringLiteral("used more than once");
            break;
        case KeywordPlace::title:
            place = QStringLiteral("already in the title");
            break;
        case KeywordPlace::subtitle:
            place = QStringLiteral("already in the subtitle");
            break;
        case KeywordPlace::titleAndSubtitle:
            place = QStringLiteral("already in the title and subtitle");
            break;
    }
    // The verb follows the full number of words in the group: one gives "is used more than once",
    // two give "are used more than once".
    return ListingCheck::quotedList(group.words, 4) +
           (group.words.size() == 1 ? QStringLiteral(" is ") : QStringLiteral(" are ")) + place;
}

}  // namespace

QList<ListingVersion> RepeatedListingKeywordsDetector::candidateVersions(const ListingSnapshot& listing,
                                                                         const Reviewed& reviewed) {
    // The newest versions are chosen before the reviewed ones are dropped, so an older version
    // never moves up in place of a newest one that was already reviewed.
    const QSet<QString> live = ListingVersion::newestByPlatform(listing.versions);
    QList<ListingVersion> kept;
    for (const ListingVersion& version : listing.versions)
        if (live.contains(version.id) && !reviewed.contains(version.id)) kept.append(version);
    return ListingVersion::sortedNewestFirst(kept);
}

QList<ListingVersion> RepeatedListingKeywordsDetector::versionsToCheck(const ListingSnapshot& listing,
                                                                       const Reviewed& reviewed) {
    QList<ListingVersion> versions;
    // A version without texts is left out, not treated as free of repeats; textFetchNeeds lists
    // its id instead.
    for (const ListingVersion& version : candidateVersions(listing, reviewed))
        if (listing.texts.contains(version.id)) versions.append(version);
    return versions;
}

std::pair<bool, QStringList> RepeatedListingKeywordsDetector::textFetchNeeds(
    const std::optional<ListingSnapshot>& listing, const Reviewed& reviewed, const QDateTime& now) {
    // Without a listing no version is known yet, so there are no ids to name, only the request to
    // read it whole.
    if (!listing) return {true, {}};
    // 604800 seconds are 7 days, and exactly 7 days already counts. The missing ids below are
    // collected whatever the answer.
    const bool readAgain = listing->fetchedAt.secsTo(now) >= 604800;
    QStringList missing;
    for (const ListingVersion& version : candidateVersions(*listing, reviewed))
        if (!listing->texts.contains(version.id)) missing.append(version.id);
    return {readAgain, missing};
}

// Counts the normalized words of all of a locale's keyword entries together. If the entries yield
// photo, editor and photo, the counts are photo 2 and editor 1, so photo is a repeat even though
// it came from different entries.
QList<RepeatedListingKeywordsDetector::LocaleFinding> RepeatedListingKeywordsDetector::findings(
    const ListingSnapshot& listing, const ListingVersion& version) {
    QList<LocaleFinding> found;
    for (const QString& locale : listing.locales(version.id)) {
        const auto localization = listing.localization(version.id, locale);
        if (!localization) continue;
        const QStringList entries = localization->keywordList();
        if (entries.isEmpty()) continue;
        // Both hashes are keyed by the normalized word. QHash iterates in no fixed order, so the
        // order of first occurrence is kept in a list of its own.
        QHash<QString, int> counts;
        QHash<QString, QString> firstForms;
        QStringList order;
        for (const QString& entry : entries)
            for (const QString& word : ListingCheck::words(entry)) {
                const QString normalized = ListingCheck::normalizedWord(word);
                // Must run before the count goes up: the increment inserts the key, and the first
                // written form would then never be stored.
                if (!counts.contains(normalized)) {
                    firstForms.insert(normalized, word);
                    order.append(normalized);
                }
                ++counts[normalized];
            }
        const ListingCheck::Field title(localization->name);
        const ListingCheck::Field subtitle(localization->subtitle);
        LocaleFinding finding{locale, {}, {}, {}};
        for (const QString& normalized : order) {
            const QString written = firstForms.value(normalized);
            // The three tests are independent, so one word can enter all three lists. Matching
            // uses the normalized word, while the lists carry the form first written.
            if (counts.value(normalized) > 1) finding.repeatedKeywords.append(written);
            if (title.forms.contains(normalized)) finding.keywordsInTitle.append(written);
            if (subtitle.forms.contains(normalized)) finding.keywordsInSubtitle.append(written);
        }
        // Only locales with at least one word are returned. detail relies on this when it takes
        // the first group of a finding.
        if (!finding.repeatedKeywords.isEmpty() || !finding.keywordsInTitle.isEmpty() ||
            !finding.keywordsInSubtitle.isEmpty())
            found.append(finding);
    }
    return found;
}

QList<Insight> RepeatedListingKeywordsDetector::detect(const InsightReviewInput& input) const {
    if (!input.listing) return {};
    QList<Insight> cards;
    for (const ListingVersion& version : versionsToCheck(*input.listing, input.reviewedListingVersionIDs)) {
        const QList<LocaleFinding> found = findings(*input.listing, version);
        // A version without repeats gets no card.
        if (found.isEmpty()) continue;
        Insight card;
        card.rawKind = QStringLiteral("repeatedListingKeywords");
        card.severity = Insight::Severity::problem;
        card.day = input.today;
        // The version's id stands in when it has no version string.
        card.subject = (version.platform ? AppStorePlatform::presentation(*version.platform).displayName
                                         : QStringLiteral("Unknown platform")) +
                       u' ' + version.versionString.value_or(version.id);
        card.title = QStringLiteral("Your App Store listing repeats keywords");
        card.detail = detail(found);
        card.createdAt = input.now;
        // A word found in both title and subtitle gives two conflicts here, though the detail text
        // names it once. The fields value records the place, which is what repeatFinding sorts by.
        QList<KeywordConflict> conflicts;
        for (const LocaleFinding& finding : found) {
            for (const QString& word : finding.repeatedKeywords)
                conflicts.append(
                    KeywordConflict{finding.locale, word, KeywordConflict::Fields::keywords, std::nullopt});
            for (const QString& word : finding.keywordsInTitle)
                conflicts.append(KeywordConflict{finding.locale, word, KeywordConflict::Fields::keywordsTitle,
                                                 std::nullopt});
            for (const QString& word : finding.keywordsInSubtitle)
                conflicts.append(KeywordConflict{finding.locale, word,
                                                 KeywordConflict::Fields::keywordsSubtitle, std::nullopt});
        }
        card.listingConflicts = conflicts;
        cards.append(card);
    }
    return cards;
}

// One locale with one group becomes a single sentence, one locale with several groups a list, and
// several locales a list with an entry for each.
QString RepeatedListingKeywordsDetector::detail(const QList<LocaleFinding>& findings) {
    if (findings.isEmpty()) return QString();
    // Only the first finding is counted, since the total matters only when it is the sole one.
    // Counting by group makes a single word that sits in both title and subtitle count once, so
    // the closing stays singular.
    qsizetype wordsInAll = 0;
    for (const KeywordPlaceGroup& group : keywordPlaceGroups(findings.first()))
        wordsInAll += group.words.size();
    const QString closing = findings.size() == 1 && wordsInAll == 1
                                ? QStringLiteral("Replace it with a word your listing doesn’t use yet.")
                                : QStringLiteral("Replace them with words your listing doesn’t use yet.");
    if (findings.size() == 1) {
        const QString language = ListingCheck::languageName(findings.first().locale);
        const QList<KeywordPlaceGroup> groups = keywordPlaceGroups(findings.first());
        if (groups.size() == 1)
            return QStringLiteral("In the ") + language + QStringLiteral(" listing, the ") +
                   (groups.first().words.size() == 1 ? QStringLiteral("keyword ")
                                                     : QStringLiteral("keywords ")) +
                   describePlaceGroup(groups.first()) + QStringLiteral(". ") + closing;
        QStringList lines{QStringLiteral("The ") + language +
                          QStringLiteral(" listing has these keyword repeats:")};
        for (const KeywordPlaceGroup& group : groups)
            lines.append(QStringLiteral("- ") + describePlaceGroup(group) + u'.');
        return lines.join(u'\n') + QStringLiteral("\n\n") + closing;
    }
    QStringList lines;
    // At most five locales are written out; the rest are only counted below.
    for (qsizetype i = 0; i < findings.size() && i < 5; ++i) {
        const QString language = ListingCheck::languageName(findings[i].locale);
        const QList<KeywordPlaceGroup> groups = keywordPlaceGroups(findings[i]);
        if (groups.size() == 1) {
            lines.append(QStringLiteral("- ") + language + QStringLiteral(": ") +
                         describePlaceGroup(groups.first()) + u'.');
            continue;
        }
        lines.append(QStringLiteral("- ") + language + u':');
        for (const KeywordPlaceGroup& group : groups)
            lines.append(QStringLiteral("  - ") + describePlaceGroup(group) + u'.');
    }
    // With 7 findings the last line says "2 more locales repeat keywords.", with 6 it says "1 more
    // locale repeats keywords."
    if (findings.size() > 5) {
        const qsizetype more = findings.size() - 5;
        lines.append(QStringLiteral("- ") + QString::number(more) +
                     (more == 1 ? QStringLiteral(" more locale repeats keywords.")
                                : QStringLiteral(" more locales repeat keywords.")));
    }
    return lines.join(u'\n') + QStringLiteral("\n\n") + closing;
}

// Reverses the conflict list made in detect. Words keep the order and spelling of the conflicts,
// and a locale without conflicts gives a finding with three empty lists.
RepeatedListingKeywordsDetector::LocaleFinding RepeatedListingKeywordsDetector::repeatFinding(
    const QString& locale, const QList<ListingCheck::Conflict>& conflicts) {
    LocaleFinding finding{locale, {}, {}, {}};
    for (const KeywordConflict& conflict : conflicts) {
        if (conflict.locale != locale) continue;
        // A conflict with any other fields value is passed over.
        if (conflict.fields == KeywordConflict::Fields::keywords)
            finding.repeatedKeywords.append(conflict.word);
        else if (conflict.fields == KeywordConflict::Fields::keywordsTitle)
            finding.keywordsInTitle.append(conflict.word);
        else if (conflict.fields == KeywordConflict::Fields::keywordsSubtitle)
            finding.keywordsInSubtitle.append(conflict.word);
    }
    return finding;
}

}  // namespace orv
