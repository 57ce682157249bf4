/*
 * Finds localisations whose subtitle uses a title word again and reports them on one card.
 * findings skips localisations whose words match the recorded fingerprint and compares the rest
 * word by word, and insight builds the card's subject, detail and conflict list from the same
 * findings. reviewedTexts produces the fingerprints that findings later compares with, so both
 * must lower-case the locale and build the text in the same way.
 */
#include "Services/Insights/SubtitleRepeatsTitleDetector.h"

#include <QSet>
#include <set>

#include "Model/Insights/ListingText.h"

namespace orv {

namespace {

const QString kOverlapAdvice =
    QStringLiteral("Use that space for a benefit or search term the title doesn’t cover.");

// Word order and repeats stay in the fingerprint, so reordering a title counts as a change, while
// a difference that splitting and normalising remove does not.
QString fingerprintWords(const std::optional<QString>& text) {
    QStringList normalized;
    for (const QString& word : ListingCheck::words(text))
        normalized.append(ListingCheck::normalizedWord(word));
    return normalized.join(u' ');
}

}  // namespace

// The lookup is exact, so the word must already be folded and lower-cased. The set is built once,
// on the first call.
bool SubtitleRepeatsTitleDetector::isStopWord(const QString& foldedWord) {
    static const QSet<QString> stopWords = [] {
        const QString list = QStringLiteral(
            "and the for you your yours with from are was were be been being that this these those have has "
            "had will would can could should may might must do does did not but any all both our ours their "
            "theirs them they who whom whose how why what when where which than then into over onto off out "
            "per via so too very just also more most much many some each every other another about after "
            "before between during under above below again ever never always still yet it its he she his "
            "her hers him we us");
        const QStringList words = list.split(u' ', Qt::SkipEmptyParts);
        return QSet<QString>(words.begin(), words.end());
    }();
    return stopWords.contains(foldedWord);
}

QString SubtitleRepeatsTitleDetector::textFingerprint(const ListingLocalization& localization) {
    // The bar keeps the two fields apart: moving a word from title to subtitle turns "photo
    // editor|fun" into "photo|editor fun", which counts as a change.
    return fingerprintWords(localization.name) + u'|' + fingerprintWords(localization.subtitle);
}

QMap<QString, QString> SubtitleRepeatsTitleDetector::reviewedTexts(const ListingSnapshot& listing) {
    QMap<QString, QString> texts;
    // If two entries differ only in the case of their locale, the later one replaces the earlier.
    for (const ListingLocalization& localization : listing.appInfo)
        texts.insert(localization.locale.toLower(), textFingerprint(localization));
    return texts;
}

QList<SubtitleRepeatsTitleDetector::LocaleFinding> SubtitleRepeatsTitleDetector::findings(
    const ListingSnapshot& listing, const QMap<QString, QString>& reviewed) {
    QList<LocaleFinding> found;
    for (const ListingLocalization& localization : listing.appInfo) {
        const auto recorded = reviewed.constFind(localization.locale.toLower());
        // A locale with no record is always examined; only an equal fingerprint skips it.
        if (recorded != reviewed.cend() && *recorded == textFingerprint(localization)) continue;
        const ListingCheck::Field title(localization.name);
        const ListingCheck::Field subtitle(localization.subtitle);
        QStringList words;
        // Words are matched by their normalised form, but the finding keeps the form the title
        // writes. Going through the title's order makes the word list follow the title.
        for (const QString& normalized : title.order) {
            if (!subtitle.forms.contains(normalized)) continue;
            const QString written = title.forms.value(normalized);
            const QString folded = ListingText::folded(written).toLower();
            // Length and stop words are tested on the folded written word, not the normalised one
            // used for matching. Two-letter words drop out here before the stop list is asked.
            if (ListingText::characterCount(folded) < 3 || isStopWord(folded)) continue;
            words.append(written);
        }
        if (!words.isEmpty()) found.append(LocaleFinding{localization.locale, words});
    }
    return found;
}

QList<Insight> SubtitleRepeatsTitleDetector::detect(const InsightReviewInput& input) const {
    if (!input.listing) return {};
    const QList<LocaleFinding> found = findings(*input.listing, input.reviewedAppInfoTexts);
    if (found.isEmpty()) return {};
    return {insight(found, input)};
}

Insight SubtitleRepeatsTitleDetector::insight(const QList<LocaleFinding>& findings,
                                              const InsightReviewInput& input) {
    Insight card;
    card.rawKind = QStringLiteral("subtitleRepeatsTitle");
    card.severity = Insight::Severity::problem;
    card.day = input.today;
    card.subject = subject(findings);
    card.title = QStringLiteral("Your subtitle overlaps with the title");
    card.detail = detail(findings);
    card.createdAt = input.now;
    QList<ListingCheck::Conflict> conflicts;
    // Makes one conflict for each pair of locale and word: two locales that each repeat two words
    // give four conflicts.
    for (const LocaleFinding& finding : findings)
        for (const QString& word : finding.words)
            conflicts.append(ListingCheck::Conflict{
                finding.locale, word, ListingCheck::Conflict::Fields::titleSubtitle, std::nullopt});
    card.listingConflicts = conflicts;
    return card;
}

QString SubtitleRepeatsTitleDetector::subject(const QList<LocaleFinding>& findings) {
    // The set sorts and removes duplicates, so the subject is the same whichever locale comes
    // first. Findings with "Photo" and "Editor", if normalising only lower-cases them, give
    // "editor,photo".
    std::set<QString> normalized;
    for (const LocaleFinding& finding : findings)
        for (const QString& word : finding.words) normalized.insert(ListingCheck::normalizedWord(word));
    return QStringList(normalized.begin(), normalized.end()).join(u',');
}

QString SubtitleRepeatsTitleDetector::detail(const QList<LocaleFinding>& findings) {
    if (findings.isEmpty()) return QString();
    if (findings.size() == 1)
        return QStringLiteral("The ") + ListingCheck::languageName(findings.first().locale) +
               QStringLiteral(" subtitle repeats ") + ListingCheck::quotedList(findings.first().words, 4) +
               QStringLiteral(" from the title. ") + kOverlapAdvice;
    QStringList lines;
    // Lists at most five localisations and counts the rest: seven findings give five lines and a
    // line for 2 more locales.
    for (qsizetype i = 0; i < findings.size() && i < 5; ++i)
        lines.append(QStringLiteral("- ") + ListingCheck::languageName(findings[i].locale) +
                     QStringLiteral(": the subtitle repeats ") +
                     ListingCheck::quotedList(findings[i].words, 4) + QStringLiteral(" from the title."));
    if (findings.size() > 5) {
        const qsizetype more = findings.size() - 5;
        lines.append(QStringLiteral("- ") + QString::number(more) +
                     (more == 1 ? QStringLiteral(" more locale repeats a word from the title.")
                                : QStringLiteral(" more locales repeat a word from the title.")));
    }
    return lines.join(u'\n') + QStringLiteral("\n\n") + kOverlapAdvice;
}

}  // namespace orv
