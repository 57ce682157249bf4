/*
 * Finds localisations whose title or subtitle merely repeats the text of the primary language, and
 * words one problem card about them. detect runs findings for its field, which compares texts
 * prepared by checkedText, then builds both the readable detail and the list of conflicts from the
 * same result. Titles are reduced to the part after the brand separator before comparison, while
 * subtitles are compared whole. The matching and wording functions are static and take all they
 * need as arguments, so they can be used without a detector object.
 */
#include "Services/Insights/UntranslatedTextDetector.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "Model/Insights/ListingText.h"

namespace orv {

namespace {

using Field = UntranslatedTextDetector::Field;

bool isSeparatorSpace(QChar c) {
    // Testing a single UTF-16 unit is enough, since no Unicode white space lies outside the Basic
    // Multilingual Plane. No-break spaces count too.
    return u_isUWhiteSpace(UChar32(c.unicode())) != 0;
}

bool isSeparatorDash(QChar c) {
    return c == u'-' || c == u'\u2013' || c == u'\u2014';
}

// The part of a title after its brand separator (a colon, or a hyphen, en dash or em dash with white
// space on both sides), trimmed; nothing without a separator or with nothing after it.
std::optional<QString> afterBrandSeparator(const QString& title) {
    // The first separator decides and later ones stay in the text: “Acme - Photo: Editor” gives
    // “Photo: Editor”. A colon needs no spaces around it, but a hyphen does, so “E-Mail” has no
    // separator.
    for (qsizetype i = 0; i < title.size(); ++i) {
        qsizetype after = -1;
        if (title[i] == u':')
            after = i + 1;
        else if (isSeparatorSpace(title[i]) && i + 2 < title.size() && isSeparatorDash(title[i + 1]) &&
                 isSeparatorSpace(title[i + 2]))
            after = i + 3;
        if (after < 0) continue;
        const QString rest = ListingText::trimmed(title.mid(after));
        // A title that ends in its separator has nothing to compare, and the search does not go
        // on.
        if (rest.isEmpty()) return std::nullopt;
        return rest;
    }
    return std::nullopt;
}

// Gives nothing for a missing or blank text and for a title without a separator. Callers skip such
// a text on either side of the comparison, so two empty texts never count as equal.
std::optional<QString> checkedText(const ListingLocalization& localization, Field field) {
    const std::optional<QString>& raw = field == Field::title ? localization.name : localization.subtitle;
    if (!raw) return std::nullopt;
    const QString trimmed = ListingText::trimmed(*raw);
    if (trimmed.isEmpty()) return std::nullopt;
    return field == Field::title ? afterBrandSeparator(trimmed) : trimmed;
}

// Names the language alone, for the phrase about people searching in it, and falls back to the
// locale as stored when its language has no known name.
QString languageNameOf(const QString& locale) {
    return ListingText::languageName(UntranslatedTextDetector::languageCode(locale)).value_or(locale);
}

}  // namespace

QString UntranslatedTextDetector::languageCode(const QString& locale) {
    return ListingText::languageCode(locale);
}

QList<UntranslatedTextDetector::LocaleFinding> UntranslatedTextDetector::findings(
    const ListingSnapshot& listing, Field field) {
    // Languages are compared, not locales: with en-US as primary, en-GB is also a source and is
    // never reported itself.
    const QString primaryLanguage = languageCode(listing.primaryLocale);
    QList<ListingLocalization> sources;
    for (const ListingLocalization& localization : listing.appInfo)
        if (languageCode(localization.locale) == primaryLanguage) sources.append(localization);
    // Puts the primary locale ahead of its regional siblings and leaves the others in listing
    // order. The search below stops at the first match, so when several sources share a text, the
    // primary locale is the one named.
    std::stable_sort(
        sources.begin(), sources.end(), [&](const ListingLocalization& a, const ListingLocalization& b) {
            const bool aPrimary = a.locale.compare(listing.primaryLocale, Qt::CaseInsensitive) == 0;
            const bool bPrimary = b.locale.compare(listing.primaryLocale, Qt::CaseInsensitive) == 0;
            return aPrimary && !bPrimary;
        });

    QList<LocaleFinding> found;
    for (const ListingLocalization& localization : listing.appInfo) {
        if (languageCode(localization.locale) == primaryLanguage) continue;
        const auto text = checkedText(localization, field);
        if (!text) continue;
        for (const ListingLocalization& source : sources) {
            const auto sourceText = checkedText(source, field);
            // Case is ignored, so “photo editor” matches “Photo Editor”. The finding keeps the
            // spelling of the reported localisation, not that of the source.
            if (sourceText && sourceText->compare(*text, Qt::CaseInsensitive) == 0) {
                found.append(LocaleFinding{localization.locale, *text, source.locale});
                // Stopping here keeps it to one finding per localisation, however many sources
                // match.
                break;
            }
        }
    }
    return found;
}

QList<Insight::Kind> UntranslatedTextDetector::kinds() const {
    return {m_field == Field::title ? Insight::Kind::titleUntranslated : Insight::Kind::subtitleUntranslated};
}

QList<Insight> UntranslatedTextDetector::detect(const InsightReviewInput& input) const {
    if (!input.listing) return {};
    const QList<LocaleFinding> found = findings(*input.listing, m_field);
    if (found.isEmpty()) return {};
    const bool title = m_field == Field::title;
    Insight card;
    // Relies on kinds() returning exactly one kind, chosen by the field.
    card.rawKind = kinds().first().rawValue();
    card.severity = Insight::Severity::problem;
    card.day = input.today;
    card.title = title ? QStringLiteral("Your title isn’t translated")
                       : QStringLiteral("Your subtitle isn’t translated");
    card.detail = detail(found, m_field);
    card.createdAt = input.now;
    // Conflicts cover every finding, although the detail text names five at most.
    QList<ListingCheck::Conflict> conflicts;
    for (const LocaleFinding& finding : found)
        conflicts.append(ListingCheck::Conflict{finding.locale, finding.text,
                                                title ? ListingCheck::Conflict::Fields::untranslatedTitle
                                                      : ListingCheck::Conflict::Fields::untranslatedSubtitle,
                                                finding.source});
    card.listingConflicts = conflicts;
    return {card};
}

QString UntranslatedTextDetector::line(const LocaleFinding& finding) {
    return QStringLiteral("- ") + ListingCheck::languageName(finding.locale) + QStringLiteral(": “") +
           finding.text + QStringLiteral("”, the same as ") + ListingCheck::languageName(finding.source) +
           u'.';
}

// One finding becomes a full sentence. Several become a list of up to five lines, a count of the
// rest, and shared advice after a blank line.
QString UntranslatedTextDetector::detail(const QList<LocaleFinding>& findings, Field field) {
    if (findings.isEmpty()) return QString();
    if (findings.size() == 1) {
        const LocaleFinding& f = findings.first();
        // The full locale name identifies the localisation, while languageNameOf below gives only
        // the language, as in “German (Germany)” against “German”.
        const QString language = ListingCheck::languageName(f.locale);
        const QString source = ListingCheck::languageName(f.source);
        if (field == Field::title)
            return QStringLiteral("The ") + language + QStringLiteral(" title uses “") + f.text +
                   QStringLiteral("”, the same as the ") + source +
                   QStringLiteral(
                       " one. Keep your app’s name, but translate the rest with your next update so "
                       "people searching in ") +
                   languageNameOf(f.locale) + QStringLiteral(" can find the app.");
        return QStringLiteral("The ") + language + QStringLiteral(" subtitle, “") + f.text +
               QStringLiteral("”, is the same as the ") + source +
               QStringLiteral(" one. Translate it with your next update so people searching in ") +
               languageNameOf(f.locale) + QStringLiteral(" can find the app.");
    }
    QStringList lines;
    for (qsizetype i = 0; i < findings.size() && i < 5; ++i) lines.append(line(findings[i]));
    // Seven findings give five lines and “2 more languages.”; six give “1 more language.”
    if (findings.size() > 5) {
        const qsizetype more = findings.size() - 5;
        lines.append(QStringLiteral("- ") + QString::number(more) +
                     (more == 1 ? QStringLiteral(" more language.") : QStringLiteral(" more languages.")));
    }
    return lines.join(u'\n') + QStringLiteral("\n\n") +
           (field == Field::title
                ? QStringLiteral(
                      "Keep your app’s name, but translate the rest of each title with your next update "
                      "so people searching in those languages can find the app.")
                : QStringLiteral(
                      "Translate each with your next update so people searching in those languages can "
                      "find the app."));
}

}  // namespace orv
